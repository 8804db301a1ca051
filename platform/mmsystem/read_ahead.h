// Reads a play range's audio ahead of the sound output on a thread of its own, so that a
// slow drive never holds up the output's callback. It refills in one burst when the buffer
// has run down to half, and sleeps between bursts.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mmsystem/drive.h"

namespace korva::mm {

class ReadAhead {
public:
    ReadAhead(std::shared_ptr<Drive> drive, uint32_t bufferFrames);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Starts reading [from, to) for play `play`; data sectors of `toc` read as silence.
    void start(uint64_t play, uint32_t from, uint32_t to, const Toc& toc);
    // Drops the buffer and stops reading.
    void halt();

    struct Taken {
        size_t samples = 0;   // stereo samples copied
        bool end = false;     // the range has been taken to its end
        bool failed = false;  // the drive failed to read; nothing more will come
    };
    // Copies up to `n` stereo samples of play `play` into `out`, waiting at most `wait` for
    // the first of them.
    Taken take(uint64_t play, int16_t* out, size_t n, std::chrono::milliseconds wait);

private:
    void run();

    std::shared_ptr<Drive> drive_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool quit_ = false;
    uint64_t play_ = 0;  // 0: halted
    Toc toc_;
    uint32_t readAt_ = 0;  // next sector to read
    uint32_t to_ = 0;
    uint64_t remaining_ = 0;  // stereo samples of the range not yet taken
    bool failed_ = false;
    std::vector<int16_t> ring_;  // interleaved stereo
    size_t capacity_ = 0;        // in stereo samples
    size_t head_ = 0;
    size_t filled_ = 0;
    bool refilling_ = false;  // reading until the buffer is full
    std::thread thread_;
};

}  // namespace korva::mm
