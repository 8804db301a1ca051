// Input events as the backends deliver them to USER, in screen coordinates.
#pragma once

#include <cstdint>
#include <string>

namespace korva::display {

struct InputEvent {
    // quit: the display window was closed; endSession: the session ends (SIGTERM, SIGHUP).
    // From native windows (`window` names the top-level one): activate, the desktop gave
    // it the focus; close, the desktop asked it to close; moved, the desktop moved it to
    // (x, y); minimize, the desktop minimised it (its taskbar button).
    // wheel: the mouse wheel turned `wheel` notches (positive away from the user).
    enum class Kind { mouseMove, buttonDown, buttonUp, keyDown, keyUp, character, quit, endSession,
                      activate, close, moved, minimize, wheel };
    Kind kind = Kind::mouseMove;
    int x = 0, y = 0;        // pointer position on the virtual screen
    int button = 1;          // 1 left, 2 right
    uint16_t vk = 0;         // virtual key for keyDown / keyUp
    bool alt = false;        // Alt held with the key
    uint8_t ch = 0;          // cp1252 character for `character`
    int wheel = 0;           // notches for `wheel`
    // The top-level window whose native window the event came from (0: none, or the one
    // screen): a pointer event hits only that window, as it is what the person sees.
    uint16_t window = 0;
};

// Queues an event for the message loop; safe from any thread.
void pushInput(const InputEvent& ev);

// The message loop lives in USER, above this layer: USER registers where the events go
// when it starts. Events pushed before then wait and are handed over, in order, at that.
using InputSink = void (*)(const InputEvent& ev);
void setInputSink(InputSink sink);

// The display went away under the program (the X server ended) and the program cannot go
// on. USER registers what is done then, on the message loop's thread, before the program
// ends: the end of the session, so that the settings are saved. The backend calls
// displayLost, which runs it once.
using DisplayLostHandler = void (*)();
void setDisplayLostHandler(DisplayLostHandler handler);
void displayLost();

// A file dropped on one of the program's windows (the desktop's drag and drop), by its
// local path. Windows take drops only while a sink is registered, which must be done
// before the backend opens. The sink is called on the thread that waits for the display's
// events, in the middle of that wait: it should only note the path.
using DropSink = void (*)(const std::string& path);
void setDropSink(DropSink sink);
DropSink dropSink();

}  // namespace korva::display
