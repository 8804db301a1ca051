/*
 * Keeps menus as lists of items in one handle table and implements the calls that build, read and
 * change them. A popup item holds the handle of another menu in the same table, so a menu tree is
 * followed by handle and not by pointer. Calls that take an item with MF_ flags go through locate,
 * which turns a position or command id into a menu and an index; that result holds only until the
 * menu is changed or destroyed.
 */
#include "platform/user/menus/menu_model.h"

#include <cctype>
#include <cstring>

#include "platform/kernel/resources.h"

namespace korva::menu {
namespace {

HandleTable<Menu>& table() {
    static HandleTable<Menu> menus;
    return menus;
}

std::optional<Found> locateCommand(HMENU h, UINT id, int depth) {
    Menu* m = find(h);
    // The depth limit also ends the search when popups form a ring, such as A holding B and B
    // holding A.
    if (!m || depth > 8) return std::nullopt;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (it.flags & MF_POPUP) {
            // Depth first in item order, so with duplicate ids the first one met wins, even one
            // inside a popup. A popup item's own id is never compared.
            if (auto inner = locateCommand(it.popup, id, depth + 1)) return inner;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == id) {
            return Found{m, i};
        }
    }
    return std::nullopt;
}

void appendTemplateItems(HMENU into, std::span<const res::MenuItem> items, int depth) {
    for (const res::MenuItem& src : items) {
        Item it;
        it.text = src.text ? src.text : "";
        it.id = src.id;
        if (src.checked) it.flags |= MF_CHECKED;
        if (src.grayed) it.flags |= MF_GRAYED;
        if (src.disabled) it.flags |= MF_DISABLED;
        switch (src.kind) {
            case res::MenuKind::Separator: it.flags |= MF_SEPARATOR; break;
            case res::MenuKind::Popup:
                it.flags |= MF_POPUP;
                it.popup = create();
                // Below the depth limit the popup still gets a valid handle, but stays empty.
                if (depth < 8) appendTemplateItems(it.popup, src.popupItems(), depth + 1);
                break;
            case res::MenuKind::Item: break;
        }
        // Looked up anew for each item, since create and the recursion add menus to the table,
        // which may move the ones already there.
        if (Menu* m = find(into)) m->items.push_back(std::move(it));
    }
}

bool destroyTree(HMENU h, int depth) {
    Menu* m = find(h);
    if (!m) return false;
    // The handles are copied out first because removing h destroys its items. Removing h before
    // the recursion also ends a ring of popups: the second visit no longer finds it.
    std::vector<HMENU> popups;
    for (const Item& it : m->items)
        if (it.flags & MF_POPUP) popups.push_back(it.popup);
    table().remove(h.value);
    if (depth < 8)
        for (HMENU p : popups) destroyTree(p, depth + 1);
    return true;
}

}  // namespace

Menu* find(HMENU h) { return h ? table().get(h.value) : nullptr; }

HMENU create() { return HMENU(table().add(Menu{})); }

std::optional<Found> locate(HMENU h, UINT item, UINT flags) {
    if (flags & MF_BYPOSITION) {
        Menu* m = find(h);
        if (!m || item >= m->items.size()) return std::nullopt;
        return Found{m, item};
    }
    return locateCommand(h, item, 0);
}

char mnemonicOf(std::string_view text) {
    // Stops one short of the end, so a trailing '&' marks nothing. "E&xit" gives 'x', and "A&&B
    // &C" gives 'c'.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

std::string displayText(std::string_view text, int* underline) {
    std::string out;
    int mark = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            // Only the first marked character counts. "Save && E&xit" becomes "Save & Exit" with
            // the mark at 8, the position of the 'x' in the result.
            if (text[i] != '&' && mark < 0) mark = static_cast<int>(out.size());
        }
        out += text[i];
    }
    if (underline) *underline = mark;
    return out;
}

std::string_view labelPart(std::string_view text) { return text.substr(0, text.find('\t')); }

std::string_view acceleratorPart(std::string_view text) {
    size_t tab = text.find('\t');
    return tab == std::string_view::npos ? std::string_view{} : text.substr(tab + 1);
}

bool selectable(const Item& item) { return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

}  // namespace korva::menu

using korva::menu::find;
using korva::menu::Item;
using korva::menu::locate;

HMENU LoadMenu(HINSTANCE, LPCSTR name) {
    const korva::res::MenuTemplate* t = korva::res::findMenu(name);
    if (!t) return 0;
    // Each call builds a new menu from the template, so changes to one loaded copy do not show in
    // another.
    HMENU h = korva::menu::create();
    if (h) korva::menu::appendTemplateItems(h, t->items, 0);
    return h;
}

HMENU CreatePopupMenu() { return korva::menu::create(); }

BOOL DestroyMenu(HMENU menu) { return korva::menu::destroyTree(menu, 0); }

HMENU GetSubMenu(HMENU menu, int position) {
    korva::menu::Menu* m = find(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0;
    const Item& it = m->items[static_cast<size_t>(position)];
    return (it.flags & MF_POPUP) ? it.popup : HMENU(0);
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT id, LPCSTR text) {
    korva::menu::Menu* m = find(menu);
    if (!m) return FALSE;
    Item it;
    it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP);
    if (flags & MF_POPUP) {
        // With MF_POPUP the id argument carries a menu handle. It must name an existing menu other
        // than this one, or nothing is appended.
        it.popup = HMENU(id);
        if (!find(it.popup) || it.popup == menu) return FALSE;
    } else if (!(flags & MF_SEPARATOR)) {
        it.id = id;
    }
    if (!(flags & MF_SEPARATOR) && text) it.text = text;
    m->items.push_back(std::move(it));
    return TRUE;
}

int CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    auto found = locate(menu, item, flags);
    if (!found) return -1;
    Item& it = found->item();
    int old = (it.flags & MF_CHECKED) ? MF_CHECKED : MF_UNCHECKED;
    // The old bit is cleared first, so flags without MF_CHECKED remove the check mark.
    it.flags = (it.flags & ~static_cast<UINT>(MF_CHECKED)) | (flags & MF_CHECKED);
    return old;
}

int EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    auto found = locate(menu, item, flags);
    if (!found) return -1;
    Item& it = found->item();
    int old = it.flags & (MF_GRAYED | MF_DISABLED);
    it.flags = (it.flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    auto found = locate(menu, item, flags);
    if (!found) return static_cast<UINT>(-1);
    const Item& it = found->item();
    if (it.flags & MF_POPUP) {
        korva::menu::Menu* sub = find(it.popup);
        UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        // The item count goes above the low byte and the flags stay in it: a plain popup (MF_POPUP
        // is 0x10) with 3 items gives 0x0310.
        return static_cast<UINT>((count << 8) | (it.flags & 0xFF));
    }
    return it.flags;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int max, UINT flags) {
    auto found = locate(menu, item, flags);
    if (!found || !buffer || max <= 0) return 0;
    const std::string& s = found->item().text;
    // max includes the terminating zero, so max 5 copies at most 4 characters. The text is copied
    // raw, with its '&' marks and tab.
    size_t n = std::min(s.size(), static_cast<size_t>(max - 1));
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

int GetMenuItemCount(HMENU menu) {
    korva::menu::Menu* m = find(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    korva::menu::Menu* m = find(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
    const Item& it = m->items[static_cast<size_t>(position)];
    // A popup has no command id and gives the same result as a bad position; a separator gives 0.
    if (it.flags & MF_POPUP) return static_cast<UINT>(-1);
    return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}
