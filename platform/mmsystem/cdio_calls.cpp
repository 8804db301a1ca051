/*
 * Fills tables of libcdio calls, one for a real drive and one for a disc image, so that code using
 * a table treats both alike. Each starts from the shared calls for tracks, sessions and reading,
 * then adds its own status, open, speed and tray calls. For an NRG image, two of the shared calls
 * are replaced afterwards, so commonCalls has to come first.
 */
#include "platform/mmsystem/cdio_calls.h"

#include <cdio/paranoia/cdda.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/mmsystem/nrg_layout.h"

namespace korva::mm {
namespace {

// Paranoia's callback has no argument of the caller's: what it reports for the sector being
// read is kept for this thread.
thread_local bool damagedRead = false;

// Only raises the flag, for these four events; other events of the callback leave it alone.
// Clearing it is up to paranoiaRead.
void paranoiaCallback(long, paranoia_cb_mode_t mode) {
    if (mode == PARANOIA_CB_READERR || mode == PARANOIA_CB_SKIP || mode == PARANOIA_CB_DRIFT ||
        mode == PARANOIA_CB_CACHEERR)
        damagedRead = true;
}

// Paranoia tries a sector it cannot read this many times before it gives it up.
constexpr int kRetries = 20;

// The sector number is not used: paranoia keeps its own read position and moves on with each call.
// The flag is cleared before the read and fetched after it on the same thread, so reads on other
// threads do not mix in.
int16_t* paranoiaRead(cdrom_paranoia_t* p, lsn_t, bool* damaged) {
    damagedRead = false;
    int16_t* sector = cdio_paranoia_read_limited(p, paranoiaCallback, kRetries);
    *damaged = damagedRead;
    return sector;
}

void commonCalls(CdioCalls* c) {
    c->discMode = [](CdIo_t* cdio) { return cdio_get_discmode(cdio); };
    c->trackCount = [](CdIo_t* cdio) { return cdio_get_num_tracks(cdio); };
    c->trackAudio = [](CdIo_t* cdio, track_t t) { return cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO; };
    c->lastSession = [](CdIo_t* cdio, lsn_t* start) {
        return cdio_get_last_session(cdio, start) == DRIVER_OP_SUCCESS && *start >= 0;
    };
    c->paranoiaRead = paranoiaRead;
    c->readSectors = [](CdIo_t* cdio, void* out, lsn_t lsn, uint32_t count) {
        return cdio_read_audio_sectors(cdio, out, lsn, count);
    };
}

// libcdio's NRG driver gives every track of an image the format of one, and tells of no
// sessions: both come from the image's chunks.
void nrgCalls(CdioCalls* c) {
    // The chunks are read anew at each call. Without a source name the layout is empty, so the
    // track format falls back to libcdio and no session is reported.
    auto layout = [](CdIo_t* cdio) {
        const char* source = cdio_get_arg(cdio, "source");
        return source ? readNrgLayout(source) : NrgLayout{};
    };
    c->trackAudio = [layout](CdIo_t* cdio, track_t t) {
        NrgLayout l = layout(cdio);
        auto it = l.data.find(t);
        // The map holds true for a data track, hence the negation.
        return it != l.data.end() ? !it->second : cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO;
    };
    c->lastSession = [layout](CdIo_t* cdio, lsn_t* start) {
        NrgLayout l = layout(cdio);
        if (l.sessionTracks.empty()) return false;
        int before = 0;
        // Adds up the tracks of all sessions but the last. With sessions of 10 and 2 tracks and a
        // first track of 1, the sum is 10 and the last session starts at track 11. A single
        // session gives 0 and starts at sector 0.
        for (size_t s = 0; s + 1 < l.sessionTracks.size(); ++s) before += l.sessionTracks[s];
        if (before == 0) {
            *start = 0;
            return true;
        }
        *start = cdio_get_track_lsn(cdio, track_t(cdio_get_first_track_num(cdio) + before));
        return *start != CDIO_INVALID_LSN && *start > 0;
    };
}

}  // namespace

// Built once and shared by all callers, so it is handed out as const; imageCalls makes a new table
// each time.
std::shared_ptr<const CdioCalls> deviceCalls() {
    static const std::shared_ptr<const CdioCalls> calls = [] {
        auto c = std::make_shared<CdioCalls>();
        commonCalls(c.get());
        c->status = [](const std::string& path, bool* changed) {
            *changed = false;
            // O_NONBLOCK lets the device be opened with no disc in it, so that its status can be
            // asked at all.
            int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) return -1;
            int status = ::ioctl(fd, CDROM_DRIVE_STATUS, INT_MAX);
            // The second ioctl and the close may overwrite errno, so the value left by the status
            // query is put back for the caller.
            int saved = errno;
            *changed = status >= 0 && ::ioctl(fd, CDROM_MEDIA_CHANGED, INT_MAX) > 0;
            ::close(fd);
            errno = saved;
            return status;
        };
        c->open = [](const std::string& path) { return cdio_open(path.c_str(), DRIVER_DEVICE); };
        c->setSpeed = [](CdIo_t* cdio, int speed) { return cdio_set_speed(cdio, speed) == DRIVER_OP_SUCCESS; };
        c->eject = [](const std::string& path) { return cdio_eject_media_drive(path.c_str()) == DRIVER_OP_SUCCESS; };
        c->closeTray = [](const std::string& path) { return cdio_close_tray(path.c_str(), nullptr) == DRIVER_OP_SUCCESS; };
        return c;
    }();
    return calls;
}

std::shared_ptr<CdioCalls> imageCalls(driver_id_t driver) {
    auto c = std::make_shared<CdioCalls>();
    commonCalls(c.get());
    c->status = [](const std::string& path, bool* changed) {
        *changed = false;
        // A readable image file counts as a disc in the drive; if it is removed, the status turns
        // to no disc.
        return ::access(path.c_str(), R_OK) == 0 ? CDS_DISC_OK : CDS_NO_DISC;
    };
    c->open = [driver](const std::string& path) { return cdio_open(path.c_str(), driver); };
    // An image has no speed or tray to control, so these calls do nothing and report success.
    c->setSpeed = [](CdIo_t*, int) { return true; };
    c->eject = [](const std::string&) { return true; };
    c->closeTray = [](const std::string&) { return true; };
    if (driver == DRIVER_NRG) nrgCalls(c.get());
    c->settleMs = 0;
    c->pollMs = 0;
    return c;
}

}  // namespace korva::mm
