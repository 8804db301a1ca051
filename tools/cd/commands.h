// korva-cd's command line and its texts, apart from the device so they can be tested alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korva::cdtool {

enum class Action { Help, Tracks, Play, Status, Pause, Resume, Stop, Eject, CloseTray, Volume, Drives };

struct Invocation {
    Action action = Action::Help;
    bool driveGiven = false;
    std::string drive;       // --drive SPEC, as written
    int firstTrack = 0;      // play T, play T1-T2
    int lastTrack = 0;
    bool setVolume = false;  // volume L R; plain "volume" shows it
    uint16_t left = 0, right = 0;
};

// Parses the arguments after the program name. False with a message on bad usage.
bool parseArguments(const std::vector<std::string>& args, Invocation& out, std::string& error);

// The [cdaudio] drive value for --drive SPEC: auto, demo and none as they are; cdda://NAME
// the drive /dev/NAME, which must be there; anything else as the player takes a disc on its
// command line (cdda:// and a mount point are the drive, file:// URIs and relative paths
// are made absolute). Absent (a drive named that is not there) and Refused (no disc
// address at all) come with a message.
enum class DriveCheck { Good, Absent, Refused };
DriveCheck driveValue(const std::string& spec, std::string& value, std::string& error);

extern const char kUsage[];

// "m:ss.ff" of an MSF value (byte 0 minutes, 1 seconds, 2 frames).
std::string formatMsf(uint32_t msf);
// A track's start on the disc from its MSF address: the frames after the two seconds of
// lead-in, as an MSF value.
uint32_t discStart(uint32_t msf);
// A line of `korva-cd tracks`: number, length, kind, then where the track starts on the
// disc ("at m:ss.ff") and its title and performer where the disc has them.
std::string trackLine(int track, uint32_t lengthMsf, bool audio, uint32_t startMsf, const std::string& title,
                      const std::string& performer);
// The line after the tracks with the disc's own title and performer.
std::string discLine(const std::string& title, const std::string& performer);
// A line of `korva-cd drives`: the device path, then the maker and the model the drive
// gives.
std::string driveLine(const std::string& path, const std::string& vendor, const std::string& model);
// The name of an MCI mode ("playing", "stopped", ...).
std::string modeName(uint32_t mode);
// A text for an MCI error code.
std::string mciErrorText(uint32_t error);

}  // namespace korva::cdtool
