// The player's operations on the CD audio device and the CD volume, through the shared
// parameter blocks of the state record. Only the open's result is tested by callers.
#pragma once

#include <cstdint>

// Opens the device by type id, then once more as shareable; 0 when open (cdDevice set).
uint32_t openCdDevice();
void closeCdDevice();
void setTmsfFormat();
// MCI_STATUS of one item (MCI_TRACK added when track is not 0); the 32-bit dwReturn.
uint32_t queryStatus(uint32_t item, uint32_t track = 0);
uint32_t queryMode();
uint32_t queryMediaPresent();
uint32_t queryTrackCount();
uint32_t queryTrackLength(uint16_t track);  // byte 0 minutes, byte 1 seconds
uint32_t queryPosition();                    // TMSF
// MCI_PLAY with MCI_NOTIFY to the main window and MCI_FROM / MCI_TO where given.
void playFromTo(uint32_t from, uint32_t to);
void playFrom(uint32_t from);
void playTo(uint32_t to);
void playNotify();
// MCI_PLAY with no flags and no block: plays on to the disc's end, telling nobody.
void playSilently();
void pauseDevice();
void stopDevice();
void openDoor();
void closeDoor();

// The end of track t: t, L/60, L%60, frame 74, with L its length in whole seconds.
uint32_t trackEndTmsf(uint16_t track);

// The CD volume device.
uint16_t findCdVolumeDevice();  // sets auxDevice / auxAvailable
uint16_t readCdVolume(uint32_t* volume);
void writeCdVolume(uint32_t volume);
