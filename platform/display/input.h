// Input events as the backends deliver them to USER, in screen coordinates.
#pragma once

#include <cstdint>

namespace korva::display {

struct InputEvent {
    // quit: the display window was closed; endSession: the session ends (SIGTERM, SIGHUP).
    enum class Kind { mouseMove, buttonDown, buttonUp, keyDown, keyUp, character, quit, endSession };
    Kind kind = Kind::mouseMove;
    int x = 0, y = 0;        // pointer position on the virtual screen
    int button = 1;          // 1 left, 2 right
    uint16_t vk = 0;         // virtual key for keyDown / keyUp
    bool alt = false;        // Alt held with the key
    uint8_t ch = 0;          // cp1252 character for `character`
};

// Queues an event for the message loop; safe from any thread.
void pushInput(const InputEvent& ev);

// The message loop lives in USER, above this layer: USER registers where the events go
// when it starts. Events pushed before then wait and are handed over, in order, at that.
using InputSink = void (*)(const InputEvent& ev);
void setInputSink(InputSink sink);

}  // namespace korva::display
