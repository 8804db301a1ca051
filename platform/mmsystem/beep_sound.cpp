// Makes MessageBeep audible in a real run: USER calls the sound registered here for each
// beep, a short tone through SDL audio, opened the first time a beep sounds. Silent when
// there is no sound device.
#include <SDL.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "platform/mmsystem/beep_sound.h"
#include "platform/user/loop.h"

namespace korva::mm {
namespace {

SDL_AudioDeviceID device = 0;
bool tried = false;
std::mutex lock;

void playBeep(unsigned type) {
    std::lock_guard<std::mutex> g(lock);
    if (!tried) {
        tried = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want{}, have{};
            want.freq = 22050;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 512;
            device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (device) SDL_PauseAudioDevice(device, 0);
        }
    }
    if (!device) return;
    // The exclamation and stop beeps are lower than the plain one.
    double freq = (type == 0x30 || type == 0x10) ? 660.0 : 880.0;
    const int rate = 22050, count = rate / 8;
    std::vector<int16_t> samples(count);
    for (int i = 0; i < count; ++i) {
        double env = std::min(1.0, (count - i) / 400.0) * std::min(1.0, i / 40.0);
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(6000 * env * std::sin(2 * M_PI * freq * i / rate));
    }
    SDL_QueueAudio(device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
}

}  // namespace

void installBeepSound() { user::setBeepSound(playBeep); }

}  // namespace korva::mm
