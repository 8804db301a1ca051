// The desktop's media-player interface on the session bus (org.mpris.MediaPlayer2.korva):
// the desktop's media keys and controls, and playerctl, drive the player through its main
// window's commands and read what it shows. The player knows nothing of it.
#pragma once

#include <string>

namespace korva::mpris {

// Connects to the session bus and serves the interface from the message loop: the bus's
// descriptor wakes the loop, and changes are signalled when the loop goes idle, at most
// every 500 ms. Without a bus it says so in one line on standard error and returns false;
// the player runs as before.
bool startBridge();

// Leaves the bus (tests; a program leaves it when it ends).
void stopBridge();

// The bus name taken ("" before startBridge or without a bus).
std::string busName();

// Where the bridge finds the player's 256 px icon, for the art of the metadata: beside a
// program in its build folder, or among the installed icons.
std::string artUrl();

}  // namespace korva::mpris
