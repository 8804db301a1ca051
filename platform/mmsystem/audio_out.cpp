/*
 * Picks the sound output by trying the candidates in order until one opens, with the null sink as
 * the last resort.
 */
#include "platform/mmsystem/audio_out.h"

#include <cstdio>
#include <cstdlib>

namespace korva::mm {

std::unique_ptr<AudioSink> openAudioSink(RenderFn render, DrainedFn drained) {
    if (const char* path = std::getenv("KORVA_AUDIO_CAPTURE"); path && *path) {
        // The callbacks are copied for each attempt, since a later one may still need them; only
        // the last moves them.
        if (auto sink = openCaptureSink(path, render, drained)) return sink;
    }
    // SDL_AUDIODRIVER chooses SDL's driver (the tests' capture with "disk").
    const char* sdl = std::getenv("SDL_AUDIODRIVER");
    if (!sdl || !*sdl) {
        if (auto sink = openPulseSink(render, drained)) return sink;
    }
    if (auto sink = openSdlSink(render, drained)) return sink;
    std::fprintf(stderr, "korva: no sound output; CD audio plays silently\n");
    return openNullSink(std::move(render), std::move(drained));
}

}  // namespace korva::mm
