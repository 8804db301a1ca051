// The layer's top-level windows as a display backend shows them. USER hands over the
// visible ones after each turn of its loop; the SDL backend gives each a native window of
// its own, the headless backend shows only the screen. Also what was drawn on the
// desktop's own DC with an inverting pen (a drag outline), which no window shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win16/types.h"

namespace korva::display {

struct TopLevel {
    enum class Kind : uint8_t { main, dialog, popup, icon };
    uint16_t id = 0;     // the window's handle
    Kind kind = Kind::main;
    RECT rect{};         // on the screen
    bool topmost = false;
    bool active = false;
    uint16_t owner = 0;  // the owning top-level window, 0 for none
    std::string title;   // the window text, cp1252
    // The class icon as 32 x 32 pixels 0xAARRGGBB (empty: none), for the taskbar.
    std::vector<uint32_t> icon;
};

bool sameTopLevel(const TopLevel& a, const TopLevel& b);

struct TopLevels {
    std::vector<TopLevel> windows;  // visible ones, the top of the z-order first
    bool pointerCaptured = false;   // the program holds the pointer (a drag, an open menu)
    // Counts the program's requests to come over other programs' windows (BringWindowToTop):
    // when it grows, the backend raises all of its windows, in the order above.
    uint32_t raises = 0;
};

// Replaces the list; read by the backend's present() on the same thread.
void setTopLevels(TopLevels list);
const TopLevels& topLevels();
// Counts the changes, so that a backend can skip an unchanged list cheaply.
uint64_t topLevelsVersion();

// The screen's work area (the screen less the desktop's panels): where windows are
// centred and icons placed. The whole screen unless a backend set it.
RECT workArea();
void setWorkArea(const RECT& r);

// Desktop ink: rectangles drawn on the desktop's DC with a pen that inverts. Drawing the
// same rectangle again takes it away, as its pixels are restored.
void toggleInk(const RECT& r);
const std::vector<RECT>& ink();
void clearInk();

}  // namespace korva::display
