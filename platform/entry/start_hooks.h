// Parts above the player that start with the program (the desktop's media-player bridge):
// a file linked into the program registers one with a static object; main runs them in
// the first copy, once the layer and the CD audio client are set up, before WinMain.
#pragma once

namespace korva::entry {

using StartHook = void (*)();

// Returns true, so that a registration can initialise a static flag.
bool addStartHook(StartHook hook);
void runStartHooks();

}  // namespace korva::entry
