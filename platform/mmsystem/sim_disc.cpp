/*
 * Simulates a CD drive in memory: a table of callbacks answers media, table of contents, audio and
 * tray requests from one SimDisc per drive. The functions that insert or remove a disc or move the
 * tray change that same state through the drive's locked call, so later callbacks answer from it.
 * Audio is computed from the sample index, so a reader can check what it got against simSample.
 */
#include "platform/mmsystem/sim_disc.h"

namespace korva::mm {
namespace {

struct SimDisc {
    std::vector<uint32_t> lengths;
    bool inserted = false;
    bool trayOpen = false;
};

Media simMedia(void* self) {
    auto* s = static_cast<SimDisc*>(self);
    // The open tray hides the disc without forgetting it: closing the tray makes the same disc
    // present again.
    if (s->trayOpen) return Media::TrayOpen;
    return s->inserted ? Media::Present : Media::NoDisc;
}

Status simReadToc(void* self, Toc* toc) {
    auto* s = static_cast<SimDisc*>(self);
    if (!s->inserted || s->lengths.empty()) return kernel::failure(ENOMEDIUM, "the simulated drive holds no disc");
    *toc = Toc{};
    // Tracks lie back to back from sector 0: lengths 600, 300, 450 give starts 0, 600, 900 and a
    // lead-out of 1350.
    uint32_t at = 0;
    for (uint32_t len : s->lengths) {
        toc->tracks.push_back(TocTrack{.start = at});
        at += len;
    }
    toc->leadout = at;
    if (!toc->valid()) return kernel::failure(EINVAL, "the simulated disc's tracks do not make a disc");
    return {};
}

Status simReadAudio(void* self, uint32_t lba, uint32_t count, int16_t* out) {
    auto* s = static_cast<SimDisc*>(self);
    if (!s->inserted) return kernel::failure(ENOMEDIUM, "the simulated drive holds no disc");
    // Widened before multiplying, so a large sector number cannot wrap in 32 bits.
    uint64_t index = uint64_t(lba) * kSamplesPerFrame;
    for (uint64_t i = 0; i < uint64_t(count) * kSamplesPerFrame; ++i) {
        int16_t v = simSample(index + i);
        out[2 * i] = v;
        // The right channel mirrors the left, so swapped channels show; samples stay within -2000
        // to 1999, so negating cannot overflow.
        out[2 * i + 1] = static_cast<int16_t>(-v);
    }
    return {};
}

Status simEject(void* self) {
    static_cast<SimDisc*>(self)->trayOpen = true;
    return {};
}

Status simCloseTray(void* self) {
    static_cast<SimDisc*>(self)->trayOpen = false;
    return {};
}

void simDestroy(void* self) { delete static_cast<SimDisc*>(self); }

const DriveClass simDriveClass = {
    .name = "simulated drive",
    .virtualTray = false,
    .media = simMedia,
    .readToc = simReadToc,
    .readAudio = simReadAudio,
    .eject = simEject,
    .closeTray = simCloseTray,
    .destroy = simDestroy,
};

}  // namespace

std::unique_ptr<Drive> openSimDrive() { return std::make_unique<Drive>(simDriveClass, new SimDisc); }

// Compares the table's address, not its name; the casts to SimDisc in the functions below rely on
// this check.
bool isSimDrive(const Drive& drive) { return &drive.cls() == &simDriveClass; }

// Lengths are not checked here: an unusable list still returns true and fails when the contents
// are read.
bool simInsertDisc(Drive& drive, const std::vector<uint32_t>& trackFrames) {
    if (!isSimDrive(drive)) return false;
    return drive.locked([&](void* self) {
        auto* s = static_cast<SimDisc*>(self);
        s->lengths = trackFrames;
        s->inserted = true;
        s->trayOpen = false;
        return true;
    });
}

bool simRemoveDisc(Drive& drive) {
    if (!isSimDrive(drive)) return false;
    return drive.locked([](void* self) {
        auto* s = static_cast<SimDisc*>(self);
        s->inserted = false;
        s->lengths.clear();
        return true;
    });
}

bool simSetTray(Drive& drive, bool open) {
    if (!isSimDrive(drive)) return false;
    return drive.locked([open](void* self) {
        static_cast<SimDisc*>(self)->trayOpen = open;
        return true;
    });
}

int16_t simSample(uint64_t index) {
    // A slow sawtooth of small amplitude: distinct from one sample to the next, so a gap,
    // a repeat or a wrong volume shows.
    return static_cast<int16_t>(static_cast<int64_t>(index % 4000) - 2000);
}

}  // namespace korva::mm
