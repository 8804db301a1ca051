/*
 * Turns pointer and key input into operations on the open menu levels. Pointer events are
 * hit-tested and go through hover or choose; keys and characters act on the innermost level. A
 * submenu is opened by one shared routine, which also selects its first item. The end is recorded
 * in done_ and chosen_, which the caller polls after each event; a done_ with chosen_ at 0 is a
 * cancel. The key and character handlers need at least one open level.
 */
#include "platform/user/menus/menu_tracker.h"

#include <cctype>

namespace korva::menu {

const Item* itemOf(const Menu* m, int index) {
    if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return nullptr;
    return &m->items[static_cast<size_t>(index)];
}

int stepItem(const Menu* m, int from, int dir) {
    if (!m || m->items.empty()) return -1;
    int n = static_cast<int>(m->items.size());
    int i = from;
    for (int k = 0; k < n; ++k) {
        // Adding n keeps the remainder from going negative: with five items, down from 4 gives 10
        // % 5 = 0. Up from -1 is a case of its own, since the formula would land on the last item
        // but one.
        i = (i < 0 && dir < 0) ? n - 1 : (i + dir + n) % n;
        if (!(m->items[static_cast<size_t>(i)].flags & MF_SEPARATOR)) return i;
    }
    // After n steps every item has been a separator, so the selection stays where it was.
    return from;
}

// A press outside every popup closes the menu and is used up.
void MenuTracker::pointerDown(MenuLevels& levels, POINT screen) {
    MenuHit at = levels.hit(screen);
    if (at.level < 0) {
        done_ = true;
        return;
    }
    hover(levels, at);
}

void MenuTracker::pointerMove(MenuLevels& levels, POINT screen) {
    MenuHit at = levels.hit(screen);
    if (at.level >= 0) hover(levels, at);
}

void MenuTracker::pointerUp(MenuLevels& levels, POINT screen) {
    MenuHit at = levels.hit(screen);
    // A release outside the popups leaves the menu open; only a press there closes it.
    if (at.level < 0) return;
    if (itemOf(levels.menu(static_cast<size_t>(at.level)), at.index))
        choose(levels, static_cast<size_t>(at.level), at.index);
}

// The item under the pointer is selected; the levels above close when another item of
// an outer level is, and a submenu under the pointer opens.
void MenuTracker::hover(MenuLevels& levels, MenuHit at) {
    size_t level = static_cast<size_t>(at.level);
    const Item* it = itemOf(levels.menu(level), at.index);
    // Deeper levels close before the new selection is made. A point on the frame has index -1 and
    // leaves them open.
    if (at.index >= 0 && level + 1 < levels.count() && levels.selected(level) != at.index) levels.closeAbove(level + 1);
    levels.select(level, it && !(it->flags & MF_SEPARATOR) ? at.index : -1);
    // Opens only from the innermost level, so moving over the item whose submenu is already open
    // does not open it twice.
    if (it && (it->flags & MF_POPUP) && level + 1 == levels.count()) openSubmenu(levels, at.index);
}

bool MenuTracker::key(MenuLevels& levels, UINT vk) {
    size_t inner = levels.count() - 1;
    int selected = levels.selected(inner);
    switch (vk) {
        case VK_ESCAPE:
            if (levels.count() > 1) closeInnermost(levels);
            else done_ = true;
            return true;
        case VK_UP: levels.select(inner, stepItem(levels.menu(inner), selected, -1)); return true;
        case VK_DOWN: levels.select(inner, stepItem(levels.menu(inner), selected, 1)); return true;
        case VK_RIGHT: openSubmenu(levels, selected); return true;
        case VK_LEFT:
            if (levels.count() > 1) closeInnermost(levels);
            return true;
        case VK_RETURN:
            // Enter with nothing selected ends the menu as a cancel.
            if (itemOf(levels.menu(inner), selected)) choose(levels, inner, selected);
            else done_ = true;
            return true;
        case VK_MENU:
        case VK_F10: done_ = true; return true;
    }
    return false;
}

bool MenuTracker::character(MenuLevels& levels, char typed) {
    // std::tolower needs a value in the range of unsigned char, and a character above 127 may be
    // negative as a plain char.
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(typed)));
    size_t inner = levels.count() - 1;
    const Menu* m = levels.menu(inner);
    if (!m) return false;
    for (size_t i = 0; i < m->items.size(); ++i) {
        // The first match wins when two items share a mnemonic. The loop ends right after choose,
        // which can run the owner's code and change the menu m points to.
        if (mnemonicOf(m->items[i].text) == c && c) {
            levels.select(inner, static_cast<int>(i));
            choose(levels, inner, static_cast<int>(i));
            break;
        }
    }
    return true;
}

// A submenu opens; a command ends the menu, chosen when it is enabled.
void MenuTracker::choose(MenuLevels& levels, size_t level, int index) {
    const Item* it = itemOf(levels.menu(level), index);
    if (!it) return;
    if (it->flags & MF_POPUP) {
        // Closing the deeper levels makes this one the innermost, which is the level openSubmenu
        // takes its index from.
        levels.closeAbove(level + 1);
        levels.select(levels.count() - 1, index);
        openSubmenu(levels, index);
        return;
    }
    if (it->flags & MF_SEPARATOR) return;
    // A disabled command also ends the menu, but chosen_ stays 0.
    if (selectable(*it)) chosen_ = it->id;
    done_ = true;
}

// Opens the submenu of item `index` of the innermost level, its first item selected.
void MenuTracker::openSubmenu(MenuLevels& levels, int index) {
    const Item* it = itemOf(levels.menu(levels.count() - 1), index);
    if (!it || !(it->flags & MF_POPUP) || !selectable(*it)) return;
    if (!levels.openSubmenu(index)) return;
    size_t sub = levels.count() - 1;
    // Stepping down from -1 reaches index 0, or the first item after any leading separators.
    levels.select(sub, stepItem(levels.menu(sub), -1, 1));
    levels.holdPointer();
}

void MenuTracker::closeInnermost(MenuLevels& levels) { levels.closeAbove(levels.count() - 1); }

}  // namespace korva::menu
