// Writing an image as a PNG file: the screenshots of the virtual screen and the desktop
// icons made from the player's icon.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace korva::display {

// Writes a width x height image, 8 bits a channel, RGB or (with alpha) RGBA; fillRow(y,
// row) fills one row of 3 or 4 bytes a pixel. False on failure.
bool writePngFile(const std::string& path, int width, int height, bool alpha,
                  const std::function<void(int y, uint8_t* row)>& fillRow);

}  // namespace korva::display
