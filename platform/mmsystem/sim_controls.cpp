/*
 * Forwards each control to the one device returned by inProcessDevice(), keeping no state here.
 * Disc and tray changes go through withSimDrive() to the functions that edit the simulated disc,
 * and their bool result comes back to the caller. The other calls act on or query the device
 * directly.
 */
#include "platform/mmsystem/cd_device.h"
#include "platform/mmsystem/sim_disc.h"
#include "platform/mmsystem/sim_drive.h"

namespace korva::mm::sim {

void reset() { inProcessDevice().reset(); }

// The list is captured by reference, and simInsertDisc() copies it into the disc, so the caller's
// vector may go afterwards.
bool insertDisc(const std::vector<uint32_t>& trackFrames) {
    return inProcessDevice().withSimDrive([&](Drive& d) { return simInsertDisc(d, trackFrames); });
}
bool removeDisc() {
    return inProcessDevice().withSimDrive([](Drive& d) { return simRemoveDisc(d); });
}
bool trayOpen() {
    return inProcessDevice().withSimDrive([](Drive& d) { return simSetTray(d, true); });
}
// Changes only the tray flag: a disc inserted before the tray was opened is present again.
bool trayClosed() {
    return inProcessDevice().withSimDrive([](Drive& d) { return simSetTray(d, false); });
}
void deviceAbsent(bool absent) { inProcessDevice().setAbsent(absent); }
bool externalPlay(int track, uint32_t frames) { return inProcessDevice().externalPlay(track, frames); }
void setVolumeFromOutside(uint16_t left, uint16_t right) { inProcessDevice().setVolume(left, right); }
void setAux(Aux aux, uint16_t error) { inProcessDevice().setAux(aux, error); }
void failNextCommand() { inProcessDevice().failNextCommand(); }
void failPlay() { inProcessDevice().failPlay(); }
// Mark 0 is the start of the log, so this returns all of it.
std::vector<std::string> commandLog() { return inProcessDevice().commandsSince(0); }
size_t commandCount() { return inProcessDevice().commandCount(); }
std::vector<std::string> commandsSince(size_t mark) { return inProcessDevice().commandsSince(mark); }
std::string lastPlay() { return inProcessDevice().lastPlay(); }
uint32_t mode() { return inProcessDevice().mode(); }
uint32_t positionTmsf() { return inProcessDevice().positionTmsf(); }
uint32_t auxVolume() { return inProcessDevice().volume(); }
bool playing() { return inProcessDevice().playing(); }

}  // namespace korva::mm::sim
