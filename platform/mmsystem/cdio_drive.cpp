#include "platform/mmsystem/cdio_drive.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/mmsystem/image_file.h"

namespace korva::mm {
namespace {

// libcdio's default log handler ends the process on some errors: keep its messages to
// ourselves, once, before any other call.
void quietLog(cdio_log_level_t level, const char* message) {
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
        if (cdio_cddap_open(drive_) != 0) {
            reset();
            return;
        }
        p_ = cdio_paranoia_init(drive_);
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
        if (drive_) cdio_cddap_close_no_free_cdio(drive_);
        p_ = nullptr;
        drive_ = nullptr;
    }
    cdrom_paranoia_t* get() const { return p_; }

private:
    cdrom_drive_t* drive_ = nullptr;
    cdrom_paranoia_t* p_ = nullptr;
};

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string text(cdtext_t* cdt, cdtext_field_t field, track_t track) {
    if (!cdt) return "";
    const char* s = cdtext_get_const(cdt, field, track);
    return s ? std::string(s).substr(0, 160) : "";
}

// The table of contents of an open disc or image; false when there is no audio CD.
bool readCdioToc(CdIo_t* cdio, Toc* toc) {
    discmode_t mode = cdio_get_discmode(cdio);
    if (mode == CDIO_DISC_MODE_ERROR || mode == CDIO_DISC_MODE_NO_INFO || !cdio_is_discmode_cdrom(mode)) return false;
    track_t first = cdio_get_first_track_num(cdio);
    track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 || count > 99) return false;
    *toc = Toc{};
    cdtext_t* cdt = cdio_get_cdtext(cdio);
    toc->title = text(cdt, CDTEXT_FIELD_TITLE, 0);
    toc->performer = text(cdt, CDTEXT_FIELD_PERFORMER, 0);
    for (track_t t = first; t < first + count; ++t) {
        lsn_t lsn = cdio_get_track_lsn(cdio, t);
        if (lsn == CDIO_INVALID_LSN || lsn < 0) return false;
        toc->tracks.push_back(TocTrack{.start = uint32_t(lsn),
                                       .audio = cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO,
                                       .title = text(cdt, CDTEXT_FIELD_TITLE, t),
                                       .performer = text(cdt, CDTEXT_FIELD_PERFORMER, t)});
    }
    lsn_t leadout = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (leadout == CDIO_INVALID_LSN || leadout < 0) return false;
    toc->leadout = uint32_t(leadout);
    return toc->valid();
}

// Raw CD audio is little-endian.
void fromLittleEndian(int16_t* samples, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        auto* b = reinterpret_cast<uint8_t*>(samples + i);
        samples[i] = int16_t(uint16_t(b[0] | b[1] << 8));
    }
}

bool readSectors(CdIo_t* cdio, uint32_t lba, uint32_t count, int16_t* out) {
    if (cdio_read_audio_sectors(cdio, out, lsn_t(lba), count) != DRIVER_OP_SUCCESS) return false;
    fromLittleEndian(out, size_t(count) * kSamplesPerFrame * 2);
    return true;
}

// --- Images --------------------------------------------------------------------------------

struct CdioImageDrive {
    Cdio cdio;
    Toc toc;
};

Media imageMedia(void*) { return Media::Present; }
bool imageToc(void* self, Toc* toc) {
    *toc = static_cast<CdioImageDrive*>(self)->toc;
    return true;
}
bool imageRead(void* self, uint32_t lba, uint32_t count, int16_t* out) {
    return readSectors(static_cast<CdioImageDrive*>(self)->cdio.get(), lba, count, out);
}
bool imageTray(void*) { return true; }
void imageDestroy(void* self) { delete static_cast<CdioImageDrive*>(self); }

const DriveClass cdioImageClass = {
    .name = "disc image",
    .virtualTray = true,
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
    Cdio cdio;          // reopened after each change of disc: a held handle keeps its TOC
    Paranoia paranoia;  // follows cdio
    uint32_t nextLsn = UINT32_MAX;  // where paranoia reads next
    Media media = Media::NoDisc;
    std::chrono::steady_clock::time_point lastPoll{};
    std::chrono::steady_clock::time_point okSince{};
    bool ok = false;
};

// The drive's state from the kernel. A disc is reported only after it has settled for a
// second, and the drive is asked at most five times a second.
Media realMedia(void* self) {
    auto* d = static_cast<RealDrive*>(self);
    auto now = std::chrono::steady_clock::now();
    if (now - d->lastPoll < std::chrono::milliseconds(200)) return d->media;
    d->lastPoll = now;
    Fd fd(::open(d->path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    int status = fd.get() < 0 ? -1 : ::ioctl(fd.get(), CDROM_DRIVE_STATUS, INT_MAX);
    bool changed = fd.get() >= 0 && ::ioctl(fd.get(), CDROM_MEDIA_CHANGED, INT_MAX) > 0;
    if (status == CDS_DISC_OK) {
        if (!d->ok || changed) {
            d->ok = true;
            d->okSince = now;
            d->cdio.reset();
            d->paranoia.reset();
        }
        d->media = now - d->okSince >= std::chrono::seconds(1) ? Media::Present : Media::NoDisc;
    } else {
        d->ok = false;
        d->cdio.reset();
        d->paranoia.reset();
        d->media = status == CDS_TRAY_OPEN ? Media::TrayOpen : Media::NoDisc;
    }
    return d->media;
}

bool reopen(RealDrive* d) {
    if (d->cdio) return true;
    d->cdio = Cdio(cdio_open(d->path.c_str(), DRIVER_DEVICE));
    if (!d->cdio) return false;
    d->paranoia = Paranoia(d->cdio.get());
    d->nextLsn = UINT32_MAX;
    return true;
}

bool realToc(void* self, Toc* toc) {
    auto* d = static_cast<RealDrive*>(self);
    return reopen(d) && readCdioToc(d->cdio.get(), toc);
}

void paranoiaCallback(long, paranoia_cb_mode_t) {}

bool realRead(void* self, uint32_t lba, uint32_t count, int16_t* out) {
    auto* d = static_cast<RealDrive*>(self);
    if (!reopen(d)) return false;
    cdrom_paranoia_t* p = d->paranoia.get();
    if (!p) return readSectors(d->cdio.get(), lba, count, out);
    if (lba != d->nextLsn) cdio_paranoia_seek(p, int32_t(lba), SEEK_SET);
    for (uint32_t i = 0; i < count; ++i) {
        int16_t* sector = cdio_paranoia_read_limited(p, paranoiaCallback, 20);
        if (!sector) {
            d->nextLsn = UINT32_MAX;
            return false;
        }
        // Paranoia gives the samples in the machine's own order.
        std::memcpy(out + size_t(i) * kSamplesPerFrame * 2, sector, kBytesPerFrame);
    }
    d->nextLsn = lba + count;
    return true;
}

bool realEject(void* self) {
    auto* d = static_cast<RealDrive*>(self);
    d->paranoia.reset();
    d->cdio.reset();
    d->lastPoll = {};
    return cdio_eject_media_drive(d->path.c_str()) == DRIVER_OP_SUCCESS;
}

bool realClose(void* self) {
    auto* d = static_cast<RealDrive*>(self);
    d->lastPoll = {};
    return cdio_close_tray(d->path.c_str(), nullptr) == DRIVER_OP_SUCCESS;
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
};

}  // namespace

DriveOpen openNrgImage(const std::string& path) {
    installLogHandler();
    // libcdio would wait for ever on a FIFO or a device: only a regular file goes to it.
    if (RegularFile file = openRegularFile(path); !file.fd.ok()) return {.error = file.error};
    auto d = std::make_unique<CdioImageDrive>();
    d->cdio = Cdio(cdio_open(path.c_str(), DRIVER_NRG));
    if (!d->cdio) return {.error = "\"" + path + "\" cannot be read as an NRG image"};
    if (!readCdioToc(d->cdio.get(), &d->toc)) return {.error = "\"" + path + "\" holds no CD tracks"};
    return {.drive = std::make_unique<Drive>(cdioImageClass, d.release())};
}

DriveOpen openCdioDevice(const std::string& path) {
    installLogHandler();
    Fd probe(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (probe.get() < 0) return {.error = "\"" + path + "\": " + std::strerror(errno)};
    if (::ioctl(probe.get(), CDROM_DRIVE_STATUS, INT_MAX) < 0) return {.error = "\"" + path + "\" is not a CD drive"};
    auto d = std::make_unique<RealDrive>();
    d->path = path;
    return {.drive = std::make_unique<Drive>(realDriveClass, d.release())};
}

std::string defaultCdDevice() {
    installLogHandler();
    char* device = cdio_get_default_device(nullptr);
    if (!device) return "";
    std::string path = device;
    std::free(device);
    Fd probe(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (probe.get() < 0 || ::ioctl(probe.get(), CDROM_DRIVE_STATUS, INT_MAX) < 0) return "";
    return path;
}

}  // namespace korva::mm
