// Every picture of the skin, drawn to the sizes and cell layouts the player's drawing code
// cuts them by.
#pragma once

#include "tools/skingen/canvas.h"

namespace skingen {

Canvas drawTile();      // 8 x 8 background tile
Canvas drawDigits();    // 192 x 24 seven-segment strip
Canvas drawPlayback();  // 120 x 168 transport keys
Canvas drawControls();  // 120 x 84 panel keys
Canvas drawTracks();    // 72 x 386 track numbers

enum class Lamp { Repeat, Random, Scan, Program, A, AB, B };
Canvas drawLamp(Lamp lamp, bool on);
Canvas drawLock(bool on);  // 60 x 14
Canvas drawLogo();         // 80 x 50

// The minimised player: a disc on a raised key, with a play or pause button.
Canvas drawIcon(bool pauseFace, bool pressed);

}  // namespace skingen
