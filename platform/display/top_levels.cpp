// The layer's top-level windows and desktop ink, as handed to the backend.
#include "platform/display/top_levels.h"

#include <algorithm>

#include "platform/display/screen.h"

namespace korva::display {

namespace {

// Written and read by the message loop's thread only.
TopLevels current;
// Moves on for list and ink changes alike, so a backend that compares it notices both; setWorkArea
// leaves it alone.
uint64_t version = 0;
std::vector<RECT> inkRects;
bool workAreaSet = false;
// An outline is a few rectangles; inverting drawing that never undoes itself stops here.
constexpr size_t maxInk = 64;
RECT work{};

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

bool sameTopLevel(const TopLevel& a, const TopLevel& b) {
    return a.id == b.id && a.kind == b.kind && sameRect(a.rect, b.rect) && a.topmost == b.topmost &&
           a.active == b.active && a.owner == b.owner && a.title == b.title && a.icon == b.icon;
}

void setTopLevels(TopLevels list) {
    // The order counts: the same windows restacked are a change. The sizes must be compared before
    // std::equal, which reads as many entries from the current list as the new one holds.
    bool same = list.pointerCaptured == current.pointerCaptured && list.raises == current.raises &&
                list.windows.size() == current.windows.size() &&
                std::equal(list.windows.begin(), list.windows.end(), current.windows.begin(), sameTopLevel);
    if (same) return;
    current = std::move(list);
    ++version;
}

const TopLevels& topLevels() { return current; }
uint64_t topLevelsVersion() { return version; }

// Follows the screen's present size for as long as no usable area has been set.
RECT workArea() {
    if (workAreaSet) return work;
    const Screen& s = screen();
    return RECT{0, 0, int16_t(s.width), int16_t(s.height)};
}

void setWorkArea(const RECT& r) {
    work = r;
    // An empty or inverted rectangle, such as {0, 0, 0, 0}, takes the setting back and workArea()
    // gives the whole screen again.
    workAreaSet = r.right > r.left && r.bottom > r.top;
}

void toggleInk(const RECT& r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    // Only all four edges equal count as the same outline; an overlapping rectangle is added
    // beside it.
    auto it = std::find_if(inkRects.begin(), inkRects.end(), [&](const RECT& o) { return sameRect(o, r); });
    if (it != inkRects.end())
        inkRects.erase(it);
    else if (inkRects.size() < maxInk)
        inkRects.push_back(r);
    ++version;
}

const std::vector<RECT>& ink() { return inkRects; }

void clearInk() {
    if (inkRects.empty()) return;
    inkRects.clear();
    ++version;
}

}  // namespace korva::display
