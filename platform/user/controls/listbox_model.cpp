/*
 * Keeps the lines of a list box, the selection and the top line consistent while lines come and
 * go, and computes where keys, searches and scrolling lead. The functions that change the list
 * adjust the selection at once, so it stays on the same line. The query functions change nothing:
 * they return an index that the caller applies. The number of visible lines is passed in by the
 * caller, so after a change in size or content the top line has to be clamped again.
 */
#include "platform/user/controls/listbox_model.h"

#include <algorithm>

#include "platform/user/controls/text_case.h"
#include "platform/win16/user.h"

namespace korva::user::controls {

// Bytes compare as unsigned, so accented letters sort after the ASCII ones. When one text is the
// beginning of the other, the shorter comes first: "ab" before "ABC".
int compareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = upperChar(static_cast<unsigned char>(a[i]));
        unsigned char y = upperChar(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int addItem(ListModel& m, std::string text) {
    if (!m.sorted) return insertItem(m, -1, std::move(text));
    // A binary search for the first line greater than the text, which needs the lines to be in
    // compareNoCase() order already. Equal lines therefore keep the order in which they were
    // added.
    auto at = std::upper_bound(m.items.begin(), m.items.end(), text,
                               [](const std::string& t, const ListItem& item) {
                                   return compareNoCase(t, item.text) < 0;
                               });
    return insertItem(m, static_cast<int>(at - m.items.begin()), std::move(text));
}

int insertItem(ListModel& m, int index, std::string text) {
    int count = static_cast<int>(m.items.size());
    if (index == -1) index = count;
    if (index < 0 || index > count) return -1;
    m.items.insert(m.items.begin() + index, ListItem{std::move(text), 0});
    // A line inserted at or before the selected one pushes it down: selection 3 becomes 4 after an
    // insert at 3. With no selection, -1 is below every valid index and stays.
    if (m.selection >= index) ++m.selection;
    return index;
}

int deleteItem(ListModel& m, int index) {
    int count = static_cast<int>(m.items.size());
    if (index < 0 || index >= count) return -1;
    m.items.erase(m.items.begin() + index);
    if (m.selection == index)
        m.selection = -1;
    else if (m.selection > index)
        --m.selection;
    // Keeps the top on an existing line: with top 4 of 5 lines, a deletion leaves 4 lines and top
    // 3. Filling the last page is left to clampTop().
    if (m.top > 0 && m.top >= static_cast<int>(m.items.size())) m.top = static_cast<int>(m.items.size()) - 1;
    return static_cast<int>(m.items.size());
}

void clearItems(ListModel& m) {
    m.items.clear();
    m.selection = -1;
    m.top = 0;
}

bool selectItem(ListModel& m, int index) {
    if (index < 0 || index >= static_cast<int>(m.items.size())) {
        m.selection = -1;
        return index == -1;
    }
    m.selection = index;
    return true;
}

int findPrefix(const ListModel& m, int start, std::string_view prefix) {
    int count = static_cast<int>(m.items.size());
    if (count == 0) return -1;
    if (start < -1 || start >= count) start = -1;
    // Looks at each line once and at the start line last: with 5 lines and start 3 the order is 4,
    // 0, 1, 2, 3. A sole match at the start is thus found again.
    for (int step = 1; step <= count; ++step) {
        int i = (start + step) % count;
        const std::string& t = m.items[i].text;
        if (t.size() >= prefix.size() && compareNoCase(std::string_view(t).substr(0, prefix.size()), prefix) == 0)
            return i;
    }
    return -1;
}

int keyTarget(const ListModel& m, int vk, int page) {
    int count = static_cast<int>(m.items.size());
    if (count == 0) return -1;
    int sel = m.selection;
    page = std::max(1, page);
    int target;
    switch (vk) {
    case VK_UP: target = sel < 0 ? 0 : sel - 1; break;
    case VK_DOWN: target = sel < 0 ? 0 : sel + 1; break;
    case VK_LEFT: target = sel < 0 ? 0 : sel - 1; break;
    case VK_RIGHT: target = sel < 0 ? 0 : sel + 1; break;
    // A page moves one line less than is visible, but at least one: 4 for a page of 5, 1 for a
    // page of 1. Without a selection the first line is chosen.
    case VK_PRIOR: target = sel < 0 ? 0 : sel - (page - 1 > 0 ? page - 1 : 1); break;
    case VK_NEXT: target = sel < 0 ? 0 : sel + (page - 1 > 0 ? page - 1 : 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    default: return -1;
    }
    return std::clamp(target, 0, count - 1);
}

int clampTop(const ListModel& m, int top, int visible) {
    int count = static_cast<int>(m.items.size());
    // With 10 lines and 4 visible the last top is 6; a list shorter than the page stays at 0.
    int last = std::max(0, count - std::max(1, visible));
    return std::clamp(top, 0, last);
}

// Scrolls no further than needed: a line above the view becomes the top one, a line below it the
// last. With top 3 and 4 visible, index 9 gives top 6, while index 5 leaves it at 3.
int topToShow(const ListModel& m, int index, int visible) {
    visible = std::max(1, visible);
    int top = m.top;
    if (index < top) top = index;
    else if (index >= top + visible) top = index - visible + 1;
    return clampTop(m, top, visible);
}

}  // namespace korva::user::controls
