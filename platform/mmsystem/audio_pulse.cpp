// The sound server's own client library (its asynchronous API on a thread of its own).
//
// One stream serves every play. It holds a second, refilled 0.48 s at a time: the server
// then mixes 40 ms ahead (the buffer less two requests) and wakes us about twice a second.
//
// What the server has mixed must never be taken back: a stream that runs dry, or that
// starts with less than the server mixes at once, has the server rewrite what it mixed
// ahead, and a listener loses the samples that fall in between. So:
//  - between plays the stream plays silence, and a play is written over what is queued:
//    behind the last play's end when it follows it on the disc and the server has not
//    mixed that far (heard without a gap), else from where the server reads (the old
//    play stops and the new one starts as one, nothing lost);
//  - the end of a play is reported a little before its last sample is heard (kLeadUs),
//    while the server still has some of it to mix, so that the play that joins it is
//    written in time;
//  - pause and stop overwrite what is queued with silence from where the server reads
//    (what was heard is exactly what comes before it), then cork the stream and flush it;
//  - a corked or new stream is written in full (its prebuffer is the whole second; a
//    shorter play is followed by silence) behind a moment of silence as long as the
//    server mixes ahead, which the server may take into what it has mixed.
//
// The volume is the stream's own, set on the server, so that it applies to what is queued
// too. When the server goes away while a play is under way, the output reconnects every
// quarter of a second for a while and the play goes on from the sample the server was
// playing (the engine is asked to take the unheard samples again). A stream goes at a pause
// or stop, and two seconds after a play's end that no other play follows.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mmsystem/audio_out.h"

namespace korva::mm {
namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kBytes = 4;                      // one stereo sample
constexpr uint32_t kTarget = kRate;                 // a second queued
constexpr uint32_t kMinRequest = kRate * 48 / 100;  // refilled 0.48 s at a time
// The end of a play is reported this long before its last sample is heard: the server's
// own lead (40 ms mixed ahead, mixed 40 ms at a time) and the time the player takes to
// answer with the next play.
constexpr pa_usec_t kLeadUs = 300000;
// The silence a stream that is not playing starts with: what the server mixes ahead and
// a little more, within these.
constexpr pa_usec_t kPadMinUs = 30000;
constexpr pa_usec_t kPadMaxUs = 50000;
constexpr pa_usec_t kPadMarginUs = 10000;
// A stream whose play has ended and that has had nothing to play for this long goes, so
// that the server no longer runs ahead for it; the next play makes a new one. The player's
// next play comes at once on the end's notification.
constexpr pa_usec_t kIdleUs = 2 * PA_USEC_PER_SEC;
constexpr pa_usec_t kRetryUs = 100000;      // the drive behind: look again this soon
constexpr pa_usec_t kReconnectUs = 250000;  // the server gone: try again this often...
constexpr int kReconnectTries = 40;         // ... for ten seconds or so
constexpr pa_usec_t kOpLimitUs = 2 * PA_USEC_PER_SEC;

int64_t nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

class PulseSink : public AudioSink {
public:
    PulseSink(RenderFn render, DrainedFn drained) : render_(std::move(render)), drained_(std::move(drained)) {}

    bool open() {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return false;
        if (pa_threaded_mainloop_start(loop_) < 0) return false;
        pa_threaded_mainloop_lock(loop_);
        bool ok = connectLocked();
        pa_threaded_mainloop_unlock(loop_);
        return ok;
    }

    ~PulseSink() override {
        {
            std::lock_guard g(reconnectLock_);
            quit_ = true;
        }
        reconnectChanged_.notify_all();
        if (reconnector_.joinable()) reconnector_.join();
        if (!loop_) return;
        // The end of the last play, reported a moment early, is heard to its last sample.
        for (int i = 0; i < 100; ++i) {
            pa_threaded_mainloop_lock(loop_);
            bool tail = active_ && ended_ && endReported_ && streamReadyLocked() && heardLocked() < endAt_;
            pa_threaded_mainloop_unlock(loop_);
            if (!tail) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pa_threaded_mainloop_stop(loop_);
        dropStreamLocked();  // the loop's thread has gone: nothing else touches these
        if (ctx_) {
            pa_context_disconnect(ctx_);
            pa_context_unref(ctx_);
        }
        pa_threaded_mainloop_free(loop_);
    }

    bool capture() const override { return false; }
    const char* name() const override { return fallback_ ? fallback_->name() : "sound server"; }
    bool ownVolume() const override { return true; }

    // A play in place of the one under way: written over what is queued, from where the
    // server reads, so that the old one stops and the new one starts as one.
    void restart(const std::function<void()>& take) override {
        if (usingFallback_) {
            AudioSink::restart(take);
            return;
        }
        pa_threaded_mainloop_lock(loop_);
        bool running = streamReadyLocked() && !corked_ && active_;
        pa_threaded_mainloop_unlock(loop_);
        if (!running) {
            AudioSink::restart(take);
            return;
        }
        cancelReconnect();
        pa_threaded_mainloop_lock(loop_);
        busy_ = true;
        ended_ = false;  // not behind the last play's end: from where the server reads
        setPlayEnd(kNoEnd);
        endReported_ = false;
        take();
        bool ok = startLocked(false);
        busy_ = false;
        pa_threaded_mainloop_unlock(loop_);
        if (!ok) startFallback();
    }

    void start() override {
        cancelReconnect();
        pa_threaded_mainloop_lock(loop_);
        // The loop's own writes wait while this looks at and writes the stream: the waits
        // below let it run, and a write of its own would move what was measured.
        busy_ = true;
        bool joins = active_ && ended_;
        ended_ = false;
        setPlayEnd(kNoEnd);
        endReported_ = false;
        bool ok = startLocked(joins);
        busy_ = false;
        pa_threaded_mainloop_unlock(loop_);
        if (!ok) startFallback();
    }

    // No server: the play goes on, silently, at the pace of the clock.
    void startFallback() {
        if (!fallback_) fallback_ = openNullSink(render_, drained_);
        usingFallback_ = true;
        fallback_->start();
    }

    bool startLocked(bool joins) {
        bool running = streamReadyLocked() && !corked_;
        bool ok = running || openStreamLocked();
        if (ok && running) {
            // The stream plays on (silence between plays): the play is written over what
            // is queued, right behind the last play if the server has not mixed past its
            // end, else where the server reads; nothing it has mixed is taken back.
            const pa_timing_info* info = updatedTiming();
            if (info && !info->read_index_corrupt && !info->write_index_corrupt) {
                int64_t read = std::max<int64_t>(0, info->read_index);
                bool behind = joins && int64_t(endAt_ * kBytes) >= read;
                int64_t at = behind ? int64_t(endAt_ * kBytes) : read;
                overwrite_ = true;
                overwriteAt_ = behind ? at : -1;
                std::lock_guard g(snapLock_);
                tailEnd_ = behind ? endAt_ : 0;
                overwriteLen_ = size_t(std::max<int64_t>(0, info->write_index - at)) + kRate / 10 * kBytes;
            }
            active_ = true;
            fill(true);
            // Where the server read is known once it has taken the write.
            // A play that ended in that write is followed by the silence written after it.
            if (overwriteAt_ < 0) {
                syncWrittenLocked();
                if (ended_) {
                    endAt_ = written_ - std::min<uint64_t>(written_, trailingSilence_);
                    setPlayEnd(endAt_);
                }
            }
        } else if (ok) {
            // A new stream starts behind a moment of silence: the server, mixing a
            // little ahead, takes the start of a stream into what it has mixed already,
            // and that start is not heard. Written at once (not at the server's next
            // request); with the drive behind, it starts once its prebuffer is full.
            active_ = true;
            padLocked();
            fill(true);
            uncorkLocked();
        }
        return ok;
    }

    // written_ from the server's write index, after a write that went back over what was
    // queued.
    void syncWrittenLocked() {
        const pa_timing_info* info = updatedTiming();
        if (!info || info->write_index_corrupt) return;
        std::lock_guard g(snapLock_);
        written_ = uint64_t(std::max<int64_t>(0, info->write_index)) / kBytes;
    }

    uint64_t stop() override {
        if (usingFallback_.exchange(false)) return fallback_->stop();
        cancelReconnect();
        pa_threaded_mainloop_lock(loop_);
        busy_ = true;
        bool was = active_;
        uint64_t playEnd = ended_ ? endAt_ : written_;  // the silence after an end is not the play's
        active_ = false;
        ended_ = false;
        setPlayEnd(kNoEnd);
        endReported_ = false;
        uint64_t dropped = 0;
        if (streamReadyLocked() && !corked_ && was) {
            // What is queued is overwritten with silence from where the server reads:
            // nothing it has mixed is taken back, so what was heard is exactly what comes
            // before the silence (its place tells where that is). The stream plays on,
            // silence, for the next play to be written over it.
            uint64_t heard = playEnd;
            const pa_timing_info* info = updatedTiming();
            if (info && !info->read_index_corrupt && !info->write_index_corrupt) {
                int64_t left = std::max<int64_t>(0, info->write_index - info->read_index);
                size_t n = size_t(left) / kBytes + kRate / 10;
                std::vector<int16_t> zeros(2 * n);
                pa_stream_write(stream_, zeros.data(), n * kBytes, nullptr, 0, PA_SEEK_RELATIVE_ON_READ);
                info = updatedTiming();
                if (info && !info->write_index_corrupt)
                    heard = std::min(playEnd, uint64_t(std::max<int64_t>(0, info->write_index)) / kBytes - n);
            }
            dropped = playEnd - heard;
            // Then it is corked, its silence flushed, and it goes: a paused or stopped disc
            // costs the server nothing (a stream kept, even corked, would hold the server
            // to mixing 40 ms ahead). The next play makes a new one, as it would of a
            // corked stream.
            corked_ = true;
            waitLocked(pa_stream_cork(stream_, 1, &PulseSink::onSuccess, this));
            waitLocked(pa_stream_flush(stream_, &PulseSink::onSuccess, this));
            dropStreamLocked();
        } else if (!streamReadyLocked()) {
            dropStreamLocked();
        }
        busy_ = false;
        pa_threaded_mainloop_unlock(loop_);
        return dropped;
    }

    uint64_t pending() const override {
        if (usingFallback_) return fallback_->pending();
        std::lock_guard g(snapLock_);
        return unheardSnapLocked();
    }

    // What is queued before a play written where the server reads, after the last play's
    // end, is the silence the server had mixed after it: no tail.
    uint64_t pendingTail(uint64_t rendered) const override {
        if (usingFallback_) return fallback_->pendingTail(rendered);
        std::lock_guard g(snapLock_);
        return tailEnd_ - std::min(tailEnd_, heardSnapLocked());
    }

    void setVolume(uint16_t left, uint16_t right) override {
        left_ = left;
        right_ = right;
        pa_threaded_mainloop_lock(loop_);
        if (streamReadyLocked()) {
            pa_cvolume cv = volume();
            if (pa_operation* op = pa_context_set_sink_input_volume(ctx_, pa_stream_get_index(stream_), &cv, nullptr, nullptr))
                pa_operation_unref(op);
        }
        pa_threaded_mainloop_unlock(loop_);
    }

private:
    pa_cvolume volume() const {
        pa_cvolume cv;
        cv.channels = 2;
        cv.values[0] = pa_sw_volume_from_linear(left_.load() / 65535.0);
        cv.values[1] = pa_sw_volume_from_linear(right_.load() / 65535.0);
        return cv;
    }

    // Waits, for a limited time, until `op` has run; false when it did not.
    bool waitLocked(pa_operation* op) {
        if (!op) return false;
        int64_t until = nowUs() + int64_t(kOpLimitUs);
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && nowUs() < until) {
            if (!ctx_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(ctx_))) break;
            waitWithLimitLocked(until);
        }
        bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        return done;
    }

    // One wait on the loop, woken at `until` at the latest.
    void waitWithLimitLocked(int64_t untilUs) {
        pa_time_event* t = nullptr;
        if (ctx_)
            t = pa_context_rttime_new(ctx_, pa_rtclock_now() + pa_usec_t(std::max<int64_t>(0, untilUs - nowUs())),
                                      &PulseSink::onWake, this);
        pa_threaded_mainloop_wait(loop_);
        if (t) pa_threaded_mainloop_get_api(loop_)->time_free(t);
    }

    // Connects the context and waits until it is ready or has failed, five seconds at most
    // (a server that hangs must not hold up the play).
    bool connectLocked() {
        dropStreamLocked();
        if (ctx_) {
            pa_context_set_state_callback(ctx_, nullptr, nullptr);
            pa_context_disconnect(ctx_);
            pa_context_unref(ctx_);
        }
        ctx_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "KORVA");
        if (!ctx_) return false;
        pa_context_set_state_callback(ctx_, &PulseSink::onContextState, this);
        if (pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        int64_t until = nowUs() + 5 * int64_t(PA_USEC_PER_SEC);
        bool ok = false;
        for (;;) {
            pa_context_state_t st = pa_context_get_state(ctx_);
            if (st == PA_CONTEXT_READY) ok = true;
            if (ok || !PA_CONTEXT_IS_GOOD(st) || nowUs() >= until) break;
            waitWithLimitLocked(until);
        }
        if (!ok && !quietConnect_)
            std::fprintf(stderr, "korva: no sound server%s\n", nowUs() >= until ? " (it did not answer)" : "");
        return ok;
    }

    bool streamReadyLocked() const { return stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY; }

    // A new stream, corked, on a context connected again if it has to be; waits until it
    // is ready.
    bool openStreamLocked() {
        dropStreamLocked();
        if (!ctx_ || pa_context_get_state(ctx_) != PA_CONTEXT_READY) {
            if (!connectLocked()) return false;
        }
        pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
        stream_ = pa_stream_new(ctx_, "CD audio", &spec, nullptr);
        if (!stream_) return false;
        pa_stream_set_state_callback(stream_, &PulseSink::onStreamState, this);
        pa_stream_set_write_callback(stream_, &PulseSink::onWrite, this);
        pa_stream_set_latency_update_callback(stream_, &PulseSink::onLatency, this);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = kTarget * kBytes;
        attr.prebuf = kTarget * kBytes;
        attr.minreq = kMinRequest * kBytes;
        attr.fragsize = uint32_t(-1);
        pa_cvolume cv = volume();
        // Not the library's interpolation: after an uncork it runs on from the last report
        // before the cork, and the listener would seem to be far ahead. snapshot() runs
        // the clock from each report instead.
        auto flags = pa_stream_flags_t(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_START_CORKED);
        {
            std::lock_guard g(snapLock_);
            written_ = 0;
            tailEnd_ = 0;
            playEnd_ = kNoEnd;
            snapSamples_ = 0;
            snapRunning_ = false;
        }
        corked_ = true;
        if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, &cv, nullptr) < 0) {
            dropStreamLocked();
            return false;
        }
        int64_t until = nowUs() + int64_t(kOpLimitUs);
        while (stream_ && pa_stream_get_state(stream_) == PA_STREAM_CREATING && nowUs() < until)
            waitWithLimitLocked(until);
        if (streamReadyLocked()) return true;
        dropStreamLocked();
        return false;
    }

    // The server's timing of the stream, asked for now; null when it did not answer.
    const pa_timing_info* updatedTiming() {
        if (!waitLocked(pa_stream_update_timing_info(stream_, &PulseSink::onSuccess, this))) return nullptr;
        return pa_stream_get_timing_info(stream_);
    }

    // As much silence as the server mixes ahead, and a little more.
    void padLocked() {
        pa_usec_t ahead = 0;
        if (const pa_timing_info* info = updatedTiming()) {
            ahead = info->sink_usec;
            snapshot();
        }
        pa_usec_t us = std::clamp(ahead + kPadMarginUs, kPadMinUs, kPadMaxUs);
        size_t n = size_t(us * kRate / PA_USEC_PER_SEC);
        std::vector<int16_t> zeros(2 * n);
        pa_stream_write(stream_, zeros.data(), n * kBytes, nullptr, 0, PA_SEEK_RELATIVE);
        std::lock_guard g(snapLock_);
        written_ += n;
    }

    void uncorkLocked() {
        if (!corked_ || !streamReadyLocked()) return;
        corked_ = false;
        if (pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(op);
        // The clock then runs: asked for now, not at the next automatic update.
        if (pa_operation* op = pa_stream_update_timing_info(stream_, nullptr, nullptr)) pa_operation_unref(op);
    }

    // The play's samples written and not yet heard (not the silence after its end).
    uint64_t unheardSnapLocked() const {
        uint64_t upTo = std::min(written_, playEnd_);
        return upTo - std::min(upTo, heardSnapLocked());
    }
    void setPlayEnd(uint64_t at) {
        std::lock_guard g(snapLock_);
        playEnd_ = at;
    }

    void dropStreamLocked() {
        cancelTimersLocked();
        if (!stream_) return;
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
        std::lock_guard g(snapLock_);
        written_ = 0;
        tailEnd_ = 0;
        playEnd_ = kNoEnd;
        snapSamples_ = 0;
        snapRunning_ = false;
    }

    void cancelTimersLocked() {
        for (pa_time_event** t : {&retry_, &endTimer_, &idleTimer_}) {
            if (*t) pa_threaded_mainloop_get_api(loop_)->time_free(*t);
            *t = nullptr;
        }
    }

    // Takes as much as the server asks for; with the drive behind, what there is. Between
    // plays the stream gets silence, so that it never runs dry: a stream that does is
    // started again, and the server takes its start into what it has mixed.
    void fill(bool mine = false) {
        if (!streamReadyLocked() || (busy_ && !mine)) return;
        size_t want = pa_stream_writable_size(stream_);
        if (want == size_t(-1)) return;
        if (overwrite_) want = std::max(want, overwriteLen_);
        if (active_ && !ended_) want = fillPlay(want);
        if (active_ && !ended_) return;  // the drive is behind, or the server has enough
        trailingSilence_ = 0;
        if (corked_ || want < kBytes) return;
        trailingSilence_ = want / kBytes;
        std::vector<int16_t> zeros(want / 2);
        pa_stream_write(stream_, zeros.data(), want / kBytes * kBytes, nullptr, 0, PA_SEEK_RELATIVE);
        std::lock_guard g(snapLock_);
        written_ += want / kBytes;
    }

    // The play's samples, up to `want` bytes; what is left of `want`.
    size_t fillPlay(size_t want) {
        while (want >= kBytes) {
            void* data = nullptr;
            size_t len = want;
            if (pa_stream_begin_write(stream_, &data, &len) < 0 || !data) return want;
            len = std::min(len, want) / kBytes * kBytes;
            Rendered r = render_(static_cast<int16_t*>(data), len / kBytes);
            if (r.samples > 0) {
                if (overwrite_ && overwriteAt_ >= 0) {
                    pa_stream_write(stream_, data, r.samples * kBytes, nullptr, overwriteAt_, PA_SEEK_ABSOLUTE);
                    std::lock_guard g(snapLock_);
                    written_ = uint64_t(overwriteAt_) / kBytes;
                } else if (overwrite_) {
                    pa_stream_write(stream_, data, r.samples * kBytes, nullptr, 0, PA_SEEK_RELATIVE_ON_READ);
                } else {
                    pa_stream_write(stream_, data, r.samples * kBytes, nullptr, 0, PA_SEEK_RELATIVE);
                }
                overwrite_ = false;
            } else {
                pa_stream_cancel_write(stream_);
            }
            {
                std::lock_guard g(snapLock_);
                written_ += r.samples;
            }
            want -= r.samples * kBytes;
            if (r.end) {
                // Silence goes on after it (below), so that its last piece is played out
                // and a play to be queued behind it finds the stream playing.
                ended_ = true;
                endAt_ = written_;
                setPlayEnd(endAt_);
                armEndTimer();
                break;
            }
            if (r.samples * kBytes < len) {
                armRetry();
                break;
            }
        }
        return want;
    }

    void armRetry() {
        if (retry_) return;
        retry_ = pa_context_rttime_new(ctx_, pa_rtclock_now() + kRetryUs, &PulseSink::onRetry, this);
    }

    // The end of the play is reported kLeadUs before its last sample is heard, always on
    // the loop's thread (start() runs on the caller's, who may hold the device's lock).
    void armEndTimer(bool onLoop = false) {
        if (!ended_ || endReported_) return;
        uint64_t heard = heardLocked();
        uint64_t left = endAt_ - std::min(endAt_, heard);
        pa_usec_t leftUs = pa_usec_t(left) * PA_USEC_PER_SEC / kRate;
        if (leftUs <= kLeadUs && onLoop) {
            endReported_ = true;
            armIdleTimer(leftUs);
            drained_(false);
            return;
        }
        // Looked at again then; the server's clock may have moved meanwhile.
        pa_usec_t wait = leftUs <= kLeadUs ? 0 : std::clamp<pa_usec_t>(leftUs - kLeadUs, 5000, 200000);
        if (endTimer_) pa_threaded_mainloop_get_api(loop_)->time_free(endTimer_);
        endTimer_ = pa_context_rttime_new(ctx_, pa_rtclock_now() + wait, &PulseSink::onEndTimer, this);
    }

    // The stream goes once it has had nothing to play for kIdleUs from `afterUs` on.
    void armIdleTimer(pa_usec_t afterUs = 0) {
        if (!ctx_) return;
        if (idleTimer_) pa_threaded_mainloop_get_api(loop_)->time_free(idleTimer_);
        idleTimer_ = pa_context_rttime_new(ctx_, pa_rtclock_now() + afterUs + kIdleUs, &PulseSink::onIdleTimer, this);
    }
    static void onIdleTimer(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* userdata) {
        auto* self = static_cast<PulseSink*>(userdata);
        api->time_free(e);
        self->idleTimer_ = nullptr;
        bool idle = !self->active_ || (self->ended_ && self->endReported_ && self->heardLocked() >= self->endAt_);
        if (idle && self->stream_) {
            self->dropStreamLocked();
            self->active_ = false;
        }
    }

    uint64_t heardSnapLocked() const {
        uint64_t heard = snapSamples_;
        if (snapRunning_) heard += uint64_t(std::max<int64_t>(0, nowUs() - snapAtUs_)) * kRate / 1000000;
        return heard;
    }
    uint64_t heardLocked() const {
        std::lock_guard g(snapLock_);
        return std::min(heardSnapLocked(), written_);
    }

    // Where the listener is, as of the server's report just received (never an older
    // one: it would put the listener back), for pending() to go on from at the pace of the
    // clock while the stream plays.
    void snapshot() {
        if (!stream_) return;
        pa_usec_t t = 0;
        if (pa_stream_get_time(stream_, &t) < 0) return;
        const pa_timing_info* info = pa_stream_get_timing_info(stream_);
        std::lock_guard g(snapLock_);
        uint64_t samples = t * kRate / PA_USEC_PER_SEC;
        bool running = info && info->playing && !corked_;
        snapSamples_ = samples;
        snapAtUs_ = nowUs();
        snapRunning_ = running;
    }

    // --- the server gone ---------------------------------------------------------------

    // The stream or the context failed, on the loop's thread. A play under way waits for
    // the server to come back and goes on from the sample that was being heard; without
    // one the output just closes.
    void lostLocked() {
        bool playing = active_ && !endReported_;
        uint64_t unheard = 0;
        {
            std::lock_guard g(snapLock_);
            unheard = unheardSnapLocked();
        }
        dropStreamLocked();
        active_ = false;
        ended_ = false;
        if (!playing) return;
        std::fprintf(stderr, "korva: the sound server went away; waiting for it to come back\n");
        // The engine takes the unheard samples again when the stream is back.
        if (lost_) lost_(unheard);
        {
            std::lock_guard g(reconnectLock_);
            reconnectWanted_ = true;
            if (!reconnector_.joinable()) reconnector_ = std::thread([this] { reconnectLoop(); });
        }
        reconnectChanged_.notify_all();
    }

    void cancelReconnect() {
        {
            std::lock_guard g(reconnectLock_);
            reconnectWanted_ = false;
        }
        reconnectChanged_.notify_all();
    }

    // A thread of its own, as connecting waits on the loop: every kReconnectMs while a lost
    // play waits, a new stream; the play fails when the server stays away.
    void reconnectLoop() {
        std::unique_lock g(reconnectLock_);
        for (;;) {
            reconnectChanged_.wait(g, [&] { return quit_ || reconnectWanted_; });
            if (quit_) return;
            int tries = kReconnectTries;
            while (reconnectWanted_ && !quit_) {
                if (reconnectChanged_.wait_for(g, std::chrono::microseconds(kReconnectUs),
                                               [&] { return quit_ || !reconnectWanted_; }))
                    break;
                g.unlock();
                pa_threaded_mainloop_lock(loop_);
                bool wanted;
                {
                    std::lock_guard w(reconnectLock_);
                    wanted = reconnectWanted_ && !quit_;
                }
                bool ok = false, failed = false;
                if (wanted) {
                    quietConnect_ = true;
                    ok = openStreamLocked();
                    quietConnect_ = false;
                    if (ok) {
                        std::fprintf(stderr, "korva: the sound server is back; the play goes on\n");
                        active_ = true;
                        padLocked();
                        fill();
                        uncorkLocked();
                    } else if (--tries == 0) {
                        std::fprintf(stderr, "korva: the sound server did not come back\n");
                        failed = true;
                        drained_(true);
                    }
                }
                pa_threaded_mainloop_unlock(loop_);
                g.lock();
                if (ok || failed) reconnectWanted_ = false;
            }
        }
    }

    // --- callbacks -----------------------------------------------------------------------

    static void onContextState(pa_context* c, void* userdata) {
        auto* self = static_cast<PulseSink*>(userdata);
        pa_threaded_mainloop_signal(self->loop_, 0);
        if (c == self->ctx_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(c)) && self->stream_) self->lostLocked();
    }
    static void onStreamState(pa_stream* s, void* userdata) {
        auto* self = static_cast<PulseSink*>(userdata);
        pa_threaded_mainloop_signal(self->loop_, 0);
        if (s != self->stream_) return;
        pa_stream_state_t st = pa_stream_get_state(s);
        if (st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED) {
            std::fprintf(stderr, "korva: the sound server's stream ended: %s\n",
                         pa_strerror(pa_context_errno(self->ctx_)));
            self->lostLocked();
        }
    }
    static void onSuccess(pa_stream*, int, void* userdata) {
        pa_threaded_mainloop_signal(static_cast<PulseSink*>(userdata)->loop_, 0);
    }
    static void onWake(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
        pa_threaded_mainloop_signal(static_cast<PulseSink*>(userdata)->loop_, 0);
    }
    static void onWrite(pa_stream* s, size_t, void* userdata) {
        auto* self = static_cast<PulseSink*>(userdata);
        if (s == self->stream_) self->fill();
    }
    static void onLatency(pa_stream* s, void* userdata) {
        auto* self = static_cast<PulseSink*>(userdata);
        if (s == self->stream_) self->snapshot();
    }
    static void onRetry(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* userdata) {
        auto* self = static_cast<PulseSink*>(userdata);
        api->time_free(e);
        self->retry_ = nullptr;
        self->fill();
    }
    static void onEndTimer(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* userdata) {
        auto* self = static_cast<PulseSink*>(userdata);
        api->time_free(e);
        self->endTimer_ = nullptr;
        self->armEndTimer(true);
    }

    RenderFn render_;
    DrainedFn drained_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* ctx_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* retry_ = nullptr;
    pa_time_event* endTimer_ = nullptr;
    pa_time_event* idleTimer_ = nullptr;
    bool quietConnect_ = false;
    bool active_ = false;       // a play takes samples (start() until stop())
    bool corked_ = true;
    bool busy_ = false;         // start() or stop() measures and writes: fill() waits
    bool ended_ = false;        // the play's last sample is written
    // The next write goes back over what is queued, from overwriteAt_ (bytes), and takes
    // at least overwriteLen_.
    bool overwrite_ = false;
    int64_t overwriteAt_ = 0;
    size_t overwriteLen_ = 0;
    bool endReported_ = false;  // ... and its end reported
    uint64_t endAt_ = 0;        // written_ at the end
    uint64_t trailingSilence_ = 0;  // samples of silence fill() wrote last, after the play
    std::atomic<uint16_t> left_{65535}, right_{65535};

    mutable std::mutex snapLock_;  // guards the six below; never held while calling out
    uint64_t written_ = 0;         // stereo samples written to the stream
    uint64_t tailEnd_ = 0;         // the end of the play the one under way was written behind
    static constexpr uint64_t kNoEnd = UINT64_MAX;
    uint64_t playEnd_ = kNoEnd;    // written_ at the end of the play, once written
    uint64_t snapSamples_ = 0;     // heard, as of snapAtUs_
    int64_t snapAtUs_ = 0;
    bool snapRunning_ = false;

    std::unique_ptr<AudioSink> fallback_;
    std::atomic<bool> usingFallback_{false};

    std::mutex reconnectLock_;  // guards the three below
    std::condition_variable reconnectChanged_;
    bool reconnectWanted_ = false;
    bool quit_ = false;
    std::thread reconnector_;
};

}  // namespace

std::unique_ptr<AudioSink> openPulseSink(RenderFn render, DrainedFn drained) {
    auto sink = std::make_unique<PulseSink>(std::move(render), std::move(drained));
    if (!sink->open()) return nullptr;
    return sink;
}

}  // namespace korva::mm
