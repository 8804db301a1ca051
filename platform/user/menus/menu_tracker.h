// What the pointer and the keys do to an open menu: the selected item, the submenus that
// open and close, and the end of the menu with a choice or a cancel. The popups themselves
// (their windows, layout and painting) belong to the caller, which answers through
// MenuLevels. Used by TrackPopupMenu and the system menu.
#pragma once

#include <cstddef>

#include "platform/user/menus/menu_model.h"
#include "platform/win16/controls.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/gdi.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"

namespace korva::menu {

// Where a screen point falls: level -1 outside every popup, index -1 on no item.
struct MenuHit {
    int level = -1;
    int index = -1;
};

// The tracker's view of the open popups, outermost first: the owner answers and carries
// out what it asks.
struct MenuLevels {
    virtual ~MenuLevels() = default;
    virtual size_t count() = 0;
    virtual MenuHit hit(POINT screen) = 0;
    virtual const Menu* menu(size_t level) = 0;  // nullptr when the menu is gone
    virtual int selected(size_t level) = 0;
    virtual void select(size_t level, int index) = 0;
    // Opens the popup of item `index` of the innermost level beside it.
    virtual bool openSubmenu(int index) = 0;
    virtual void closeAbove(size_t keep) = 0;
    // The outermost popup takes the pointer again (after a level opened or closed).
    virtual void holdPointer() = 0;
};

class MenuTracker {
public:
    void pointerDown(MenuLevels& levels, POINT screen);
    void pointerMove(MenuLevels& levels, POINT screen);
    void pointerUp(MenuLevels& levels, POINT screen);
    // Returns false for a key the menu does not use.
    bool key(MenuLevels& levels, UINT vk);
    // Returns false when the innermost menu is gone (the character then goes on as usual).
    bool character(MenuLevels& levels, char c);
    void cancel() { done_ = true; }

    bool done() const { return done_; }
    UINT chosen() const { return chosen_; }  // 0 when cancelled

private:
    void hover(MenuLevels& levels, MenuHit at);
    void choose(MenuLevels& levels, size_t level, int index);
    void openSubmenu(MenuLevels& levels, int index);
    void closeInnermost(MenuLevels& levels);

    UINT chosen_ = 0;
    bool done_ = false;
};

// Item `index` of a menu, nullptr outside it.
const Item* itemOf(const Menu* menu, int index);
// The next item after `from` in direction `dir` (+1, -1) that is not a separator, wrapping
// round; from -1 going up is the last. -1 for an empty menu.
int stepItem(const Menu* menu, int from, int dir);

}  // namespace korva::menu
