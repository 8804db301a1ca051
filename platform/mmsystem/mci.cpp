// mciSendCommand and the aux calls: unpack the parameter blocks, pass the command to the
// current backend, write the results back; and the notification path to the window.
#include <strings.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/kernel/code_page.h"
#include "platform/mmsystem/cd_device.h"
#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/disc_switch.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/win16/user.h"

namespace korva::mm {
namespace {

// The backend table below takes free functions, so these forward to the one in-process device. The
// device is looked up at each call, so setting up the table does not touch it.
uint32_t inOpen(bool shareable, uint16_t* id) { return inProcessDevice().open(shareable, id); }
uint32_t inClose(uint16_t id) { return inProcessDevice().close(id); }
DeviceReply inCommand(uint16_t id, const DeviceCommand& cmd) { return inProcessDevice().command(id, cmd); }
uint16_t inAuxGetNumDevs() { return inProcessDevice().auxGetNumDevs(); }
uint16_t inAuxGetDevCaps(uint16_t device, AUXCAPS* caps) { return inProcessDevice().auxGetDevCaps(device, caps); }
uint16_t inAuxGetVolume(uint16_t device, uint32_t* v) { return inProcessDevice().auxGetVolume(device, v); }
uint16_t inAuxSetVolume(uint16_t device, uint32_t v) { return inProcessDevice().auxSetVolume(device, v); }
kernel::Status<> inSwitchDrive(const std::string& value, const std::string& baseDir) {
    return replaceDrive(value, baseDir);
}
uint32_t inDiscText(uint16_t id, uint16_t track, uint16_t what, std::string* text) {
    return inProcessDevice().discText(id, track, what, text);
}

// No openFailure is set here: openDevice then keeps an empty reason, and mciGetErrorString falls
// back to its general text.
const DeviceBackend inProcess = {
    .name = "in-process",
    .open = inOpen,
    .close = inClose,
    .command = inCommand,
    .auxGetNumDevs = inAuxGetNumDevs,
    .auxGetDevCaps = inAuxGetDevCaps,
    .auxGetVolume = inAuxGetVolume,
    .auxSetVolume = inAuxSetVolume,
    .discText = inDiscText,
    .switchDrive = inSwitchDrive,
};

// Atomic because one thread may call while another switches the backend. Only the address is held,
// so a backend must outlive its use here.
std::atomic<const DeviceBackend*> current{&inProcess};

std::mutex hookLock;
NotifyHook hook;

// The error of the last open and the device's reason for it.
std::mutex openFailureLock;
// Changed together with openReason under openFailureLock; 0 after an open that succeeded.
MCIERROR openFailed = 0;
std::string openReason;

// Null for a code not listed, for which mciGetErrorString makes up a text with the number.
const char* generalErrorText(DWORD error) {
    switch (error) {
        case MCIERR_INVALID_DEVICE_ID: return "The device is not open.";
        case MCIERR_UNRECOGNIZED_COMMAND: return "The device does not know this command.";
        case MCIERR_HARDWARE: return "The drive or the CD audio service failed.";
        case MCIERR_INVALID_DEVICE_NAME: return "There is no such device.";
        case MCIERR_OUT_OF_MEMORY: return "There is not enough memory.";
        case MCIERR_DEVICE_OPEN: return "The device is in use.";
        case MCIERR_CANNOT_LOAD_DRIVER: return "The CD audio device cannot be loaded.";
        case MCIERR_MUST_USE_SHAREABLE: return "The device is in use by another program.";
        case MCIERR_MISSING_PARAMETER: return "A parameter is missing.";
        case MCIERR_UNSUPPORTED_FUNCTION: return "The device cannot do this.";
        case MCIERR_DEVICE_NOT_READY: return "The drive is not ready: is there a disc in it?";
        case MCIERR_FLAGS_NOT_COMPATIBLE: return "The flags cannot go together.";
        case MCIERR_BAD_CONSTANT: return "A value is not one the device knows.";
        case MCIERR_OUTOFRANGE: return "A value is out of range.";
        case MCIERR_BAD_TIME_FORMAT: return "The time format is not one the device knows.";
        case MCIERR_NULL_PARAMETER_BLOCK: return "The command needs a parameter block.";
    }
    return nullptr;
}

// The CD audio device is opened by its type id or by its name.
bool namesCdAudio(DWORD flags, LPCSTR type) {
    // Without MCI_OPEN_TYPE the type field may hold anything, so it is not looked at and
    // openDevice answers MCIERR_INVALID_DEVICE_NAME.
    if (!(flags & MCI_OPEN_TYPE)) return false;
    auto value = reinterpret_cast<uintptr_t>(type);
    // The id is the low word of the pointer's value; the bits above it are ignored, and nothing is
    // dereferenced.
    if (flags & MCI_OPEN_TYPE_ID) return LOWORD(value) == MCI_DEVTYPE_CD_AUDIO;
    // A type id passed without its flag is no name: never read it as one.
    return value > 0xFFFF && strcasecmp(type, "cdaudio") == 0;
}

MCIERROR openDevice(DWORD flags, MCI_OPEN_PARMS* parms) {
    if (parms == nullptr) return MCIERR_NULL_PARAMETER_BLOCK;
    if (!namesCdAudio(flags, parms->lpstrDeviceType)) return MCIERR_INVALID_DEVICE_NAME;
    uint16_t id = 0;
    // Taken once, so that the open and the reason for its failure come from the same backend even
    // if useBackend is called in between.
    const DeviceBackend& backend = currentBackend();
    MCIERROR err = backend.open((flags & MCI_OPEN_SHAREABLE) != 0, &id);
    {
        // Written after a success too, which clears the last failure. openFailure is called with
        // this lock held, so a backend must not call mciGetErrorString from it.
        std::lock_guard g(openFailureLock);
        openFailed = err;
        openReason = err != 0 && backend.openFailure ? backend.openFailure() : std::string();
    }
    if (err == 0) {
        // The id goes to the disc switch and into the caller's block before the notification is
        // sent, so whoever handles that can already use wDeviceID.
        discSwitchOpened(id);
        parms->wDeviceID = id;
        if (flags & MCI_NOTIFY) deliverNotify(id, LOWORD(parms->dwCallback), MCI_NOTIFY_SUCCESSFUL);
    }
    return err;
}

}  // namespace

const DeviceBackend& inProcessBackend() { return inProcess; }
// Devices open on the former backend are not carried over: from here on their ids are passed to
// the new one.
void useBackend(const DeviceBackend& backend) { current.store(&backend); }
const DeviceBackend& currentBackend() { return *current.load(); }

void setNotifyHook(NotifyHook h) {
    std::lock_guard g(hookLock);
    hook = std::move(h);
}

// The hook is copied under the lock and called without it, so it may itself call setNotifyHook or
// deliverNotify without deadlock. While a hook is set, nothing is posted to the window.
void deliverNotify(uint16_t device, uint16_t window, uint16_t code) {
    NotifyHook h;
    {
        std::lock_guard g(hookLock);
        h = hook;
    }
    if (h) {
        h(device, window, code);
        return;
    }
    if (window != 0) PostMessage(HWND(window), MM_MCINOTIFY, WPARAM(code), MAKELPARAM(device, 0));
}

}  // namespace korva::mm

using namespace korva::mm;

BOOL mciGetErrorString(DWORD dwError, LPSTR lpstrBuffer, UINT wSize) {
    // FALSE means only that there is nowhere to write; an unknown code still gets a text and TRUE.
    if (!lpstrBuffer || wSize == 0) return FALSE;
    std::string text;
    {
        std::lock_guard g(openFailureLock);
        // The device's own reason serves only for the code the last open failed with; 0 is kept
        // out because openFailed is 0 after a success.
        if (dwError != 0 && dwError == openFailed) text = openReason;
    }
    if (text.empty()) {
        const char* general = generalErrorText(dwError);
        text = general ? general : "MCI error " + std::to_string(dwError) + ".";
    }
    // wSize counts the terminator: with 10, at most 9 bytes of text are copied; with 1, the result
    // is an empty string.
    size_t n = std::min<size_t>(text.size(), wSize - 1);
    std::memcpy(lpstrBuffer, text.data(), n);
    lpstrBuffer[n] = '\0';
    return TRUE;
}

// Open and close have paths of their own; every other message is flattened into a DeviceCommand,
// so that a backend never sees the caller's block. The message alone decides which type dwParam2
// is cast to.
MCIERROR mciSendCommand(MCIDEVICEID wDeviceID, UINT uMessage, DWORD dwParam1, LPVOID dwParam2) {
    if (uMessage == MCI_OPEN) return openDevice(dwParam1, static_cast<MCI_OPEN_PARMS*>(dwParam2));
    if (uMessage == MCI_CLOSE) {
        MCIERROR err = currentBackend().close(wDeviceID);
        // Told only after the backend has closed the device: after a failed close the id is still
        // in use.
        if (err == 0) discSwitchClosed(wDeviceID);
        // A close asked to notify is done once it returns; the window is told at once.
        auto* parms = static_cast<MCI_GENERIC_PARMS*>(dwParam2);
        if (err == 0 && (dwParam1 & MCI_NOTIFY) && parms)
            deliverNotify(wDeviceID, LOWORD(parms->dwCallback), MCI_NOTIFY_SUCCESSFUL);
        return err;
    }
    DeviceCommand cmd;
    cmd.message = uMessage;
    cmd.flags = dwParam1;
    // Lets the device tell a missing block from one whose fields are 0.
    cmd.hasBlock = dwParam2 != nullptr;
    // The MCI parameter blocks all begin with dwCallback, so the generic type can read it whatever
    // the message.
    if (dwParam2) cmd.window = LOWORD(static_cast<MCI_GENERIC_PARMS*>(dwParam2)->dwCallback);
    switch (uMessage) {
    case MCI_PLAY:
        // Both ends are copied whether or not the caller set them; cmd.flags, passed along
        // unchanged, says which of them count.
        if (auto* p = static_cast<MCI_PLAY_PARMS*>(dwParam2)) {
            cmd.from = p->dwFrom;
            cmd.to = p->dwTo;
        }
        break;
    case MCI_STATUS:
        if (auto* p = static_cast<MCI_STATUS_PARMS*>(dwParam2)) {
            cmd.item = p->dwItem;
            cmd.track = p->dwTrack;
        }
        break;
    case MCI_SET:
        if (auto* p = static_cast<MCI_SET_PARMS*>(dwParam2)) cmd.timeFormat = p->dwTimeFormat;
        break;
    default: break;
    }
    // A device whose drive was switched sees the disc go first.
    std::optional<uint32_t> switched;
    // Asked only for an item status with a block to answer into. If it gives a value, the backend
    // is not asked at all; if not, the command goes on as usual.
    if (uMessage == MCI_STATUS && dwParam2 && (dwParam1 & MCI_STATUS_ITEM)) switched = discSwitchStatus(wDeviceID, cmd.item);
    DeviceReply reply = switched ? DeviceReply{.value = *switched} : currentBackend().command(wDeviceID, cmd);
    // A failed status answers 0 rather than leaving the last answer in place, so a caller
    // that does not test the result (the player) never reads a stale mode or position.
    if (uMessage == MCI_STATUS && dwParam2) static_cast<MCI_STATUS_PARMS*>(dwParam2)->dwReturn = reply.value;
    return reply.error;
}

UINT auxGetNumDevs() { return currentBackend().auxGetNumDevs(); }

UINT auxGetDevCaps(UINT uDeviceID, LPAUXCAPS lpCaps, UINT wSize) {
    if (lpCaps == nullptr) return MMSYSERR_INVALPARAM;
    // Filled here first, so a failed call leaves the caller's block untouched. A smaller wSize
    // gets the leading bytes only; with a larger one, the bytes past the structure stay as they
    // were.
    AUXCAPS caps{};
    UINT err = currentBackend().auxGetDevCaps(uDeviceID, &caps);
    if (err == MMSYSERR_NOERROR) std::memcpy(lpCaps, &caps, std::min<size_t>(wSize, sizeof caps));
    return err;
}

UINT auxGetVolume(UINT uDeviceID, DWORD* lpdwVolume) {
    if (lpdwVolume == nullptr) return MMSYSERR_INVALPARAM;
    uint32_t v = 0;
    UINT err = currentBackend().auxGetVolume(uDeviceID, &v);
    // On an error the caller's variable keeps its old value.
    if (err == MMSYSERR_NOERROR) *lpdwVolume = v;
    return err;
}

UINT auxSetVolume(UINT uDeviceID, DWORD dwVolume) { return currentBackend().auxSetVolume(uDeviceID, dwVolume); }

MCIERROR cdGetDiscText(MCIDEVICEID wDeviceID, UINT uTrack, UINT uWhat, LPSTR lpszText, UINT wSize) {
    if (lpszText == nullptr || wSize == 0) return MCIERR_NULL_PARAMETER_BLOCK;
    // Emptied before the other checks, so each failure from here on leaves an empty string behind.
    lpszText[0] = '\0';
    // Checked before the cast to 16 bits below, where 65537 would pass as track 1. Track 0 is let
    // through to the backend.
    if (uTrack > 99) return MCIERR_OUTOFRANGE;
    const DeviceBackend& backend = currentBackend();
    if (!backend.discText) return MCIERR_UNSUPPORTED_FUNCTION;
    std::string text;
    MCIERROR e = backend.discText(wDeviceID, uint16_t(uTrack), uint16_t(uWhat), &text);
    if (e != 0) return e;
    // Leaves one byte for the terminator. The copy below relies on the cut text being no longer
    // than this.
    text = korva::codepage::cutUtf8(text, wSize - 1);
    std::memcpy(lpszText, text.data(), text.size());
    lpszText[text.size()] = '\0';
    return 0;
}
