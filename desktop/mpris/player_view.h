// The player as the media-player bridge sees it: what it shows (read from its state record)
// and the commands a person gives it (sent to its main window as the controls send them).
#pragma once

#include <cstdint>
#include <string>

namespace korva::mpris {

enum class Status { stopped, playing, paused };

// What the desktop's media-player interface reports; compared between idle points.
struct PlayerView {
    bool window = false;   // the main window exists and takes input
    bool disc = false;     // a disc is ready and the device open
    Status status = Status::stopped;
    int track = 0;         // 1 to tracks; 0 none
    int tracks = 0;
    int64_t lengthUs = 0;  // the current track's length
    std::string album;     // the disc title (UTF-8, as are the other texts)
    std::string title;     // the current track's title
    std::string artist;
    double volume = 0;     // 0 to 1: the louder channel
    bool continuous = false;  // continuous play: the disc starts over at its end
    bool random = false;      // random order

    bool operator==(const PlayerView&) const = default;
};

PlayerView readPlayer();

// The elapsed time in the current track, from the device (0 when it cannot tell).
int64_t positionUs();

// The second the position slider shows while the disc plays and nobody holds the slider
// (the poll keeps it at the elapsed second); -1 otherwise. Costs no question to the device.
int sliderSecond();

// A click on a control of the main window: WM_COMMAND with its id.
void click(int id);
// The position slider dragged to `seconds` and let go (while playing; clamped to the
// slider's range).
void dragPositionSlider(int seconds);
// The volume sliders dragged to `volume` (0 to 1) and let go: both channels, as when
// locked.
void dragVolumeSliders(double volume);
// The window shown and brought to the front, restored when it is an icon; while a dialog
// of the player has the input (the disc editor over the disabled main window), that dialog
// comes to the front over it and is made the active one.
void raiseWindow();

}  // namespace korva::mpris
