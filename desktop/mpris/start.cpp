// Starts the media-player bridge with the program (linked into the player's program only).
#include "desktop/mpris/mpris.h"
#include "platform/entry/start_hooks.h"

namespace {

const bool registered = korva::entry::addStartHook([] { korva::mpris::startBridge(); });

}  // namespace
