// A drive under the disc engine: a const table of functions for each kind (simulated,
// CUE image, libcdio image or device, demo disc) and one owning handle.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/mmsystem/toc.h"

namespace korva::mm {

enum class Media { TrayOpen, NoDisc, Present };

struct DriveClass {
    const char* name;
    // An image or the demo disc has no tray of its own: the engine keeps one for it.
    bool virtualTray;
    // The class keeps its own calls apart (a drive whose slow calls run on a thread of its
    // own): the handle must not hold one call behind another, or a read that blocks would
    // hold up every question of its state.
    bool ownLocking = false;
    Media (*media)(void* self);
    // The disc's table of contents; false when it cannot be read.
    bool (*readToc)(void* self, Toc* toc);
    // `count` sectors of audio from `lba` into `out` (count * 588 stereo samples, native
    // 16-bit). False on a read error.
    bool (*readAudio)(void* self, uint32_t lba, uint32_t count, int16_t* out);
    bool (*eject)(void* self);
    bool (*closeTray)(void* self);
    void (*destroy)(void* self);
    // Sectors of this disc that could not be read and were played as silence; null for a
    // drive that has none.
    uint32_t (*badSectors)(void* self) = nullptr;
};

// Owns one drive. Calls are serialised (by the class itself where it says so), so the
// engine and its read-ahead thread may share it.
class Drive {
public:
    Drive(const DriveClass& cls, void* self) : cls_(cls), self_(self) {}
    ~Drive() { cls_.destroy(self_); }
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;

    const DriveClass& cls() const { return cls_; }
    // The implementation object, for the drive's own controls (the simulated drive's).
    void* self() const { return self_; }

    Media media() {
        auto g = hold();
        return cls_.media(self_);
    }
    bool readToc(Toc* toc) {
        auto g = hold();
        return cls_.readToc(self_, toc);
    }
    bool readAudio(uint32_t lba, uint32_t count, int16_t* out) {
        auto g = hold();
        return cls_.readAudio(self_, lba, count, out);
    }
    bool eject() {
        auto g = hold();
        return cls_.eject(self_);
    }
    bool closeTray() {
        auto g = hold();
        return cls_.closeTray(self_);
    }
    // Answered without waiting for a read under way: the count is the drive's own.
    uint32_t badSectors() {
        if (!cls_.badSectors) return 0;
        return cls_.badSectors(self_);
    }
    // For the drive's own controls: run `fn` with the drive's calls held off.
    template <class Fn>
    auto locked(Fn fn) {
        std::lock_guard g(lock_);
        return fn(self_);
    }

private:
    std::unique_lock<std::mutex> hold() {
        return cls_.ownLocking ? std::unique_lock<std::mutex>() : std::unique_lock<std::mutex>(lock_);
    }

    const DriveClass& cls_;
    void* self_;
    std::mutex lock_;
};

// A drive, or why there is none.
struct DriveOpen {
    std::unique_ptr<Drive> drive;
    std::string error;
};

}  // namespace korva::mm
