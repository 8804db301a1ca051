// The sound server's own client library (its asynchronous API on a thread of its own),
// with two seconds queued that the server asks to refill half a second at a time: the
// output wakes about twice a second. The server sizes its own device buffer from these
// (what is queued less two requests: a second), so it too wakes seldom. A new play gets a new
// stream, so that nothing queued for the old one is heard; the volume is the stream's own,
// set on the server, so that it applies to what is queued too.
#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "platform/mmsystem/audio_out.h"

namespace korva::mm {
namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kBytes = 4;                 // one stereo sample
constexpr uint32_t kTarget = 2 * kRate;        // two seconds queued
constexpr uint32_t kMinRequest = kRate / 2;    // refilled half a second at a time
constexpr uint32_t kPrebuffer = kRate / 5;     // heard once a fifth of a second is queued
constexpr pa_usec_t kRetryUs = 100000;         // the drive behind: look again this soon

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
        if (!loop_) return;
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

    void start() override {
        pa_threaded_mainloop_lock(loop_);
        dropStreamLocked();
        // The server may have gone and come back since the last play.
        bool ok = pa_context_get_state(ctx_) == PA_CONTEXT_READY || connectLocked();
        if (ok) ok = newStreamLocked();
        pa_threaded_mainloop_unlock(loop_);
        if (ok) return;
        // No server: the play goes on, silently, at the pace of the clock.
        if (!fallback_) fallback_ = openNullSink(render_, drained_);
        usingFallback_ = true;
        fallback_->start();
    }

    uint64_t stop() override {
        if (usingFallback_.exchange(false)) return fallback_->stop();
        pa_threaded_mainloop_lock(loop_);
        uint64_t dropped = pending();
        dropStreamLocked();
        pa_threaded_mainloop_unlock(loop_);
        return dropped;
    }

    uint64_t pending() const override {
        if (usingFallback_) return fallback_->pending();
        std::lock_guard g(snapLock_);
        uint64_t heard = snapSamples_;
        if (snapRunning_) heard += uint64_t(std::max<int64_t>(0, nowUs() - snapAtUs_)) * kRate / 1000000;
        return written_ - std::min(written_, heard);
    }

    void setVolume(uint16_t left, uint16_t right) override {
        left_ = left;
        right_ = right;
        pa_threaded_mainloop_lock(loop_);
        if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY) {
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

    // Connects the context and waits until it is ready or has failed, five seconds at most
    // (a server that hangs must not hold up the play).
    bool connectLocked() {
        if (ctx_) {
            pa_context_disconnect(ctx_);
            pa_context_unref(ctx_);
        }
        ctx_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "KORVA");
        if (!ctx_) return false;
        pa_context_set_state_callback(ctx_, &PulseSink::onContextState, this);
        if (pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        timedOut_ = false;
        pa_time_event* limit = pa_context_rttime_new(ctx_, pa_rtclock_now() + 5 * PA_USEC_PER_SEC,
                                                     &PulseSink::onConnectTimeout, this);
        bool ok = false;
        for (;;) {
            pa_context_state_t st = pa_context_get_state(ctx_);
            if (st == PA_CONTEXT_READY) ok = true;
            if (ok || !PA_CONTEXT_IS_GOOD(st) || timedOut_) break;
            pa_threaded_mainloop_wait(loop_);
        }
        if (limit) pa_threaded_mainloop_get_api(loop_)->time_free(limit);
        if (!ok) std::fprintf(stderr, "korva: no sound server%s\n", timedOut_ ? " (it did not answer)" : "");
        return ok;
    }

    static void onConnectTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
        auto* self = static_cast<PulseSink*>(userdata);
        self->timedOut_ = true;
        pa_threaded_mainloop_signal(self->loop_, 0);
    }

    bool newStreamLocked() {
        pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
        stream_ = pa_stream_new(ctx_, "CD audio", &spec, nullptr);
        if (!stream_) return false;
        pa_stream_set_state_callback(stream_, &PulseSink::onStreamState, this);
        pa_stream_set_write_callback(stream_, &PulseSink::onWrite, this);
        pa_stream_set_latency_update_callback(stream_, &PulseSink::onLatency, this);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = kTarget * kBytes;
        attr.prebuf = kPrebuffer * kBytes;
        attr.minreq = kMinRequest * kBytes;
        attr.fragsize = uint32_t(-1);
        pa_cvolume cv = volume();
        auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        written_ = 0;
        ended_ = false;
        {
            std::lock_guard g(snapLock_);
            snapSamples_ = 0;
            snapRunning_ = false;
        }
        if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, &cv, nullptr) < 0) {
            dropStreamLocked();
            return false;
        }
        return true;
    }

    void dropStreamLocked() {
        if (retry_) {
            pa_threaded_mainloop_get_api(loop_)->time_free(retry_);
            retry_ = nullptr;
        }
        if (!stream_) return;
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
        std::lock_guard g(snapLock_);
        written_ = 0;
        snapSamples_ = 0;
        snapRunning_ = false;
    }

    // Takes as much as the server asks for; with the drive behind, what there is.
    void fill() {
        if (!stream_ || ended_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
        size_t want = pa_stream_writable_size(stream_);
        if (want == size_t(-1)) return;
        while (want >= kBytes) {
            void* data = nullptr;
            size_t len = want;
            if (pa_stream_begin_write(stream_, &data, &len) < 0 || !data) return;
            len = std::min(len, want) / kBytes * kBytes;
            Rendered r = render_(static_cast<int16_t*>(data), len / kBytes);
            if (r.samples > 0)
                pa_stream_write(stream_, data, r.samples * kBytes, nullptr, 0, PA_SEEK_RELATIVE);
            else
                pa_stream_cancel_write(stream_);
            {
                std::lock_guard g(snapLock_);
                written_ += r.samples;
            }
            want -= r.samples * kBytes;
            if (r.end) {
                ended_ = true;
                // Heard to its end: then the play ends. A stream dropped meanwhile cancels it.
                if (pa_operation* op = pa_stream_drain(stream_, &PulseSink::onDrained, this)) pa_operation_unref(op);
                break;
            }
            if (r.samples * kBytes < len) {
                armRetry();
                break;
            }
        }
        snapshot();
    }

    void armRetry() {
        if (retry_) return;
        retry_ = pa_context_rttime_new(ctx_, pa_rtclock_now() + kRetryUs, &PulseSink::onRetry, this);
    }

    // Where the listener is, for pending() to go on from between the server's reports.
    void snapshot() {
        if (!stream_) return;
        pa_usec_t t = 0;
        if (pa_stream_get_time(stream_, &t) < 0) return;
        const pa_timing_info* info = pa_stream_get_timing_info(stream_);
        std::lock_guard g(snapLock_);
        snapSamples_ = t * kRate / 1000000;
        snapAtUs_ = nowUs();
        snapRunning_ = info && info->playing;
    }

    static void onContextState(pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<PulseSink*>(self)->loop_, 0);
    }
    static void onStreamState(pa_stream* s, void* userdata) {
        auto* self = static_cast<PulseSink*>(userdata);
        if (s != self->stream_) return;
        pa_stream_state_t st = pa_stream_get_state(s);
        if (st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED) {
            std::fprintf(stderr, "korva: the sound server's stream ended: %s\n",
                         pa_strerror(pa_context_errno(self->ctx_)));
            self->dropStreamLocked();
            self->drained_(true);
        }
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
    static void onDrained(pa_stream* s, int, void* userdata) {
        auto* self = static_cast<PulseSink*>(userdata);
        if (s != self->stream_ || !self->ended_) return;
        // Heard to its end: the stream goes, so that nothing is kept up for it.
        self->dropStreamLocked();
        self->drained_(false);
    }

    RenderFn render_;
    DrainedFn drained_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* ctx_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* retry_ = nullptr;
    bool ended_ = false;
    bool timedOut_ = false;
    std::atomic<uint16_t> left_{65535}, right_{65535};

    mutable std::mutex snapLock_;  // guards the four below; never held while calling out
    uint64_t written_ = 0;         // stereo samples written to the stream
    uint64_t snapSamples_ = 0;     // heard, as of snapAtUs_
    int64_t snapAtUs_ = 0;
    bool snapRunning_ = false;

    std::unique_ptr<AudioSink> fallback_;
    std::atomic<bool> usingFallback_{false};
};

}  // namespace

std::unique_ptr<AudioSink> openPulseSink(RenderFn render, DrainedFn drained) {
    auto sink = std::make_unique<PulseSink>(std::move(render), std::move(drained));
    if (!sink->open()) return nullptr;
    return sink;
}

}  // namespace korva::mm
