// What the test harness sees of the help viewer.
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

namespace korva::help {

struct ViewerState {
    HWND hwnd;
    std::string path;   // the file shown
    std::string topic;  // name of the topic shown
    std::string title;  // its title
    std::vector<std::pair<std::string, RECT>> links;  // target and screen rectangle of each visible link word
    int scroll = 0;          // how far the topic is scrolled, in pixels
    bool scrollBar = false;  // the scroll bar shows (the topic is longer than the window)
    RECT scrollBarRect{};    // on the screen
};

// The open viewer, or nothing. Read while the program is idle.
std::optional<ViewerState> viewer();

}  // namespace korva::help
