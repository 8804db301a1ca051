// Sound output at 44100 Hz, 16-bit stereo: the sound server's own client library with a
// large buffer (cheap: it wakes a few times a second), SDL2 audio when SDL_AUDIODRIVER is
// set (the tests capture with its disk driver) or when no sound server answers, a capture
// of a large buffer's output for tests, and else a null sink that takes the samples at the pace of the real clock and drops them.
//
// A large buffer must not be heard: stop() drops what is queued at once, pending() says how
// much of what was taken has not yet been heard, and the end of a play is reported as its
// last sample is heard, not when it was taken. A play that starts where the one before it
// ended is taken with start() alone (no stop()): it is queued behind what is left of the
// last one and heard without a gap. The server's output reports an end a moment early for
// that, while it still has samples to play.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace korva::mm {

struct Rendered {
    size_t samples = 0;  // stereo samples written
    bool end = false;    // the play ends with these: nothing more until the next start()
};
// Fills up to `samples` interleaved stereo samples; called on the output's own thread.
// Fewer (even none) when the drive is behind.
using RenderFn = std::function<Rendered(int16_t* out, size_t samples)>;
// Called on the output's thread once the last sample before an end has been heard (or is
// about to be), or with `failed` when the output was lost during the play.
using DrainedFn = std::function<void(bool failed)>;
// Called on the output's thread when the output lost the last `unheard` samples it took
// (its sound server went away); when it takes samples again, the play is to go on from
// the first of them.
using LostFn = std::function<void(uint64_t unheard)>;

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // True when the output only captures (SDL's disk driver): it must never run short, so
    // the engine waits for the drive as long as it takes.
    virtual bool capture() const = 0;
    virtual const char* name() const = 0;
    // Starts taking samples for a new play: after stop(), or after the end of the last play
    // to queue this one behind what is left of it.
    virtual void start() {}
    // Drops every sample taken and not yet heard and takes no more until start(); returns
    // how many of those taken since start() were dropped. Never called from the output's
    // thread; render() is not running when it returns.
    virtual uint64_t stop() { return 0; }
    // stop() and start() as one, for a play that replaces the one under way: the output
    // may go from one to the other without a gap. `take` is called once the output
    // takes no more of the old play, before it takes the new one.
    virtual void restart(const std::function<void()>& take) {
        stop();
        take();
        start();
    }
    // Stereo samples taken since start() and not yet heard. Thread-safe, never blocks.
    virtual uint64_t pending() const { return 0; }
    // For a play queued behind the end of the last one (start() without stop()), whose
    // first `rendered` samples it has taken: how many of the last play's samples are still
    // to be heard before it. The output may put silence between the two (what it had
    // mixed after that end already), which this does not count; by default all that is
    // queued before the play counts. Thread-safe, never blocks.
    virtual uint64_t pendingTail(uint64_t rendered) const {
        uint64_t queued = pending();
        return queued > rendered ? queued - rendered : 0;
    }
    // True when the output applies the volume itself, to what is queued as well.
    virtual bool ownVolume() const { return false; }
    virtual void setVolume(uint16_t /*left*/, uint16_t /*right*/) {}
    // Set before the first start().
    void setLostHandler(LostFn fn) { lost_ = std::move(fn); }

protected:
    LostFn lost_;
};

// KORVA_AUDIO_CAPTURE=FILE: the capture sink; else SDL audio when SDL_AUDIODRIVER is set;
// else the sound server, else SDL audio, else the null sink.
std::unique_ptr<AudioSink> openAudioSink(RenderFn render, DrainedFn drained);
// What a device with the sound server's large buffer would play, appended to `path` as it
// is played at the pace of the real clock; nothing is written while the output starves.
std::unique_ptr<AudioSink> openCaptureSink(const char* path, RenderFn render, DrainedFn drained);
std::unique_ptr<AudioSink> openNullSink(RenderFn render, DrainedFn drained);
std::unique_ptr<AudioSink> openSdlSink(RenderFn render, DrainedFn drained);
std::unique_ptr<AudioSink> openPulseSink(RenderFn render, DrainedFn drained);

}  // namespace korva::mm
