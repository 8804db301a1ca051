// Menus as data: items, popups and the handle table behind HMENU. The Win16 calls that
// only change or read a menu live in menu_model.cpp; showing one is menu_track.cpp, and what
// the input does to an open one menu_tracker.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/win16/controls.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/gdi.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"

namespace korva::menu {

struct Item {
    UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
    UINT id = 0;
    std::string text;
    HMENU popup;
    bool standard = false;  // one of the system menu's own items
};

struct Menu {
    std::vector<Item> items;
    HWND systemOf;  // the window whose system menu this is
};

Menu* find(HMENU h);
HMENU create();
// The menu and the item `item` (a position with MF_BYPOSITION, else a command id searched
// through the popups too).
struct Found {
    Menu* menu = nullptr;
    size_t index = 0;
    Item& item() const { return menu->items[index]; }
};
std::optional<Found> locate(HMENU h, UINT item, UINT flags);

// The character after a single '&', lower-cased; 0 when there is none ("&&" is a '&').
char mnemonicOf(std::string_view text);
// The text shown for an item: '&' prefixes removed ("&&" stays one '&'), and the position
// of the underlined character in the result (or -1).
std::string displayText(std::string_view text, int* underline);
// The text before and after the first tab.
std::string_view labelPart(std::string_view text);
std::string_view acceleratorPart(std::string_view text);

bool selectable(const Item& item);

}  // namespace korva::menu
