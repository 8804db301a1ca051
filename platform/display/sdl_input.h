// Turns SDL events into the layer's input events: virtual keys, cp1252 characters,
// pointer positions on the virtual screen. Pure functions, so they are tested without a
// window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/display/input.h"

namespace korva::display::sdlinput {

// The Win16 virtual key of an SDL key, or 0 when the layer has none for it.
uint16_t virtualKey(SDL_Keycode sym, SDL_Scancode scancode);

// UTF-8 text as cp1252 bytes; characters cp1252 lacks and malformed bytes are dropped.
std::vector<uint8_t> toCp1252(std::string_view utf8);

// Appends the input events one SDL event stands for. `mod` is the keyboard modifier
// state at the time (text events do not carry it); `width` x `height` the virtual screen,
// to which pointer positions are clamped.
void translate(const SDL_Event& ev, uint16_t mod, int width, int height, std::vector<InputEvent>& out);

}  // namespace korva::display::sdlinput
