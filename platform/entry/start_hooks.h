// The parts above the player that start with the program (the desktop's media-player
// bridge). Each program built on this entry names its own in startProgramParts, so that a
// build that leaves a part out fails to link rather than running without it; a program
// with none defines it empty. main calls it in the first copy, once the layer and the CD
// audio client are set up, before WinMain.
#pragma once

namespace korva::entry {

void startProgramParts();

}  // namespace korva::entry
