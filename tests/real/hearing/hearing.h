// Hearing what the user hears: a sound server of the test's own (PulseAudio, or PipeWire's
// pulse server) with a null sink, a recorder of the sink's monitor in this process, a disc
// image whose frames are numbered, and the recording read back as runs of numbered frames
// and of silence. Frame i of the image holds (i >> 14) + 1 on the left and (i & 16383) + 1
// on the right, never 0, so that every recorded frame says which one it is.
#pragma once

#include <pulse/simple.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/sound_server.h"

namespace korva::hearing {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFramesPerSector = 588;
// A recorded frame: its number, or one of these.
constexpr int64_t kSilence = -1;
constexpr int64_t kNoise = -2;  // neither silence nor a numbered frame

inline int64_t decode(int16_t left, int16_t right) {
    if (left == 0 && right == 0) return kSilence;
    if (left < 1 || right < 1 || right > 16384) return kNoise;
    return (int64_t(left - 1) << 14) | (right - 1);
}

// The sound server and the process helpers, shared with the output's own test.
using korva::testing::runs;
using korva::testing::serverName;
using korva::testing::ServerKind;
using korva::testing::SoundServer;
using korva::testing::spawn;
using korva::testing::stopProcess;
using korva::testing::waitUntil;

// --- the recorder ----------------------------------------------------------------------

// Records nullsink.monitor into memory, frame by frame, with the time at which each piece
// left the server (its arrival less the recording's latency). It loses nothing it was
// given; start it a moment before what it must hear (started() says when data comes).
class Monitor {
public:
    ~Monitor() { stop(); }

    // `fragmentMs` 0: the server's own fragment size, with which the recording holds every
    // frame; a short one (ten milliseconds) makes the sink run just ahead of the clock, so
    // that a frame's arrival says when it left the server (timeOf()), but a stream that
    // starts on the idle sink is then mixed in by rewriting what the monitor has already
    // passed on: the recording loses its first milliseconds.
    bool start(std::string& why, uint32_t fragmentMs = 0) {
        pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.fragsize = fragmentMs ? fragmentMs * kRate / 1000 * 4 : uint32_t(-1);
        int error = 0;
        // Tried again and again while the server is on its way up.
        auto until = Clock::now() + 20s;
        do {
            pa_ = pa_simple_new(nullptr, "hearing", PA_STREAM_RECORD, "nullsink.monitor", "monitor", &spec, nullptr,
                                &attr, &error);
            if (!pa_) std::this_thread::sleep_for(1ms);
        } while (!pa_ && Clock::now() < until);
        if (!pa_) {
            why = std::string("cannot record the monitor: ") + std::to_string(error);
            return false;
        }
        thread_ = std::thread([this] { run(); });
        return waitUntil([this] { return size() > kRate / 4; }, 20s) || (why = "the recorder gets nothing", false);
    }

    // Reads what the capture sink (KORVA_AUDIO_CAPTURE) appends to `path` instead: the
    // model of the server, which writes nothing while nothing plays. Silence is then a
    // time in which the file does not grow.
    void startFile(const std::string& path) {
        file_ = true;
        thread_ = std::thread([this, path] {
            std::FILE* f = nullptr;
            std::vector<int16_t> buf(2 * kRate / 100);
            while (!quit_) {
                if (!f) f = std::fopen(path.c_str(), "rb");
                size_t n = f ? std::fread(buf.data(), 4, buf.size() / 2, f) : 0;
                if (n == 0) {
                    if (f) std::clearerr(f);
                    std::this_thread::sleep_for(2ms);
                    continue;
                }
                std::lock_guard g(lock_);
                for (size_t i = 0; i < n; ++i) frames_.push_back(decode(buf[2 * i], buf[2 * i + 1]));
                grew_ = Clock::now();
            }
            if (f) std::fclose(f);
        });
    }

    void stop() {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
        if (pa_) pa_simple_free(pa_);
        pa_ = nullptr;
    }

    size_t size() {
        std::lock_guard g(lock_);
        return frames_.size();
    }
    std::vector<int64_t> frames(size_t from = 0) {
        std::lock_guard g(lock_);
        from = std::min(from, frames_.size());
        return {frames_.begin() + std::ptrdiff_t(from), frames_.end()};
    }
    // When recorded frame `index` left the server: the sink runs on the system's clock, so
    // frame i left it at t0 + i / rate, and t0 is the earliest arrival of a frame less its
    // place in the recording (the last frame of a fragment arrives as soon as it is made).
    Clock::time_point timeOf(size_t index) {
        std::lock_guard g(lock_);
        return origin_ + std::chrono::microseconds(uint64_t(index) * 1000000 / kRate);
    }
    // The frame that left the server at `t` (see timeOf()): kNoise outside the recording.
    int64_t frameAt(Clock::time_point t) {
        std::lock_guard g(lock_);
        if (t < origin_) return kNoise;
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(t - origin_).count();
        size_t i = size_t(uint64_t(us) * kRate / 1000000);
        return i < frames_.size() ? frames_[i] : kNoise;
    }
    // Some frame from `from` on satisfies `pred`.
    bool any(size_t from, const std::function<bool(int64_t)>& pred) {
        std::lock_guard g(lock_);
        for (size_t i = from; i < frames_.size(); ++i)
            if (pred(frames_[i])) return true;
        return false;
    }
    // The last `n` frames recorded are silence.
    bool silentFor(size_t n) {
        std::lock_guard g(lock_);
        if (file_) return Clock::now() - grew_ > std::chrono::microseconds(uint64_t(n) * 1000000 / kRate);
        if (frames_.size() < n) return false;
        for (size_t i = frames_.size() - n; i < frames_.size(); ++i)
            if (frames_[i] != kSilence) return false;
        return true;
    }
    // The recorder stopped on an error (the server went away).
    bool broken() const { return broken_; }

private:
    void run() {
        std::vector<int16_t> buf(2 * kRate / 100);
        while (!quit_) {
            int error = 0;
            if (pa_simple_read(pa_, buf.data(), buf.size() * 2, &error) < 0) {
                broken_ = true;
                return;
            }
            auto now = Clock::now();
            std::lock_guard g(lock_);
            for (size_t i = 0; i < buf.size(); i += 2) frames_.push_back(decode(buf[i], buf[i + 1]));
            auto origin = now - std::chrono::microseconds(uint64_t(frames_.size()) * 1000000 / kRate);
            if (frames_.size() == buf.size() / 2 || origin < origin_) origin_ = origin;
        }
    }

    pa_simple* pa_ = nullptr;
    std::thread thread_;
    std::atomic<bool> quit_{false}, broken_{false};
    std::mutex lock_;
    std::vector<int64_t> frames_;
    Clock::time_point origin_;
    bool file_ = false;
    Clock::time_point grew_ = Clock::now();
};

// --- the disc --------------------------------------------------------------------------

// Writes DIR/numbered.bin and DIR/numbered.cue: `tracks` audio tracks of `sectors` sectors
// each, numbered from frame 0. The cue's path.
inline std::string writeNumberedDisc(const std::string& dir, int tracks, uint32_t sectors) {
    uint64_t frames = uint64_t(tracks) * sectors * kFramesPerSector;
    std::vector<int16_t> data(2 * frames);
    for (uint64_t i = 0; i < frames; ++i) {
        data[2 * i] = int16_t((i >> 14) + 1);
        data[2 * i + 1] = int16_t((i & 16383) + 1);
    }
    std::ofstream(dir + "/numbered.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() * 2));
    std::ofstream cue(dir + "/numbered.cue");
    cue << "FILE \"numbered.bin\" BINARY\n";
    for (int t = 0; t < tracks; ++t) {
        uint32_t at = uint32_t(t) * sectors;
        char line[64];
        std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n    INDEX 01 %02u:%02u:%02u\n", t + 1, at / 4500,
                      at / 75 % 60, at % 75);
        cue << line;
    }
    return dir + "/numbered.cue";
}

// --- reading a recording -------------------------------------------------------------

// A stretch of the recording: consecutive numbered frames, or silence, or noise.
struct Piece {
    int64_t first = 0;  // the first frame's number (audio); kSilence or kNoise otherwise
    uint64_t count = 0;
    size_t at = 0;  // its index in the recording
    bool audio() const { return first >= 0; }
    int64_t last() const { return first + int64_t(count) - 1; }
};

inline std::vector<Piece> pieces(const std::vector<int64_t>& frames, size_t offset = 0) {
    std::vector<Piece> out;
    for (size_t i = 0; i < frames.size(); ++i) {
        int64_t f = frames[i];
        if (!out.empty()) {
            Piece& p = out.back();
            bool goesOn = p.audio() ? f == p.first + int64_t(p.count) : f == p.first;
            if (goesOn) {
                ++p.count;
                continue;
            }
        }
        out.push_back({f, 1, offset + i});
    }
    return out;
}

inline std::string describe(const std::vector<Piece>& ps) {
    std::string s;
    for (const Piece& p : ps) {
        char line[96];
        if (p.audio())
            std::snprintf(line, sizeof line, "[%lld..%lld]", (long long)p.first, (long long)p.last());
        else
            std::snprintf(line, sizeof line, "(%s %llu)", p.first == kSilence ? "silence" : "noise",
                          (unsigned long long)p.count);
        s += line;
    }
    return s;
}

// The pieces of a recording from `from`, leading and trailing silence dropped.
inline std::vector<Piece> heard(Monitor& m, size_t from) {
    std::vector<Piece> ps = pieces(m.frames(from), from);
    while (!ps.empty() && !ps.front().audio()) ps.erase(ps.begin());
    while (!ps.empty() && !ps.back().audio()) ps.pop_back();
    return ps;
}

// The recording, from `from`, holds frame `number`.
inline bool holds(Monitor& m, size_t from, int64_t number) {
    return m.any(from, [number](int64_t f) { return f >= number; });
}

}  // namespace korva::hearing
