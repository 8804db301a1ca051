// The sound of MessageBeep in a real run, registered with USER at the program's start.
#pragma once

namespace korva::mm {

void installBeepSound();

}  // namespace korva::mm
