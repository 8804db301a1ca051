/*
 * A ring buffer joins one reader thread to whoever takes the samples, with all shared state under
 * lock_ and both sides woken through changed_. start() sets the range and a play number, run()
 * fetches sectors and appends them at the tail, and take() copies from the head. The number ties
 * them together: a take or a finished read that belongs to another play is dropped.
 */
#include "platform/mmsystem/read_ahead.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korva::mm {
namespace {
// Real drives read at most this many sectors with one command.
constexpr uint32_t kChunkFrames = 25;
}  // namespace

// The buffer holds at least one chunk: asked for 10 sectors, it gets 25. The thread starts last,
// once the ring has its size.
ReadAhead::ReadAhead(std::shared_ptr<Drive> drive, uint32_t bufferFrames)
    : drive_(std::move(drive)), capacity_(size_t(std::max(bufferFrames, kChunkFrames)) * kSamplesPerFrame) {
    ring_.resize(capacity_ * 2);
    thread_ = std::thread([this] { run(); });
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard g(lock_);
        quit_ = true;
    }
    changed_.notify_all();
    // A read under way is finished first, so this can last as long as the drive takes.
    thread_.join();
}

// `play` must not be 0, which means halted, and must differ from the play it replaces, since run()
// knows an outdated read by it.
void ReadAhead::start(uint64_t play, uint32_t from, uint32_t to, const Toc& toc) {
    {
        std::lock_guard g(lock_);
        play_ = play;
        toc_ = toc;
        readAt_ = from;
        to_ = to;
        remaining_ = uint64_t(to - from) * kSamplesPerFrame;
        failed_ = false;
        head_ = 0;
        filled_ = 0;
        refilling_ = true;
    }
    changed_.notify_all();
}

void ReadAhead::halt() {
    {
        std::lock_guard g(lock_);
        play_ = 0;
        filled_ = 0;
        remaining_ = 0;
    }
    changed_.notify_all();
}

ReadAhead::Taken ReadAhead::take(uint64_t play, int16_t* out, size_t n, std::chrono::milliseconds wait) {
    std::unique_lock g(lock_);
    // After a timeout the take goes on with nothing filled and returns 0 samples without `end`.
    changed_.wait_for(g, wait, [&] { return play_ != play || filled_ > 0 || remaining_ == 0 || failed_ || quit_; });
    Taken t;
    if (play_ != play || play == 0) return t;
    size_t k = std::min({n, filled_, size_t(remaining_)});
    // Two copies when the ring wraps: with capacity 100, head 90 and 30 to take, 10 come from the
    // end and 20 from the start.
    for (size_t done = 0; done < k;) {
        size_t run = std::min(k - done, capacity_ - head_);
        std::memcpy(out + 2 * done, ring_.data() + 2 * head_, run * 2 * sizeof(int16_t));
        head_ = (head_ + run) % capacity_;
        done += run;
    }
    // The reader is woken when the buffer runs down to half, not at every take.
    bool wake = !refilling_ && filled_ > capacity_ / 2 && filled_ - k <= capacity_ / 2;
    filled_ -= k;
    remaining_ -= k;
    t.samples = k;
    t.end = remaining_ == 0;
    // Samples read before the error are handed out first.
    t.failed = failed_ && filled_ == 0 && !t.end;
    if (wake) refilling_ = true;
    g.unlock();
    if (wake) changed_.notify_all();
    return t;
}

void ReadAhead::run() {
    std::vector<int16_t> chunk(size_t(kChunkFrames) * kSamplesPerFrame * 2);
    std::unique_lock g(lock_);
    for (;;) {
        if (filled_ + kSamplesPerFrame > capacity_ || readAt_ >= to_) refilling_ = false;
        changed_.wait(g, [&] {
            return quit_ || (play_ != 0 && !failed_ && readAt_ < to_ && filled_ + kSamplesPerFrame <= capacity_ &&
                             (refilling_ || filled_ <= capacity_ / 2));
        });
        if (quit_) return;
        refilling_ = true;
        uint64_t play = play_;
        uint32_t at = readAt_;
        // At least 1, since the wait above asks for room for a sector and one left to read.
        uint32_t count = std::min<uint32_t>({kChunkFrames, to_ - at, uint32_t((capacity_ - filled_) / kSamplesPerFrame)});
        // A data track's sectors and those outside the disc are silence; only audio is read.
        bool audio = toc_.audioAt(at);
        uint32_t run = 1;
        while (run < count && toc_.audioAt(at + run) == audio) ++run;
        // Takes go on during the read. They only add room, so `count` still fits afterwards.
        g.unlock();
        Status read;
        if (audio)
            read = drive_->readAudio(at, run, chunk.data());
        else
            std::fill(chunk.begin(), chunk.begin() + size_t(run) * kSamplesPerFrame * 2, int16_t(0));
        g.lock();
        if (play_ != play || readAt_ != at) continue;  // restarted meanwhile
        if (!read) {
            // The play ends failed; what the drive said goes to the log.
            std::fprintf(stderr, "korva: the play ends at a read error: %s\n", read.message.c_str());
            // Keeps this thread waiting until start() clears it.
            failed_ = true;
            changed_.notify_all();
            continue;
        }
        size_t samples = size_t(run) * kSamplesPerFrame;
        size_t tail = (head_ + filled_) % capacity_;
        for (size_t done = 0; done < samples;) {
            size_t part = std::min(samples - done, capacity_ - tail);
            std::memcpy(ring_.data() + 2 * tail, chunk.data() + 2 * done, part * 2 * sizeof(int16_t));
            tail = (tail + part) % capacity_;
            done += part;
        }
        filled_ += samples;
        readAt_ += run;
        changed_.notify_all();
    }
}

}  // namespace korva::mm
