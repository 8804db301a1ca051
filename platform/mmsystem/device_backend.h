// How mciSendCommand and the aux calls reach "the CD audio device": a table of functions
// with two implementations, the device in this process (the disc engine on the layer's
// clock: tests, the scenario runner, and korva-cdd itself) and the client of the CD audio
// service. The MCI layer unpacks the parameter blocks into plain values, calls the current
// backend, and writes the results back.
//
// Notifications: a backend reports "device D notifies window W with code C" through
// deliverNotify(); the MCI layer posts MM_MCINOTIFY(C, D) to W with PostMessage. The
// notify rules (successful, superseded, aborted, failure) live in the device, so the
// service runs them server-side and only carries the result to its client.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/kernel/status.h"
#include "platform/win16/mmsystem.h"

namespace korva::mm {

// One command with its parameter block's fields as plain values. Fields a command does
// not use stay 0.
struct DeviceCommand {
    uint16_t message = 0;   // MCI_PLAY, MCI_PAUSE, MCI_STOP, MCI_SET, MCI_STATUS
    uint32_t flags = 0;     // dwParam1 as the caller gave it
    bool hasBlock = false;  // a parameter block came with the command
    uint16_t window = 0;    // the block's dwCallback (a window handle), used with MCI_NOTIFY
    uint32_t from = 0;      // MCI_PLAY with MCI_FROM, in the device's time format
    uint32_t to = 0;        // MCI_PLAY with MCI_TO
    uint32_t item = 0;      // MCI_STATUS: dwItem
    uint32_t track = 0;     // MCI_STATUS with MCI_TRACK: dwTrack
    uint32_t timeFormat = 0;  // MCI_SET with MCI_SET_TIME_FORMAT: dwTimeFormat
};

struct DeviceReply {
    uint32_t error = 0;  // what mciSendCommand returns: 0 or an MCIERR_ value
    uint32_t value = 0;  // MCI_STATUS: dwReturn
};

struct DeviceBackend {
    const char* name;
    // MCI_OPEN of the CD audio device: 0 and the new device id, or an MCI error.
    uint32_t (*open)(bool shareable, uint16_t* deviceId);
    // MCI_CLOSE. The drive stays as it is, so a disc that plays goes on playing; a
    // notification still pending for this device is dropped, never delivered.
    uint32_t (*close)(uint16_t deviceId);
    // Every other command of an open device.
    DeviceReply (*command)(uint16_t deviceId, const DeviceCommand& cmd);
    // The auxiliary audio calls, with their MMSYSERR_ results.
    uint16_t (*auxGetNumDevs)();
    uint16_t (*auxGetDevCaps)(uint16_t device, AUXCAPS* caps);
    uint16_t (*auxGetVolume)(uint16_t device, uint32_t* volume);
    uint16_t (*auxSetVolume)(uint16_t device, uint32_t volume);
    // cdGetDiscText: 0 and the text of the disc (track 0) or a track, or an MCI error. May
    // be null: the backend has no texts.
    uint32_t (*discText)(uint16_t deviceId, uint16_t track, uint16_t what, std::string* text);
    // Why the last open failed, for the user ("" when it did not say). May be null.
    std::string (*openFailure)() = nullptr;
    // Another drive for the devices open now (a [cdaudio] drive value, relative paths from
    // `baseDir`), and for the opens that follow. Fails, saying why, when that drive cannot
    // be opened; the devices then keep the drive they have. May be null: it cannot.
    kernel::Status<> (*switchDrive)(const std::string& value, const std::string& baseDir) = nullptr;
};

// The device in this process. Its functions are thread-safe.
const DeviceBackend& inProcessBackend();

// The backend mciSendCommand and aux* use; the in-process one until another is chosen.
void useBackend(const DeviceBackend& backend);
const DeviceBackend& currentBackend();

// Called by a backend, from any thread and with no lock of its own held: device
// `device` notifies `window` with `code` (MCI_NOTIFY_...). By default this posts
// MM_MCINOTIFY to the window.
void deliverNotify(uint16_t device, uint16_t window, uint16_t code);

// Sends notifications somewhere else instead: tests capture them, korva-cdd routes them to
// the client that owns the device id. An empty function restores PostMessage.
using NotifyHook = std::function<void(uint16_t device, uint16_t window, uint16_t code)>;
void setNotifyHook(NotifyHook hook);

}  // namespace korva::mm
