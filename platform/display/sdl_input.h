// Turns SDL events into the layer's input events: virtual keys, cp1252 characters,
// pointer positions on the virtual screen. Pure functions, so they are tested without a
// window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/input.h"

namespace korva::display::sdlinput {

// The Win16 virtual key of an SDL key, or 0 when the layer has none for it.
uint16_t virtualKey(SDL_Keycode sym, SDL_Scancode scancode);

// UTF-8 text as cp1252 bytes; characters cp1252 lacks and malformed bytes are dropped.
std::vector<uint8_t> toCp1252(std::string_view utf8);

// The keyboard modifier state after `ev`, given the state `mod` before it: key events carry
// the state as it was at their key, in the order they were typed. Text events do not, and
// SDL_GetModState() already counts every key fetched from the display, so on a busy turn a
// letter typed just before Ctrl+B would look typed with Ctrl; follow the events instead.
uint16_t modifiersAfter(const SDL_Event& ev, uint16_t mod);

// cp1252 bytes as UTF-8 (window titles); unassigned bytes are dropped.
std::string fromCp1252(std::string_view text);

// Where a native window's pointer coordinates lie on the virtual screen: its top-left
// corner there, the integer scale it is shown at, the screen's size (positions are
// clamped to it) and the top-level window it shows (0: the whole screen).
struct PointerSpace {
    int originX = 0, originY = 0;
    int scale = 1;
    int width = 0, height = 0;
    uint16_t window = 0;
};

// Appends the input events one SDL event stands for, its pointer positions taken in `space`.
void translate(const SDL_Event& ev, uint16_t mod, const PointerSpace& space, std::vector<InputEvent>& out);

// Appends the input events one SDL event stands for. `mod` is the keyboard modifier
// state at the time (text events do not carry it); `width` x `height` the virtual screen,
// to which pointer positions are clamped.
void translate(const SDL_Event& ev, uint16_t mod, int width, int height, std::vector<InputEvent>& out);

}  // namespace korva::display::sdlinput
