#include "platform/mmsystem/engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/kernel/clock.h"

namespace korva::mm {
namespace {
// Four seconds of audio read ahead of the output, refilled two seconds at a time.
constexpr uint32_t kReadAheadFrames = 300;

bool sameDisc(const Toc& a, const Toc& b) {
    if (a.leadout != b.leadout || a.sessionEnd != b.sessionEnd || a.tracks.size() != b.tracks.size()) return false;
    for (size_t i = 0; i < a.tracks.size(); ++i)
        if (a.tracks[i].start != b.tracks[i].start || a.tracks[i].audio != b.tracks[i].audio) return false;
    return true;
}

// The product fits 32 bits even at the extremes: -32768 * 65535 is -2147450880. Division truncates
// toward zero, so a sample of 1000 at volume 32768 becomes 500.
void applyVolume(int16_t* samples, size_t n, uint16_t left, uint16_t right) {
    if (left == 65535 && right == 65535) return;
    for (size_t i = 0; i < n; ++i) {
        samples[2 * i] = static_cast<int16_t>(int32_t(samples[2 * i]) * left / 65535);
        samples[2 * i + 1] = static_cast<int16_t>(int32_t(samples[2 * i + 1]) * right / 65535);
    }
}
}  // namespace

// Rounds up, so that the position has reached the last frame when the end is due: one frame takes
// 13.33 ms and ends at 14, where 14 * 75 / 1000 gives 1; at 13 it would still give 0.
uint64_t playEndMs(uint64_t startMs, uint32_t frames) {
    return startMs + (uint64_t(frames) * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
}

Engine::Engine(std::shared_ptr<Drive> drive, Pacing pacing, Output output)
    : drive_(std::move(drive)), pacing_(pacing), output_(output) {
    std::lock_guard g(lock_);
    refreshLocked();
}

Engine::~Engine() {
    // The output's thread calls render(): stop it before anything it uses goes.
    std::unique_ptr<AudioSink> sink;
    {
        // Only the pointer is moved under the lock. Destroying the sink while holding it could
        // deadlock with a callback waiting in render().
        std::lock_guard g(lock_);
        sink = std::move(sink_);
    }
    sink.reset();
    reader_.reset();
}

void Engine::setWakeHandler(std::function<void()> fn) {
    std::lock_guard g(lock_);
    wake_ = std::move(fn);
}

void Engine::refreshLocked() {
    Media m = (drive_->cls().virtualTray && virtualTrayOpen_) ? Media::TrayOpen : drive_->media();
    if (m == Media::Present && !ready_) {
        Toc toc;
        Status read = drive_->readToc(&toc);
        if (read && toc.valid()) {
            toc_ = std::move(toc);
            ready_ = true;
            stoppedAt_ = toc_.firstSector();
        } else if (!read && read.code != EAGAIN && read.message != tocFailure_) {
            // The disc reads as absent; why goes to the log once, not at every poll.
            std::fprintf(stderr, "korva: the disc's table of contents cannot be read: %s\n", read.message.c_str());
            tocFailure_ = read.message;
        }
    } else if (m != Media::Present && ready_) {
        if (playing_) finishLocked(true);
        ready_ = false;
        toc_ = Toc{};
        stoppedAt_ = 0;
    }
    if (m != Media::Present) tocFailure_.clear();
    media_ = m;
}

uint32_t Engine::positionLocked(uint64_t now) const {
    if (!playing_) return stoppedAt_;
    if (pacing_ == Pacing::Clock) {
        uint64_t frames = (now - std::min(now, startMs_)) * kFramesPerSecond / 1000;
        return uint32_t(std::min<uint64_t>(uint64_t(from_) + frames, to_));
    }
    // Where the listener is: what the output holds and has not played is not yet heard.
    uint64_t queued = sink_ ? sink_->pending() : 0;
    uint64_t tail = behindTail_ && sink_ ? sink_->pendingTail(rendered_) : 0;
    if (tail > 0) {
        // Still hearing the last play's end, queued before this play.
        uint64_t left = (tail + kSamplesPerFrame - 1) / kSamplesPerFrame;
        return tailTo_ - uint32_t(std::min<uint64_t>(left, tailTo_));
    }
    uint64_t heard = skip_ + rendered_ - std::min(rendered_, queued);
    return uint32_t(std::min<uint64_t>(uint64_t(from_) + heard / kSamplesPerFrame, to_));
}

// No timer here ends a clocked play; its end is noticed when a call settles it. Callers therefore
// settle before they halt or read the state, or a play that had run out would lose its event.
void Engine::settleLocked(uint64_t now) {
    if (playing_ && pacing_ == Pacing::Clock && now >= playEndMs(startMs_, to_ - from_)) finishLocked(false);
}

void Engine::finishLocked(bool failed) {
    // Must come before playing_ is cleared, because positionLocked() returns the old stoppedAt_
    // once nothing plays.
    stoppedAt_ = failed ? positionLocked(clock::nowMs()) : to_;
    playing_ = false;
    events_.push_back(EngineEvent{.play = play_, .failed = failed});
    if (reader_) reader_->halt();
}

void Engine::haltLocked() {
    tail_ = false;
    pausedExact_ = false;
    if (!playing_) return;
    stoppedAt_ = positionLocked(clock::nowMs());
    playing_ = false;
    if (reader_) reader_->halt();
}

void Engine::silence(AudioSink* sink, bool keepPosition) {
    if (!sink) return;
    uint64_t play;
    {
        std::lock_guard g(lock_);
        play = play_;
    }
    uint64_t dropped = sink->stop();
    if (!keepPosition) return;
    // The play stopped where the listener was: what the output dropped was never heard.
    // The sample is kept, so that a play from there goes on with the next one.
    std::lock_guard g(lock_);
    if (playing_ || play_ != play) return;
    uint64_t heard = skip_ + rendered_ - std::min(rendered_, dropped);
    uint64_t at = uint64_t(from_) * kSamplesPerFrame + heard;
    stoppedAt_ = uint32_t(std::min<uint64_t>(at / kSamplesPerFrame, to_));
    pausedExact_ = stoppedAt_ < to_;
    pausedSkip_ = uint32_t(at % kSamplesPerFrame);
}

bool Engine::paused() {
    std::lock_guard g(lock_);
    refreshLocked();
    settleLocked(clock::nowMs());
    return paused_ && ready_ && !playing_ && media_ != Media::TrayOpen;
}

EngineMode Engine::mode() {
    std::lock_guard g(lock_);
    refreshLocked();
    settleLocked(clock::nowMs());
    if (media_ == Media::TrayOpen) return EngineMode::TrayOpen;
    if (!ready_) return EngineMode::NoDisc;
    return playing_ ? EngineMode::Playing : EngineMode::Stopped;
}

bool Engine::toc(Toc* out) {
    std::lock_guard g(lock_);
    refreshLocked();
    if (!ready_) return false;
    *out = toc_;
    return true;
}

uint32_t Engine::position() {
    std::lock_guard g(lock_);
    // One clock reading serves both steps, so the play cannot run out between them.
    uint64_t now = clock::nowMs();
    settleLocked(now);
    return positionLocked(now);
}

uint32_t Engine::playEnd() {
    std::lock_guard g(lock_);
    settleLocked(clock::nowMs());
    return playing_ ? to_ : stoppedAt_;
}

uint64_t Engine::play(uint32_t from, uint32_t to) {
    std::unique_lock g(lock_);
    refreshLocked();
    if (!ready_) return 0;
    uint64_t now = clock::nowMs();
    settleLocked(now);
    // A play after one that ended through the output is queued behind what the output
    // still holds of it; one that interrupts a play replaces what is queued.
    bool append = !playing_ && tail_;
    bool resume = !playing_ && pausedExact_;
    uint32_t resumeSkip = pausedSkip_;
    uint32_t lastTo = to_;
    haltLocked();
    paused_ = false;
    from_ = std::clamp(from, toc_.firstSector(), toc_.leadout);
    to_ = std::clamp(to, from_, toc_.leadout);
    play_ = nextPlay_++;
    playing_ = true;
    startMs_ = now;
    rendered_ = 0;
    // From where a pause stopped: from the sample after the last one heard.
    skip_ = resume && from_ == stoppedAt_ && from_ < to_ ? resumeSkip : 0;
    behindTail_ = append;
    tailTo_ = lastTo;
    if (from_ == to_) {
        finishLocked(false);
        return play_;
    }
    renderedToEnd_ = false;
    endFailed_ = false;
    if (pacing_ != Pacing::Rendered) return play_;
    ensureOutputLocked();
    readFromLocked(0);
    AudioSink* sink = sink_.get();
    uint64_t id = play_;
    accepting_ = !sink || append;
    if (!sink) return id;
    if (append) {
        g.unlock();
        sink->start();
        g.lock();
        return id;
    }
    // The output drops what it holds of the last play, then takes this one from its start.
    g.unlock();
    sink->restart([this, id] {
        std::lock_guard t(lock_);
        if (play_ == id && playing_) accepting_ = true;
    });
    g.lock();
    return id;
}

void Engine::readFromLocked(uint64_t offset) {
    uint64_t at = uint64_t(from_) * kSamplesPerFrame + skip_ + offset;
    discard_ = at % kSamplesPerFrame;
    reader_->start(play_, uint32_t(at / kSamplesPerFrame), to_, toc_);
}

void Engine::ensureOutputLocked() {
    if (!reader_) reader_ = std::make_unique<ReadAhead>(drive_, kReadAheadFrames);
    // The output opens at the first play, so that what it hears starts with the play.
    if (!sink_ && output_ == Output::Sound) {
        sink_ = openAudioSink([this](int16_t* out, size_t n) { return render(out, n); },
                              [this](bool failed) { drained(failed); });
        sink_->setLostHandler([this](uint64_t unheard) { lost(unheard); });
        captureOutput_ = sink_->capture();
        if (sink_->ownVolume()) sink_->setVolume(left_.load(), right_.load());
    }
}

void Engine::pause() {
    AudioSink* sink;
    {
        std::lock_guard g(lock_);
        settleLocked(clock::nowMs());
        paused_ = paused_ || playing_;
        haltLocked();
        sink = sink_.get();
    }
    silence(sink, true);
}

void Engine::stop() {
    AudioSink* sink;
    {
        std::lock_guard g(lock_);
        settleLocked(clock::nowMs());
        haltLocked();
        paused_ = false;
        if (ready_) stoppedAt_ = toc_.firstSector();
        sink = sink_.get();
    }
    silence(sink, false);
}

Status Engine::openTray() {
    AudioSink* sink;
    Status ok;
    {
        std::lock_guard g(lock_);
        settleLocked(clock::nowMs());
        haltLocked();
        paused_ = false;
        if (drive_->cls().virtualTray)
            virtualTrayOpen_ = true;
        else
            ok = drive_->eject();
        refreshLocked();
        sink = sink_.get();
    }
    silence(sink, false);
    return ok;
}

Status Engine::closeTray() {
    std::lock_guard g(lock_);
    Status ok;
    if (drive_->cls().virtualTray)
        virtualTrayOpen_ = false;
    else
        ok = drive_->closeTray();
    refreshLocked();
    return ok;
}

void Engine::setVolume(uint16_t left, uint16_t right) {
    left_ = left;
    right_ = right;
    AudioSink* sink;
    {
        std::lock_guard g(lock_);
        sink = sink_.get();
    }
    // An output that applies the volume itself applies it to what it holds as well.
    if (sink && sink->ownVolume()) sink->setVolume(left, right);
}

void Engine::mediaChanged() {
    AudioSink* sink = nullptr;
    {
        std::lock_guard g(lock_);
        settleLocked(clock::nowMs());
        bool was = playing_;
        refreshLocked();
        // Another disc may have taken the place of the one read: read it again.
        Toc toc;
        if (ready_ && drive_->readToc(&toc) && toc.valid() && !sameDisc(toc, toc_)) {
            if (playing_) finishLocked(true);
            toc_ = std::move(toc);
            stoppedAt_ = toc_.firstSector();
            paused_ = false;
        }
        if (was && !playing_) sink = sink_.get();
    }
    silence(sink, false);
}

void Engine::failPlay() {
    AudioSink* sink = nullptr;
    {
        std::lock_guard g(lock_);
        // A clocked play that has already run out ends as played here, and is not reported as
        // failed.
        settleLocked(clock::nowMs());
        if (playing_) {
            finishLocked(true);
            sink = sink_.get();
        }
    }
    silence(sink, true);
}

std::vector<EngineEvent> Engine::takeEvents() {
    std::lock_guard g(lock_);
    settleLocked(clock::nowMs());
    return std::exchange(events_, {});
}

uint64_t Engine::nextWakeMs() {
    std::lock_guard g(lock_);
    if (!playing_ || pacing_ != Pacing::Clock) return UINT64_MAX;
    // The time may already have passed, as nothing is settled here.
    return playEndMs(startMs_, to_ - from_);
}

Rendered Engine::render(int16_t* out, size_t samples) {
    uint64_t play;
    std::chrono::milliseconds wait;
    bool ownVolume;
    {
        std::lock_guard g(lock_);
        if (!playing_ || !reader_ || !accepting_ || renderedToEnd_) {
            std::memset(out, 0, samples * 2 * sizeof(int16_t));
            return {};
        }
        play = play_;
        // A live device would rather hear a moment of silence than wait long; a capture
        // must get every sample.
        wait = (captureOutput_ || output_ == Output::Manual) ? std::chrono::milliseconds(5000)
                                                              : std::chrono::milliseconds(40);
        ownVolume = sink_ && sink_->ownVolume();
    }
    size_t done = 0;
    bool ended = false;
    bool failed = false;
    // The first samples of a sector the play starts inside of go unheard.
    for (;;) {
        uint64_t n;
        {
            std::lock_guard g(lock_);
            if (play_ != play) return {};
            n = std::min<uint64_t>(discard_, samples);
        }
        if (n == 0) break;
        ReadAhead::Taken t = reader_->take(play, out, size_t(n), wait);
        std::lock_guard g(lock_);
        if (play_ != play) return {};
        discard_ -= std::min<uint64_t>(discard_, t.samples);
        if (t.samples == 0 || t.end || t.failed) return {};
    }
    std::memset(out, 0, samples * 2 * sizeof(int16_t));
    while (done < samples) {
        ReadAhead::Taken t = reader_->take(play, out + 2 * done, samples - done, wait);
        done += t.samples;
        if (t.end || t.failed) {
            ended = t.end;
            failed = t.failed;
            break;
        }
        if (t.samples == 0) break;  // the drive is behind: the rest is silence
    }
    if (!ownVolume) applyVolume(out, done, left_.load(), right_.load());
    std::function<void()> wake;
    Rendered r{.samples = done};
    {
        std::lock_guard g(lock_);
        if (!playing_ || play_ != play) return {};
        rendered_ += done;
        if (ended || failed) {
            r.end = true;
            if (!sink_) {
                finishLocked(failed);
                wake = wake_;
            } else {
                // The output says when the last sample has been heard.
                renderedToEnd_ = true;
                endFailed_ = failed;
            }
        }
    }
    if (wake) wake();
    return r;
}

void Engine::drained(bool failed) {
    std::function<void()> wake;
    {
        std::lock_guard g(lock_);
        // Only from the output as restarted for the play under way.
        if (!playing_ || !accepting_ || (!renderedToEnd_ && !failed)) return;
        finishLocked(failed || endFailed_);
        // The output may still be playing the last samples: a next play goes behind them.
        tail_ = !failed && !endFailed_;
        wake = wake_;
    }
    if (wake) wake();
}

void Engine::lost(uint64_t unheard) {
    std::lock_guard g(lock_);
    if (!playing_ || !accepting_ || !reader_) return;
    // The output takes the samples it lost again, from the first one not heard.
    rendered_ -= std::min(rendered_, unheard);
    renderedToEnd_ = false;
    endFailed_ = false;
    behindTail_ = false;
    readFromLocked(rendered_);
}

}  // namespace korva::mm
