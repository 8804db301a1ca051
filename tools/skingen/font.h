// Two small pixel fonts for the lettering of the skin: capitals 3 x 5 (key labels) and
// 5 x 7 (lamps and the logo).
#pragma once

#include <string>
#include <vector>

#include "tools/skingen/canvas.h"

namespace skingen {

enum class Font { Small, Large };

// Width in pixels of `text` with one pixel between letters.
int textWidth(Font font, const std::string& text);
// Paints `text` with its top-left corner at (x, y); letters it does not know are blank.
void drawText(Canvas& c, int x, int y, Font font, const std::string& text, Colour colour);

}  // namespace skingen
