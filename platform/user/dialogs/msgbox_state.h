// What the test harness sees of message boxes: the open one (text, caption, buttons),
// those shown so far, and a press on one of its buttons through the input queue.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win16/controls.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/gdi.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"

namespace korva::msgbox {

struct Info {
    HWND hwnd;
    HWND owner;
    std::string text;
    std::string caption;  // as shown ("Error" for a null caption)
    UINT type = 0;
    std::vector<std::pair<int, POINT>> buttons;  // id and the button's centre on the screen
};

// The innermost open message box. Read while the program is idle.
std::optional<Info> current();
// Every box opened since the last clearShown(), oldest first.
std::vector<Info> shown();
void clearShown();
// Clicks the button `id` of the open box (mouse down and up at its centre). False when no
// box is open or it has no such button. Safe from the test thread.
bool press(int id = IDOK);

}  // namespace korva::msgbox
