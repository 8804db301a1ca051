// A display backend: where the virtual screen is shown and where input comes from.
// The headless backend has no output; the SDL2 backend shows a real window.
#pragma once

#include <cstdint>

namespace korva::display {

struct Backend {
    const char* name;
    // Opens the output; false (with a message already printed) when it cannot.
    bool (*open)();
    void (*close)();
    // Shows what changed on the screen (the dirty rectangle).
    void (*present)();
    // Sleeps until input arrives (delivered with pushInput), wake() is called, or the
    // real clock reaches `deadlineMs` (UINT64_MAX: no deadline).
    void (*wait)(uint64_t deadlineMs);
    // Wakes a wait() from any thread.
    void (*wake)();
};

extern const Backend headlessBackend;
extern const Backend sdlBackend;

// The backend in use (headless until one is chosen).
const Backend& backend();
void setBackend(const Backend& b);

}  // namespace korva::display
