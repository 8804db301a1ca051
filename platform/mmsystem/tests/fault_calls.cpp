/*
 * Lays a table of calls over the BIN/CUE image driver: it copies the driver's own table, then
 * replaces the calls a test wants to steer. Calls not replaced go straight to the driver. The
 * replacements share one Faults object, kept alive by the lambdas, and most read it under its
 * lock. Both kinds of read first pass the gate, where a test can hold them.
 */
#include "platform/mmsystem/tests/fault_calls.h"

#include <cerrno>
#include <chrono>
#include <utility>

namespace korva::mm::testing {

void Gate::shut() {
    std::lock_guard g(lock_);
    open_ = false;
}

void Gate::open() {
    std::lock_guard g(lock_);
    open_ = true;
    changed_.notify_all();
}

void Gate::pass() {
    std::unique_lock g(lock_);
    ++waiting_;
    changed_.notify_all();
    // With the gate open this returns without releasing the lock, so awaitHeld never counts a call
    // that merely passes through.
    changed_.wait(g, [&] { return open_; });
    --waiting_;
}

bool Gate::awaitHeld() {
    std::unique_lock g(lock_);
    return changed_.wait_for(g, std::chrono::seconds(30), [&] { return waiting_ > 0; });
}

std::shared_ptr<CdioCalls> faultyCalls(std::shared_ptr<Faults> f) {
    auto base = imageCalls(DRIVER_BINCUE);
    auto calls = std::make_shared<CdioCalls>(*base);
    calls->status = [f](const std::string&, bool* changed) {
        ++f->statusAsked;
        std::lock_guard g(f->lock);
        *changed = std::exchange(f->changed, false);
        errno = f->error;
        return f->status;
    };
    calls->discMode = [f, base](CdIo_t* cdio) {
        ++f->tocAsked;
        std::lock_guard g(f->lock);
        return f->mode == CDIO_DISC_MODE_CD_DA ? base->discMode(cdio) : f->mode;
    };
    calls->trackCount = [f, base](CdIo_t* cdio) {
        std::lock_guard g(f->lock);
        return f->tocFails ? track_t(CDIO_INVALID_TRACK) : base->trackCount(cdio);
    };
    calls->lastSession = [f](CdIo_t*, lsn_t* start) {
        std::lock_guard g(f->lock);
        if (!f->lastSession) return false;
        *start = *f->lastSession;
        return true;
    };
    calls->paranoiaRead = [f, base](cdrom_paranoia_t* p, lsn_t lsn, bool* damaged) {
        // Waits before taking `f->lock`, so a test can change the faults while the read is held.
        // The status is looked at only afterwards, and a disc removed meanwhile fails this very
        // read.
        f->readGate.pass();
        ++f->reads;
        int16_t* sector = base->paranoiaRead(p, lsn, damaged);
        std::lock_guard g(f->lock);
        f->readAt.insert(lsn);
        if (f->status != CDS_DISC_OK) return static_cast<int16_t*>(nullptr);
        if (f->unreadable.count(lsn)) *damaged = true;
        return sector;
    };
    calls->readSectors = [f, base](CdIo_t* cdio, void* out, lsn_t lsn, uint32_t count) {
        f->readGate.pass();
        ++f->reads;
        return base->readSectors(cdio, out, lsn, count);
    };
    calls->setSpeed = [f](CdIo_t*, int speed) {
        std::lock_guard g(f->lock);
        f->speeds.push_back(speed);
        return true;
    };
    return calls;
}

}  // namespace korva::mm::testing
