// The parts of the player's program that start with it: the media-player bridge.
#include "desktop/mpris/mpris.h"
#include "platform/entry/start_hooks.h"

void korva::entry::startProgramParts() { korva::mpris::startBridge(); }
