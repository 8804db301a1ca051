// korva-cd: lists, plays and controls the CD audio device from a console, through the same
// CD audio service and MCI calls as the player.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mmsystem/drive_list.h"
#include "platform/mmsystem/service/client_backend.h"
#include "platform/win16/mmsystem.h"
#include "tools/cd/commands.h"

namespace {

using namespace korva::cdtool;

// Returns the exit status, so a command can end with `return fail(...)`. 1 means the device or
// disc refused; main uses 2 for bad usage.
int fail(const std::string& what) {
    std::fprintf(stderr, "korva-cd: %s\n", what.c_str());
    return 1;
}

// The device, opened shareable so that korva-cd works beside a running player.
struct Device {
    MCIDEVICEID id = 0;
    bool open = false;
    // Closes only what MCI_OPEN really opened, including a device whose time format could not be
    // set afterwards.
    ~Device() {
        if (open) mciSendCommand(id, MCI_CLOSE, 0, nullptr);
    }

    MCIERROR openIt() {
        MCI_OPEN_PARMS p{};
        // With MCI_OPEN_TYPE_ID this field carries the device type's number in place of a string
        // pointer, hence the casts.
        p.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
        MCIERROR e = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &p);
        if (e != 0) return e;
        id = p.wDeviceID;
        // Set before the time format call, so that the destructor closes the device if that call
        // fails. TMSF is the format play and showStatus count on.
        open = true;
        return timeFormat(MCI_FORMAT_TMSF);
    }

    // The disc's own text, "" when it has none.
    std::string text(UINT track, UINT what) {
        char buf[256];
        return cdGetDiscText(id, track, what, buf, sizeof buf) == 0 ? buf : "";
    }

    // The format holds for all later positions on this device, given or reported, so code that
    // switches it must switch it back.
    MCIERROR timeFormat(DWORD format) {
        MCI_SET_PARMS set{};
        set.dwTimeFormat = format;
        return mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, &set);
    }

    // Track 0 means no track: MCI_TRACK is then left out and the question is about the whole disc.
    // `value` is overwritten even on failure, so check the result first.
    MCIERROR status(DWORD item, DWORD& value, DWORD track = 0) {
        MCI_STATUS_PARMS p{};
        p.dwItem = item;
        p.dwTrack = track;
        DWORD flags = MCI_STATUS_ITEM | MCI_WAIT | (track ? MCI_TRACK : 0);
        MCIERROR e = mciSendCommand(id, MCI_STATUS, flags, &p);
        value = p.dwReturn;
        return e;
    }
};

int listTracks(Device& d) {
    DWORD present = 0, count = 0;
    if (MCIERROR e = d.status(MCI_STATUS_MEDIA_PRESENT, present)) return fail(mciErrorText(e));
    if (!present) return fail("no disc in the drive");
    if (MCIERROR e = d.status(MCI_STATUS_NUMBER_OF_TRACKS, count)) return fail(mciErrorText(e));
    // The starts are read in MSF, then the device goes back to TMSF.
    std::vector<DWORD> starts(count + 1);
    if (MCIERROR e = d.timeFormat(MCI_FORMAT_MSF)) return fail(mciErrorText(e));
    // Tracks count from 1, and `starts` has one slot more than there are tracks, so the track
    // number is the index.
    for (DWORD t = 1; t <= count; ++t)
        if (MCIERROR e = d.status(MCI_STATUS_POSITION, starts[t], t)) return fail(mciErrorText(e));
    if (MCIERROR e = d.timeFormat(MCI_FORMAT_TMSF)) return fail(mciErrorText(e));
    for (DWORD t = 1; t <= count; ++t) {
        DWORD length = 0, type = 0;
        if (MCIERROR e = d.status(MCI_STATUS_LENGTH, length, t)) return fail(mciErrorText(e));
        // Only a clear answer makes a track data. If the type cannot be read it is listed as
        // audio, and the listing goes on.
        bool audio = d.status(MCI_CDA_STATUS_TYPE_TRACK, type, t) != 0 || type != MCI_CDA_TRACK_OTHER;
        std::string line = trackLine(static_cast<int>(t), length, audio, discStart(starts[t]),
                                     d.text(t, CDTEXT_TITLE), d.text(t, CDTEXT_PERFORMER));
        std::printf("%s\n", line.c_str());
    }
    // Track 0 asks for the texts of the disc itself. Either one is enough for the line.
    std::string title = d.text(0, CDTEXT_TITLE), performer = d.text(0, CDTEXT_PERFORMER);
    if (!title.empty() || !performer.empty()) std::printf("%s\n", discLine(title, performer).c_str());
    return 0;
}

// Expects 1 <= first <= last, which parseArguments has made sure of; how many tracks there really
// are is known only from the disc.
int play(Device& d, int first, int last) {
    DWORD count = 0;
    if (MCIERROR e = d.status(MCI_STATUS_NUMBER_OF_TRACKS, count)) return fail(mciErrorText(e));
    if (static_cast<DWORD>(last) > count)
        return fail("the disc has " + std::to_string(count) + " tracks");
    DWORD type = 0;
    // Looks at the first track alone, so a range such as 1-3 may run across a data track. A failed
    // query does not stop the attempt to play.
    if (d.status(MCI_CDA_STATUS_TYPE_TRACK, type, first) == 0 && type == MCI_CDA_TRACK_OTHER)
        return fail("track " + std::to_string(first) + " is a data track, which is not played");
    // To the start of the track after the range, or to the disc's end after the last.
    MCI_PLAY_PARMS p{};
    p.dwFrom = MCI_MAKE_TMSF(first, 0, 0, 0);
    DWORD flags = MCI_FROM;
    // On a disc of 9 tracks, "play 2-5" runs from the start of 2 to the start of 6. "play 2-9" has
    // no track 10 to name, so MCI_TO is left out.
    if (static_cast<DWORD>(last) < count) {
        p.dwTo = MCI_MAKE_TMSF(last + 1, 0, 0, 0);
        flags |= MCI_TO;
    }
    // Without MCI_WAIT the call returns while the disc plays on.
    if (MCIERROR e = mciSendCommand(d.id, MCI_PLAY, flags, &p)) return fail(mciErrorText(e));
    if (first == last) std::printf("playing track %d\n", first);
    else std::printf("playing tracks %d-%d\n", first, last);
    return 0;
}

// Whether the disc is paused (a service that does not know the question says no).
bool isPaused(Device& d) {
    DWORD paused = 0;
    return d.status(MCI_CDA_STATUS_PAUSED, paused) == 0 && paused != 0;
}

int showStatus(Device& d) {
    DWORD mode = 0, present = 0, position = 0;
    if (MCIERROR e = d.status(MCI_STATUS_MODE, mode)) return fail(mciErrorText(e));
    // A paused disc reads stopped, as the player expects; the device tells it apart.
    bool paused = mode == MCI_MODE_STOP && isPaused(d);
    std::printf("mode: %s\n", paused ? "paused" : modeName(mode).c_str());
    if (d.status(MCI_STATUS_MEDIA_PRESENT, present) == 0 && !present) {
        std::printf("no disc\n");
        return 0;
    }
    if (MCIERROR e = d.status(MCI_STATUS_POSITION, position)) return fail(mciErrorText(e));
    std::printf("position: track %u, %u:%02u.%02u\n", MCI_TMSF_TRACK(position),
                MCI_TMSF_MINUTE(position), MCI_TMSF_SECOND(position), MCI_TMSF_FRAME(position));
    // An older service does not know the item: it says nothing of it.
    DWORD bad = 0;
    if (d.status(MCI_CDA_STATUS_BAD_SECTORS, bad) == 0 && bad > 0)
        std::printf("unreadable sectors: %u, played as silence\n", unsigned(bad));
    return 0;
}

// The drives are the machine's: no service is asked.
int listDrives() {
    std::vector<korva::mm::DriveInfo> drives = korva::mm::listCdDrives();
    if (drives.empty()) std::printf("no CD drive (with drive auto, the demo disc plays)\n");
    for (const auto& d : drives) std::printf("%s\n", driveLine(d.path, d.vendor, d.model).c_str());
    return 0;
}

// Plays on from the paused place (a play with neither from nor to) to the end of the disc.
int resume(Device& d) {
    if (!isPaused(d)) return fail("the disc is not paused");
    MCI_PLAY_PARMS p{};
    if (MCIERROR e = mciSendCommand(d.id, MCI_PLAY, 0, &p)) return fail(mciErrorText(e));
    DWORD position = 0;
    if (d.status(MCI_STATUS_POSITION, position) == 0)
        std::printf("playing on from track %u, %u:%02u\n", MCI_TMSF_TRACK(position), MCI_TMSF_MINUTE(position),
                    MCI_TMSF_SECOND(position));
    return 0;
}

// For commands whose flags say everything, so no parameter block is passed.
int simple(Device& d, UINT message, DWORD flags) {
    if (MCIERROR e = mciSendCommand(d.id, message, flags, nullptr)) return fail(mciErrorText(e));
    return 0;
}

// Goes through the auxiliary audio devices and uses the first one whose name contains "CD" or
// "cd". Devices whose capabilities cannot be read are passed over.
int volume(const Invocation& inv) {
    UINT n = auxGetNumDevs();
    for (UINT i = 0; i < n; ++i) {
        AUXCAPS caps{};
        if (auxGetDevCaps(i, &caps, sizeof caps) != 0) continue;
        if (!std::strstr(caps.szPname, "CD") && !std::strstr(caps.szPname, "cd")) continue;
        if (inv.setVolume) {
            // The left channel is the low word and the right one the high word: 1000 and 65535
            // make 0xFFFF03E8.
            UINT e = auxSetVolume(i, MAKELONG(inv.left, inv.right));
            if (e != 0) return fail("cannot set the volume (error " + std::to_string(e) + ")");
        }
        // Read back after setting too, so the line shows what the device holds, not what was asked
        // for.
        DWORD v = 0;
        UINT e = auxGetVolume(i, &v);
        if (e != 0) return fail("cannot read the volume (error " + std::to_string(e) + ")");
        std::printf("volume: left %u, right %u\n", LOWORD(v), HIWORD(v));
        return 0;
    }
    return fail("no CD volume device");
}

}  // namespace

int main(int argc, char** argv) {
    Invocation inv;
    std::string error;
    if (!parseArguments(std::vector<std::string>(argv + 1, argv + argc), inv, error)) {
        std::fprintf(stderr, "korva-cd: %s\n\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (inv.action == Action::Help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (inv.action == Action::Drives) return listDrives();
    std::string drive;
    if (inv.driveGiven) {
        DriveCheck check = driveValue(inv.drive, drive, error);
        if (check == DriveCheck::Absent) return fail(error);
        if (check == DriveCheck::Refused) {
            std::fprintf(stderr, "korva-cd: %s\n\n%s", error.c_str(), kUsage);
            return 2;
        }
    }
    // A drive given here is the user's, so relative image paths are taken from the current
    // directory; without one the service keeps its drive.
    char cwd[PATH_MAX];
    korva::cdd::setClientDrive(drive,
                               ::getcwd(cwd, sizeof cwd) ? cwd : ".");
    korva::cdd::useServiceBackend();

    Device d;
    if (MCIERROR e = d.openIt()) {
        // The client has said why on stderr already when the service told it.
        if (korva::cdd::lastOpenMessage().empty()) return fail(mciErrorText(e));
        return 1;
    }
    switch (inv.action) {
    case Action::Tracks: return listTracks(d);
    case Action::Play: return play(d, inv.firstTrack, inv.lastTrack);
    case Action::Status: return showStatus(d);
    case Action::Pause: return simple(d, MCI_PAUSE, 0);
    case Action::Resume: return resume(d);
    case Action::Stop: return simple(d, MCI_STOP, 0);
    case Action::Eject: return simple(d, MCI_SET, MCI_SET_DOOR_OPEN);
    case Action::CloseTray: return simple(d, MCI_SET, MCI_SET_DOOR_CLOSED);
    case Action::Volume: return volume(inv);
    case Action::Help:
    case Action::Drives: break;
    }
    return 0;
}
