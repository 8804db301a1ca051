// Controls of the CD audio device in this process, for tests and the scenario runner: the
// simulated drive's disc and tray, the device and auxiliary device configurations, faults
// on demand, and the command log. Select the drive first (drive_select.h: "sim", "demo",
// "none" or an image path); reset() starts over with the simulated drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korva::mm::sim {

// A fresh device: the simulated drive, empty, tray closed; the device present, the
// auxiliary device working at full volume; nothing open, no fault armed, the log empty.
void reset();

// The simulated drive's disc (false when another drive is selected). Inserting also closes
// the tray. Removing the disc or opening the tray during a play ends it with
// MCI_NOTIFY_FAILURE.
bool insertDisc(const std::vector<uint32_t>& trackFrames);
bool removeDisc();
bool trayOpen();
bool trayClosed();

// While absent, the device cannot be opened; it can again once present.
void deviceAbsent(bool absent);

// Another program starts play at `frames` into track `track`, to the end of the disc.
// A pending notification of the player's is aborted. False when no disc is ready.
bool externalPlay(int track, uint32_t frames);

// Another program sets the CD volume.
void setVolumeFromOutside(uint16_t left, uint16_t right);

// The auxiliary device "CD Audio": present and working, absent, or failing its volume
// reads with `error` (e.g. MMSYSERR_BADDEVICEID 2, MMSYSERR_NODRIVER 6).
enum class Aux { Ok, None, Error };
void setAux(Aux aux, uint16_t error = 0);

// The next command (open, close, any command) fails with MCIERR_HARDWARE and does nothing.
void failNextCommand();
// The play under way ends as after a read error (MCI_NOTIFY_FAILURE if one is pending).
void failPlay();

// Every command since reset, in canonical form; the count is a mark for commandsSince().
std::vector<std::string> commandLog();
size_t commandCount();
std::vector<std::string> commandsSince(size_t mark);
std::string lastPlay();

// What the device holds now, read without a command (nothing is logged).
uint32_t mode();             // 524 ... 530
uint32_t positionTmsf();     // the position as TMSF; 0 without a disc
uint32_t auxVolume();        // low word left, high word right
bool playing();

}  // namespace korva::mm::sim
