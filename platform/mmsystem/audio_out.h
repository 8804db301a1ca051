// Sound output: SDL2 audio at 44100 Hz, 16-bit stereo, or, when no sound device opens, a
// null sink that takes the samples at the pace of the real clock and drops them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace korva::mm {

// Fills `samples` interleaved stereo samples; called on the output's own thread.
using RenderFn = std::function<void(int16_t* out, size_t samples)>;

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // True when the output only captures (SDL's disk driver): it must never run short, so
    // the engine waits for the drive as long as it takes.
    virtual bool capture() const = 0;
    virtual const char* name() const = 0;
};

// SDL2 audio if a device opens, else the null sink.
std::unique_ptr<AudioSink> openAudioSink(RenderFn render);
std::unique_ptr<AudioSink> openNullSink(RenderFn render);

}  // namespace korva::mm
