/*
 * Turns the player's operations into MCI and auxiliary-audio calls. Opening stores the device id
 * in the state record, and the later commands address that id, so the open has to come first; the
 * TMSF format has to be set before positions are sent or read as TMSF. Commands reuse the
 * parameter blocks of the state record, so each call overwrites what the previous one left there.
 * The volume functions depend in the same way on the device index found by the search.
 */
#include "playback/device.h"

#include <cstring>

#include "app/state.h"
#include "platform/win16.h"

uint32_t openCdDevice() {
    // With MCI_OPEN_TYPE_ID the pointer field carries a numeric type, not text. It is stored again
    // for the second try, which thus does not rely on what the first call left in the block.
    state.openParms.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
    MCIERROR rc = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &state.openParms);
    if (rc != 0) {
        state.openParms.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
        rc = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &state.openParms);
    }
    if (rc == 0) state.cdDevice = state.openParms.wDeviceID;
    return rc;
}

// cdDevice keeps the old id after this.
void closeCdDevice() { mciSendCommand(state.cdDevice, MCI_CLOSE, 0, nullptr); }

void setTmsfFormat() {
    state.setParms.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(state.cdDevice, MCI_SET, MCI_SET_TIME_FORMAT, &state.setParms);
}

uint32_t queryStatus(uint32_t item, uint32_t track) {
    state.statusParms.dwItem = item;
    state.statusParms.dwTrack = track;
    // The command's own result is dropped, so the field is cleared first: a query that stores
    // nothing reads as 0 and not as the previous answer.
    state.statusParms.dwReturn = 0;
    DWORD flags = MCI_STATUS_ITEM | MCI_WAIT | (track ? MCI_TRACK : 0);
    mciSendCommand(state.cdDevice, MCI_STATUS, flags, &state.statusParms);
    return state.statusParms.dwReturn;
}

uint32_t queryMode() { return queryStatus(MCI_STATUS_MODE); }
uint32_t queryMediaPresent() { return queryStatus(MCI_STATUS_MEDIA_PRESENT); }
uint32_t queryTrackCount() { return queryStatus(MCI_STATUS_NUMBER_OF_TRACKS); }
uint32_t queryTrackLength(uint16_t track) { return queryStatus(MCI_STATUS_LENGTH, track); }
uint32_t queryPosition() { return queryStatus(MCI_STATUS_POSITION); }

static void play(DWORD flags, uint32_t from, uint32_t to) {
    // The window that receives MM_MCINOTIFY when this play ends. dwFrom and dwTo count just when
    // their flags are given, so the callers pass 0 for an unused one.
    state.playParms.dwCallback = state.hMainWnd.value;
    state.playParms.dwFrom = from;
    state.playParms.dwTo = to;
    mciSendCommand(state.cdDevice, MCI_PLAY, MCI_NOTIFY | flags, &state.playParms);
}

void playFromTo(uint32_t from, uint32_t to) { play(MCI_FROM | MCI_TO, from, to); }
void playFrom(uint32_t from) { play(MCI_FROM, from, 0); }
void playTo(uint32_t to) { play(MCI_TO, 0, to); }
void playNotify() { play(0, 0, 0); }
void playSilently() { mciSendCommand(state.cdDevice, MCI_PLAY, 0, nullptr); }
void pauseDevice() { mciSendCommand(state.cdDevice, MCI_PAUSE, 0, nullptr); }
void stopDevice() { mciSendCommand(state.cdDevice, MCI_STOP, 0, nullptr); }
void openDoor() { mciSendCommand(state.cdDevice, MCI_SET, MCI_SET_DOOR_OPEN, nullptr); }
void closeDoor() { mciSendCommand(state.cdDevice, MCI_SET, MCI_SET_DOOR_CLOSED, nullptr); }

uint32_t trackEndTmsf(uint16_t track) {
    // A track outside the table counts as 0 seconds. A 245-second track 3 gives 3, 4, 5, 74;
    // frames run from 0 to 74.
    uint16_t secs = (track >= 1 && track <= maxTracks) ? state.trackSecs[track] : 0;
    return MCI_MAKE_TMSF(track, secs / 60, secs % 60, 74);
}

uint16_t findCdVolumeDevice() {
    UINT count = auxGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        // A device whose capabilities cannot be read is passed over, and the search goes on.
        if (auxGetDevCaps(i, &state.auxCaps, sizeof(AUXCAPS)) != 0) continue;
        // Only these two spellings count, as the product names of the time wrote them.
        if (std::strstr(state.auxCaps.szPname, "CD") || std::strstr(state.auxCaps.szPname, "cd")) {
            state.auxDevice = static_cast<uint16_t>(i);
            return 1;
        }
    }
    // No CD volume device: the index past the last device, so that the poll's read-back
    // fails (and says so on the left slider) rather than showing another device's volume.
    state.auxDevice = static_cast<uint16_t>(count);
    state.auxAvailable = 0;
    return 0;
}

uint16_t readCdVolume(uint32_t* volume) {
    DWORD v = 0;
    UINT rc = auxGetVolume(state.auxDevice, &v);
    // On failure the caller's variable stays as it was, so test the returned code (0 is success)
    // before using it.
    if (rc == 0 && volume) *volume = v;
    return static_cast<uint16_t>(rc);
}

void writeCdVolume(uint32_t volume) { auxSetVolume(state.auxDevice, volume); }
