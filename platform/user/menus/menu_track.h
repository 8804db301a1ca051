// Showing a popup menu and running it modally (TrackPopupMenu and the system menu).
#pragma once

#include <optional>
#include <vector>

#include "platform/win16/controls.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/gdi.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"

namespace korva::menu {

struct TrackOptions {
    bool system = false;  // a choice is WM_SYSCOMMAND, not WM_COMMAND
    bool above = false;   // the menu's bottom edge at y (a minimised window's icon)
    UINT align = TPM_LEFTALIGN;
};

// Runs the menu at x, y (screen) until a choice or a cancel; posts the choice to `owner`.
// Returns the chosen id, 0 when cancelled.
UINT track(HMENU menu, int x, int y, HWND owner, TrackOptions options);

// What the test harness sees of an open menu (the innermost popup).
struct OpenPopup {
    HMENU menu;
    HWND window;
    int selected = -1;
    std::vector<RECT> itemRects;  // screen coordinates, one per item
};
// Read while the program is idle.
std::optional<OpenPopup> openPopup();

}  // namespace korva::menu
