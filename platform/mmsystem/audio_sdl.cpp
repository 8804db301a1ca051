// SDL2 audio with a buffer of 2048 samples: what SDL's disk driver writes is byte for byte
// what was rendered, so the tests capture through it.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/mmsystem/audio_out.h"

namespace korva::mm {
namespace {

class SdlSink : public AudioSink {
public:
    SdlSink(RenderFn render, DrainedFn drained) : render_(std::move(render)), drained_(std::move(drained)) {}

    // On failure the sink keeps what it got so far, and the destructor uses device_ and subsystem_
    // to undo just that part.
    bool open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "korva: no SDL sound output (%s)\n", SDL_GetError());
            return false;
        }
        subsystem_ = true;
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 2048;
        want.callback = &SdlSink::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // The last 0 allows no changes to the format, so SDL converts for the hardware and
        // callback() can rely on 16-bit stereo. The device starts paused, which lets capture_ be
        // set before the first callback.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            std::fprintf(stderr, "korva: no SDL sound output (%s)\n", SDL_GetError());
            return false;
        }
        const char* driver = SDL_GetCurrentAudioDriver();
        capture_ = driver && std::strcmp(driver, "disk") == 0;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    ~SdlSink() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool capture() const override { return capture_; }
    const char* name() const override { return "SDL audio"; }
    // SDL calls back for every buffer, so render() ends by itself; its buffer is short.
    uint64_t stop() override {
        // SDL holds this lock during a callback, so taking it waits until a running one has
        // returned.
        SDL_LockAudioDevice(device_);
        SDL_UnlockAudioDevice(device_);
        return 0;
    }

private:
    static void callback(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<SdlSink*>(userdata);
        // A frame is two 16-bit samples, so 8192 bytes make 2048 frames.
        size_t n = size_t(len) / 4;
        auto* out = reinterpret_cast<int16_t*>(stream);
        Rendered r = self->render_(out, n);
        // r.samples counts stereo frames and must not exceed n, or the subtraction wraps. With 500
        // of 2048 rendered, the remaining 1548 frames, 6192 bytes, become silence.
        std::memset(out + 2 * r.samples, 0, (n - r.samples) * 4);
        // Runs on SDL's audio thread, before the last buffer has been heard.
        if (r.end) self->drained_(false);
    }

    RenderFn render_;
    DrainedFn drained_;
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
    bool capture_ = false;
};

}  // namespace

std::unique_ptr<AudioSink> openSdlSink(RenderFn render, DrainedFn drained) {
    auto sink = std::make_unique<SdlSink>(std::move(render), std::move(drained));
    if (!sink->open()) return nullptr;
    return sink;
}

}  // namespace korva::mm
