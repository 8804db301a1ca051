#include "platform/mmsystem/audio_out.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace korva::mm {
namespace {

class SdlSink : public AudioSink {
public:
    static std::unique_ptr<AudioSink> open(RenderFn render) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "korva: no sound output (%s); CD audio plays silently\n", SDL_GetError());
            return nullptr;
        }
        auto sink = std::unique_ptr<SdlSink>(new SdlSink(std::move(render)));
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 2048;
        want.callback = &SdlSink::callback;
        want.userdata = sink.get();
        SDL_AudioSpec have{};
        sink->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (sink->device_ == 0) {
            std::fprintf(stderr, "korva: no sound output (%s); CD audio plays silently\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            sink->subsystem_ = false;
            return nullptr;
        }
        const char* driver = SDL_GetCurrentAudioDriver();
        sink->capture_ = driver && std::strcmp(driver, "disk") == 0;
        SDL_PauseAudioDevice(sink->device_, 0);
        return sink;
    }

    ~SdlSink() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool capture() const override { return capture_; }
    const char* name() const override { return "SDL audio"; }

private:
    explicit SdlSink(RenderFn render) : render_(std::move(render)) {}

    static void callback(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<SdlSink*>(userdata);
        self->render_(reinterpret_cast<int16_t*>(stream), size_t(len) / 4);
    }

    RenderFn render_;
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = true;
    bool capture_ = false;
};

class NullSink : public AudioSink {
public:
    explicit NullSink(RenderFn render) : render_(std::move(render)) {
        thread_ = std::thread([this] { run(); });
    }
    ~NullSink() override {
        quit_ = true;
        thread_.join();
    }
    bool capture() const override { return false; }
    const char* name() const override { return "null sink"; }

private:
    void run() {
        using namespace std::chrono;
        std::vector<int16_t> scratch(2 * 2048);
        auto start = steady_clock::now();
        uint64_t taken = 0;
        while (!quit_) {
            std::this_thread::sleep_for(milliseconds(10));
            auto due = uint64_t(duration_cast<microseconds>(steady_clock::now() - start).count()) * 44100 / 1000000;
            while (taken < due && !quit_) {
                size_t n = size_t(std::min<uint64_t>(due - taken, 2048));
                render_(scratch.data(), n);
                taken += n;
            }
        }
    }

    RenderFn render_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioSink> openAudioSink(RenderFn render) {
    if (auto sink = SdlSink::open(render)) return sink;
    return openNullSink(std::move(render));
}

std::unique_ptr<AudioSink> openNullSink(RenderFn render) { return std::make_unique<NullSink>(std::move(render)); }

}  // namespace korva::mm
