#include "platform/mmsystem/cdio_drive.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/cdrom.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/mmsystem/cdio_calls.h"
#include "platform/mmsystem/image_file.h"
#include "platform/mmsystem/image_layout.h"

namespace korva::mm {
namespace {

// libcdio's default log handler ends the process on some errors: keep its messages to
// ourselves, once, before any other call.
void quietLog(cdio_log_level_t level, const char* message) {
    // Errors are printed only when the variable is set; other levels are dropped.
    if (level >= CDIO_LOG_ERROR && std::getenv("KORVA_CDIO_LOG")) std::fprintf(stderr, "libcdio: %s\n", message);
}
void installLogHandler() {
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(quietLog); });
}

// Owning wrappers of libcdio's handles.
class Cdio {
public:
    Cdio() = default;
    explicit Cdio(CdIo_t* p) : p_(p) {}
    ~Cdio() { reset(); }
    Cdio(Cdio&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Cdio& operator=(Cdio&& o) noexcept {
        // Swapping hands the old handle to the source, so assigning from a temporary frees it when
        // that temporary ends.
        std::swap(p_, o.p_);
        return *this;
    }
    void reset() {
        if (p_) cdio_destroy(p_);
        p_ = nullptr;
    }
    CdIo_t* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    CdIo_t* p_ = nullptr;
};

class Paranoia {
public:
    Paranoia() = default;
    // Starts error-corrected extraction on an open drive; empty when it cannot.
    explicit Paranoia(CdIo_t* cdio) {
        drive_ = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
        if (!drive_) return;
        // After a failure here get() returns null, which realRead() takes as the sign to read
        // sectors without correction.
        if (cdio_cddap_open(drive_) != 0) {
            reset();
            return;
        }
        p_ = cdio_paranoia_init(drive_);
        // The full mode includes the never-skip bit, and the exclusive-or removes it, so a damaged
        // spot can be given up instead of being retried without end.
        if (p_) cdio_paranoia_modeset(p_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    }
    ~Paranoia() { reset(); }
    Paranoia(Paranoia&& o) noexcept : drive_(std::exchange(o.drive_, nullptr)), p_(std::exchange(o.p_, nullptr)) {}
    Paranoia& operator=(Paranoia&& o) noexcept {
        std::swap(drive_, o.drive_);
        std::swap(p_, o.p_);
        return *this;
    }
    void reset() {
        if (p_) cdio_paranoia_free(p_);
        // This variant leaves the CdIo_t open, because that handle belongs to the Cdio object.
        if (drive_) cdio_cddap_close_no_free_cdio(drive_);
        p_ = nullptr;
        drive_ = nullptr;
    }
    cdrom_paranoia_t* get() const { return p_; }

private:
    cdrom_drive_t* drive_ = nullptr;
    cdrom_paranoia_t* p_ = nullptr;
};

// A string libcdio allocated, freed.
std::string owned(char* s) {
    if (!s) return "";
    std::string v = s;
    std::free(s);
    return v;
}

std::string text(cdtext_t* cdt, cdtext_field_t field, track_t track) {
    if (!cdt) return "";
    const char* s = cdtext_get_const(cdt, field, track);
    return s ? discText(s) : "";
}

// An enhanced CD: its audio in the first session, then a second session that starts with a
// data track. The drive's table runs the last audio track on to the data track's start,
// over the gap between the sessions that no drive reads; it ends where its session does.
// Where the drive does not tell of a second session, nothing is cut: a disc of one session
// with a data track last has audio up to that track.
void endFirstSession(const CdioCalls& calls, CdIo_t* cdio, Toc* toc) {
    lsn_t last = 0;
    if (!calls.lastSession || !calls.lastSession(cdio, &last) || last <= 0) return;
    for (int t = 2; t <= toc->count(); ++t)
        if (toc->start(t) == uint32_t(last) && !toc->tracks[t - 1].audio) toc->endSessionBefore(t);
}

// The table of contents of an open disc or image; false when there is no audio CD.
bool readCdioToc(const CdioCalls& calls, CdIo_t* cdio, Toc* toc) {
    discmode_t mode = calls.discMode(cdio);
    if (mode == CDIO_DISC_MODE_ERROR || mode == CDIO_DISC_MODE_NO_INFO || !cdio_is_discmode_cdrom(mode)) return false;
    track_t first = cdio_get_first_track_num(cdio);
    track_t count = calls.trackCount(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 || count > 99) return false;
    *toc = Toc{};
    cdtext_t* cdt = cdio_get_cdtext(cdio);
    toc->title = text(cdt, CDTEXT_FIELD_TITLE, 0);
    toc->performer = text(cdt, CDTEXT_FIELD_PERFORMER, 0);
    toc->catalog = owned(cdio_get_mcn(cdio));
    for (track_t t = first; t < first + count; ++t) {
        lsn_t lsn = cdio_get_track_lsn(cdio, t);
        if (lsn == CDIO_INVALID_LSN || lsn < 0) return false;
        bool audio = calls.trackAudio(cdio, t);
        toc->tracks.push_back(TocTrack{.start = uint32_t(lsn),
                                       .audio = audio,
                                       .title = text(cdt, CDTEXT_FIELD_TITLE, t),
                                       .performer = text(cdt, CDTEXT_FIELD_PERFORMER, t),
                                       .isrc = audio ? owned(cdio_get_track_isrc(cdio, t)) : ""});
    }
    lsn_t leadout = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (leadout == CDIO_INVALID_LSN || leadout < 0) return false;
    toc->leadout = uint32_t(leadout);
    endFirstSession(calls, cdio, toc);
    // A disc without one audio track (a data CD) is no audio CD.
    bool anyAudio = false;
    for (const TocTrack& t : toc->tracks) anyAudio = anyAudio || t.audio;
    return anyAudio && toc->valid();
}

// Raw CD audio is little-endian.
void fromLittleEndian(int16_t* samples, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        auto* b = reinterpret_cast<uint8_t*>(samples + i);
        // Building the value from its bytes works on either byte order: 0x34 followed by 0x12
        // gives 0x1234. On a little-endian machine the sample is unchanged.
        samples[i] = int16_t(uint16_t(b[0] | b[1] << 8));
    }
}

bool readSectors(const CdioCalls& calls, CdIo_t* cdio, uint32_t lba, uint32_t count, int16_t* out) {
    if (calls.readSectors(cdio, out, lsn_t(lba), count) != DRIVER_OP_SUCCESS) return false;
    fromLittleEndian(out, size_t(count) * kSamplesPerFrame * 2);
    return true;
}

// --- Images --------------------------------------------------------------------------------

struct CdioImageDrive {
    std::shared_ptr<const CdioCalls> calls;
    Cdio cdio;
    Toc toc;              // fixed once opened: asked without a lock
    std::mutex readLock;  // libcdio's reads, one at a time
};

Media imageMedia(void*) { return Media::Present; }
// Which sectors a failed read asked for, in front of why.
Status unread(uint32_t lba, uint32_t count, int code, const std::string& why) {
    std::string which = count == 1 ? "sector " + std::to_string(lba)
                                   : "sectors " + std::to_string(lba) + "-" + std::to_string(lba + count - 1);
    return kernel::failure(code, which + ": " + why);
}

Status imageToc(void* self, Toc* toc) {
    *toc = static_cast<CdioImageDrive*>(self)->toc;
    return {};
}
Status imageRead(void* self, uint32_t lba, uint32_t count, int16_t* out) {
    auto* d = static_cast<CdioImageDrive*>(self);
    std::lock_guard g(d->readLock);
    if (!readSectors(*d->calls, d->cdio.get(), lba, count, out)) return unread(lba, count, EIO, "the image cannot be read there");
    return {};
}
Status imageTray(void*) { return {}; }
void imageDestroy(void* self) { delete static_cast<CdioImageDrive*>(self); }

const DriveClass cdioImageClass = {
    .name = "disc image",
    .virtualTray = true,
    .ownLocking = true,  // a read that blocks holds up no question of the disc's
    .media = imageMedia,
    .readToc = imageToc,
    .readAudio = imageRead,
    .eject = imageTray,
    .closeTray = imageTray,
    .destroy = imageDestroy,
};

// --- Real drives ---------------------------------------------------------------------------

struct RealDrive {
    std::string path;
    std::shared_ptr<const CdioCalls> calls;
    int speed = 0;      // read speed set on each disc; 0 leaves the drive's own
    Cdio cdio;          // reopened after each change of disc: a held handle keeps its TOC
    Paranoia paranoia;  // follows cdio
    uint32_t nextLsn = UINT32_MAX;  // where paranoia reads next
    Media media = Media::NoDisc;
    std::chrono::steady_clock::time_point lastPoll{};
    std::chrono::steady_clock::time_point okSince{};
    bool ok = false;
    bool polled = false;
    std::atomic<uint32_t> badSectors{0};  // of this disc, played as silence; read unlocked
};

void forgetDisc(RealDrive* d) {
    d->cdio.reset();
    d->paranoia.reset();
    d->badSectors = 0;
}

// The drive's state from the kernel. A disc is reported only after it has settled, and the
// drive is asked at most once in its poll time.
Media realMedia(void* self) {
    auto* d = static_cast<RealDrive*>(self);
    const CdioCalls& calls = *d->calls;
    auto now = std::chrono::steady_clock::now();
    if (d->polled && now - d->lastPoll < std::chrono::milliseconds(calls.pollMs)) return d->media;
    d->polled = true;
    d->lastPoll = now;
    bool changed = false;
    int status = calls.status(d->path, &changed);
    if (status == CDS_DISC_OK) {
        if (!d->ok || changed) {
            d->ok = true;
            d->okSince = now;
            forgetDisc(d);
        }
        d->media = now - d->okSince >= std::chrono::milliseconds(calls.settleMs) ? Media::Present : Media::NoDisc;
    } else {
        d->ok = false;
        forgetDisc(d);
        d->media = status == CDS_TRAY_OPEN ? Media::TrayOpen : Media::NoDisc;
    }
    return d->media;
}

bool reopen(RealDrive* d) {
    if (d->cdio) return true;
    d->cdio = Cdio(d->calls->open(d->path));
    if (!d->cdio) return false;
    // Audio needs no more than 1x; a drive left at full speed is loud. A drive that refuses
    // keeps its own speed.
    if (d->speed > 0) d->calls->setSpeed(d->cdio.get(), d->speed);
    d->paranoia = Paranoia(d->cdio.get());
    d->nextLsn = UINT32_MAX;
    return true;
}

Status notOpened(const RealDrive* d) { return kernel::failure(EIO, "\"" + d->path + "\" cannot be opened as a CD drive"); }

Status realToc(void* self, Toc* toc) {
    auto* d = static_cast<RealDrive*>(self);
    if (!reopen(d)) return notOpened(d);
    if (!readCdioToc(*d->calls, d->cdio.get(), toc))
        return kernel::failure(EIO, "the disc in \"" + d->path + "\" has no table of contents of an audio CD");
    return {};
}

// A disc still in the drive (the drive is asked now, not from the last poll).
bool discStillIn(RealDrive* d) {
    bool changed = false;
    int status = d->calls->status(d->path, &changed);
    if (status == CDS_DISC_OK && !changed) return true;
    // The kernel's change flag is spent on this call: the next poll must take the disc for
    // a new one itself.
    d->ok = false;
    d->polled = false;
    return false;
}

// A sector that could not be read is played as silence and counted; the first of a disc is
// reported.
void badSector(RealDrive* d, uint32_t lba, int16_t* sector) {
    std::memset(sector, 0, kBytesPerFrame);
    if (d->badSectors++ == 0)
        std::fprintf(stderr, "korva: %s: sector %u of the disc cannot be read; unreadable sectors play as silence\n",
                     d->path.c_str(), lba);
}

Status realRead(void* self, uint32_t lba, uint32_t count, int16_t* out) {
    auto* d = static_cast<RealDrive*>(self);
    if (!reopen(d)) return notOpened(d);
    const CdioCalls& calls = *d->calls;
    cdrom_paranoia_t* p = d->paranoia.get();
    if (!p) {
        if (readSectors(calls, d->cdio.get(), lba, count, out)) return {};
        // One sector at a time: those that still fail are silence, while the disc is in.
        for (uint32_t i = 0; i < count; ++i) {
            int16_t* sector = out + size_t(i) * kSamplesPerFrame * 2;
            if (readSectors(calls, d->cdio.get(), lba + i, 1, sector)) continue;
            if (!discStillIn(d)) return unread(lba + i, 1, ENOMEDIUM, "the disc has gone from \"" + d->path + "\"");
            badSector(d, lba + i, sector);
        }
        return {};
    }
    if (lba != d->nextLsn) cdio_paranoia_seek(p, int32_t(lba), SEEK_SET);
    for (uint32_t i = 0; i < count; ++i) {
        int16_t* into = out + size_t(i) * kSamplesPerFrame * 2;
        bool damaged = false;
        int16_t* sector = calls.paranoiaRead(p, lsn_t(lba + i), &damaged);
        if (!sector || damaged) {
            // Paranoia has tried it as often as it will: past it, unless the disc has gone.
            if (!discStillIn(d)) {
                d->nextLsn = UINT32_MAX;
                return unread(lba + i, 1, ENOMEDIUM, "the disc has gone from \"" + d->path + "\"");
            }
            badSector(d, lba + i, into);
            if (!sector) cdio_paranoia_seek(p, int32_t(lba + i + 1), SEEK_SET);
            continue;
        }
        // Paranoia gives the samples in the machine's own order.
        std::memcpy(into, sector, kBytesPerFrame);
    }
    d->nextLsn = lba + count;
    return {};
}

uint32_t realBadSectors(void* self) { return static_cast<RealDrive*>(self)->badSectors; }

Status realEject(void* self) {
    auto* d = static_cast<RealDrive*>(self);
    forgetDisc(d);
    d->polled = false;
    if (!d->calls->eject(d->path)) return kernel::failure(EIO, "the CD drive \"" + d->path + "\" did not open its tray");
    return {};
}

Status realClose(void* self) {
    auto* d = static_cast<RealDrive*>(self);
    d->polled = false;
    if (!d->calls->closeTray(d->path)) return kernel::failure(EIO, "the CD drive \"" + d->path + "\" did not close its tray");
    return {};
}

void realDestroy(void* self) { delete static_cast<RealDrive*>(self); }

const DriveClass realDriveClass = {
    .name = "CD drive",
    .virtualTray = false,
    .media = realMedia,
    .readToc = realToc,
    .readAudio = realRead,
    .eject = realEject,
    .closeTray = realClose,
    .destroy = realDestroy,
    .badSectors = realBadSectors,
};

// Why a device cannot be asked, in one line; a device the user may not open names the group
// whose members may.
std::string deviceError(const std::string& path, int error) {
    if (error == EACCES || error == EPERM) {
        struct stat st {};
        std::string group = "cdrom";
        if (::stat(path.c_str(), &st) == 0)
            if (const struct group* g = ::getgrgid(st.st_gid)) group = g->gr_name;
        return "\"" + path + "\": this user may not open the CD drive; add the user to the group \"" + group +
               "\" (then log in again)";
    }
    return "\"" + path + "\": " + std::strerror(error);
}

}  // namespace

DriveOpen openCdioImage(const std::string& path, std::shared_ptr<const CdioCalls> calls, const std::string& kind) {
    installLogHandler();
    // libcdio would wait for ever on a FIFO or a device: only a regular file goes to it.
    if (RegularFile file = openRegularFile(path); !file.fd.ok()) return {.status = file.status};
    auto d = std::make_unique<CdioImageDrive>();
    d->calls = std::move(calls);
    d->cdio = Cdio(d->calls->open(path));
    if (!d->cdio) return {.status = kernel::failure(EINVAL, "\"" + path + "\" cannot be read as " + kind)};
    if (!readCdioToc(*d->calls, d->cdio.get(), &d->toc))
        return {.status = kernel::failure(EINVAL, "\"" + path + "\" holds no CD tracks")};
    return {.drive = std::make_unique<Drive>(cdioImageClass, d.release())};
}

DriveOpen openNrgImage(const std::string& path) {
    return openCdioImage(path, imageCalls(DRIVER_NRG), "an NRG image");
}

DriveOpen openCdioDrive(const std::string& path, std::shared_ptr<const CdioCalls> calls, int speed) {
    installLogHandler();
    bool changed = false;
    errno = 0;
    int status = calls->status(path, &changed);
    if (status < 0) {
        int error = errno;
        // A device that takes no drive's request is no CD drive; any other failure says why.
        if (error == ENOTTY || error == EINVAL || error == 0)
            return {.status = kernel::failure(ENOTTY, "\"" + path + "\" is not a CD drive")};
        return {.status = kernel::failure(error, deviceError(path, error))};
    }
    auto d = std::make_unique<RealDrive>();
    d->path = path;
    d->calls = std::move(calls);
    d->speed = speed;
    return {.drive = std::make_unique<Drive>(realDriveClass, d.release())};
}

DriveOpen openCdioDevice(const std::string& path, int speed) { return openCdioDrive(path, deviceCalls(), speed); }

std::string defaultCdDevice() {
    installLogHandler();
    char* device = cdio_get_default_device(nullptr);
    if (!device) return "";
    std::string path = device;
    std::free(device);
    bool changed = false;
    errno = 0;
    // A drive this user may not open is still the drive: opening it says why it cannot play.
    if (deviceCalls()->status(path, &changed) < 0 && errno != EACCES && errno != EPERM) return "";
    return path;
}

}  // namespace korva::mm
