// The SDL2 backend on a real desktop: every visible top-level window of the layer is a
// native undecorated window of its own (sdl_windows.cpp), and the virtual screen is the
// size of the real display, so that the layer's positions are the desktop's. present()
// copies only what changed into the windows it touches; wait() blocks in
// SDL_WaitEventTimeout, so an idle program sleeps until input, a wake or its deadline.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/input.h"
#include "platform/display/screen.h"
#include "platform/display/sdl_input.h"
#include "platform/display/sdl_probe.h"
#include "platform/display/sdl_testing.h"
#include "platform/display/sdl_windows.h"
#include "platform/display/sdl_x11.h"
#include "platform/display/top_levels.h"
#include "platform/kernel/clock.h"

namespace korva::display {

namespace {

// The smallest screen the layer is laid out for: a display this many times as large (a
// high-density one) shows every window at that integer scale.
constexpr int baseWidth = 1024, baseHeight = 768;

struct State {
    bool open = false;
    bool presented = false;     // the first present printed the ready line
    bool videoStarted = false;  // this backend started SDL's video subsystem
    uint16_t keyMod = 0;        // the modifiers as of the latest key event handled
    InputEvent lastMove{.kind = InputEvent::Kind::quit};  // the latest pointer move given
};

// Touched only by the thread that opened the backend (the message loop's).
State state;

// wake() may come from any thread: it reads these under the mutex, close() clears them.
std::mutex wakeMutex;
Uint32 wakeEventType = 0;  // 0 while the backend is closed
std::thread::id windowThread;
std::atomic<bool> wakePending{false};

const char* envOrNull(const char* name) { return std::getenv(name); }

void fail(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void closeSdl() {
    {
        std::lock_guard lock(wakeMutex);
        wakeEventType = 0;
    }
    sdlwindows::closeAll();
    if (state.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    state = State{};
}

bool openSdl() {
    sdlprobe::Environment env{envOrNull("DISPLAY"), envOrNull("WAYLAND_DISPLAY"), envOrNull("SDL_VIDEODRIVER")};
    if (std::string reason = sdlprobe::missingDisplay(env, nullptr); !reason.empty()) {
        fail(sdlprobe::noDisplayMessage(reason));
        return false;
    }
    // Signals keep their usual meaning; the layer does not hold the screen saver off;
    // a click on an inactive window reaches the program, as on Windows.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The program decides what closing a window means (WM_CLOSE); closing the last one
    // does not end it behind its back.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The pointer is held for the layer while one of its windows has the capture
    // (sdl_windows.cpp); SDL's own hold of it while a button is down would end that hold
    // at the button's release.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // The windows place themselves on the screen: on a Wayland desktop that needs
    // XWayland, where a client may position its windows. The user's SDL_VIDEODRIVER wins.
    if (env.display && *env.display && env.waylandDisplay && *env.waylandDisplay)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // Window surfaces drawn in memory and shown through shared memory: an OpenGL surface
    // on a software rasteriser (a virtual display, a machine without a GPU driver) keeps
    // a dozen threads that wake at every frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fail(sdlprobe::noDisplayMessage(std::string("cannot start video: ") + SDL_GetError()));
        return false;
    }
    state.videoStarted = true;
    if (std::string_view(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") == "x11") {
        sdlx11::ignoreLateWakes();
        sdlx11::endSessionWhenLost();
    }
    if (std::string reason = sdlprobe::missingDisplay(env, SDL_GetCurrentVideoDriver()); !reason.empty()) {
        fail(sdlprobe::noDisplayMessage(reason));
        closeSdl();
        return false;
    }

    // The layer's screen is the display's, at the scale that keeps it at least the base
    // size; the work area is what the desktop's panels leave of it.
    SDL_Rect bounds{0, 0, baseWidth, baseHeight};
    if (SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
        bounds = SDL_Rect{0, 0, baseWidth, baseHeight};
    SDL_Rect usable = bounds;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) usable = bounds;
    int scale = sdlprobe::fitScale(bounds.w, bounds.h, baseWidth, baseHeight);
    sdlwindows::setGeometry(bounds.x, bounds.y, scale);
    resetScreen(bounds.w / scale, bounds.h / scale);
    int left = (usable.x - bounds.x + scale - 1) / scale, top = (usable.y - bounds.y + scale - 1) / scale;
    setWorkArea(RECT{static_cast<int16_t>(left), static_cast<int16_t>(top),
                     static_cast<int16_t>((usable.x - bounds.x + usable.w) / scale),
                     static_cast<int16_t>((usable.y - bounds.y + usable.h) / scale)});

    Uint32 type = SDL_RegisterEvents(1);
    if (type == static_cast<Uint32>(-1)) {
        fail(std::string("korva: cannot start the display: ") + SDL_GetError());
        closeSdl();
        return false;
    }
    {
        std::lock_guard lock(wakeMutex);
        wakeEventType = type;
        windowThread = std::this_thread::get_id();
        wakePending = false;
    }
    state.open = true;
    // Files dropped on the windows (XDND on X11), for a program that takes them.
    SDL_EventState(SDL_DROPFILE, dropSink() ? SDL_ENABLE : SDL_DISABLE);
    SDL_StartTextInput();
    state.keyMod = static_cast<uint16_t>(SDL_GetModState());
    return true;
}

void presentSdl() {
    if (!state.open) return;
    bool drawn = sdlwindows::present();
    if (drawn && !state.presented) {
        state.presented = true;
        std::printf("korva: ready\n");
        std::fflush(stdout);
    }
}

void pushWindowEvent(InputEvent::Kind kind, uint16_t window, std::vector<InputEvent>& inputs, int x = 0, int y = 0) {
    InputEvent e{.kind = kind, .x = x, .y = y};
    e.window = window;
    inputs.push_back(e);
}

// The SDL window an event came from, 0 for none.
Uint32 windowOf(const SDL_Event& ev) {
    switch (ev.type) {
    case SDL_MOUSEMOTION: return ev.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return ev.button.windowID;
    case SDL_MOUSEWHEEL: return ev.wheel.windowID;
    default: return 0;
    }
}

// Handles one SDL event; true when a window needs drawing again.
bool handleEvent(const SDL_Event& ev, std::vector<InputEvent>& inputs) {
    if (ev.type == wakeEventType) {
        wakePending = false;
        return false;
    }
    using Kind = InputEvent::Kind;
    switch (ev.type) {
    case SDL_DROPFILE: {
        DropSink sink = dropSink();
        if (sink && ev.drop.file) sink(ev.drop.file);
        SDL_free(ev.drop.file);
        return false;
    }
    case SDL_WINDOWEVENT: {
        Uint32 id = ev.window.windowID;
        sdlwindows::Found f;
        bool known = sdlwindows::find(id, f);
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            sdlwindows::redrawWhole(id);
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            if (known && f.id) pushWindowEvent(Kind::close, f.id, inputs);
            return false;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (known && f.id && sdlwindows::focusFromDesktop(id)) pushWindowEvent(Kind::activate, f.id, inputs);
            return false;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (known && sdlwindows::minimizedByDesktop(id)) pushWindowEvent(Kind::minimize, f.id, inputs);
            return false;
        case SDL_WINDOWEVENT_MOVED: {
            int x = 0, y = 0;
            if (known && sdlwindows::moveFromDesktop(id, ev.window.data1, ev.window.data2, x, y))
                pushWindowEvent(Kind::moved, f.id, inputs, x, y);
            return false;
        }
        default: return false;
        }
    }
    default: {
        state.keyMod = sdlinput::modifiersAfter(ev, state.keyMod);
        const Screen& s = screen();
        sdlinput::PointerSpace space{.scale = sdlwindows::scale(), .width = s.width, .height = s.height};
        sdlwindows::Found f;
        SDL_Event at = ev;
        Uint32 id = windowOf(ev);
        if (id && sdlwindows::find(id, f)) {
            space.originX = f.originX;
            space.originY = f.originY;
            space.window = f.id;
        }
        int x = 0, y = 0;
        bool pointer = ev.type == SDL_MOUSEMOTION || ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP;
        if (sdlwindows::grabbedMotion(ev, x, y, f)) {
            // Wherever the pointer is, in screen coordinates: SDL names no window outside them.
            space.originX = space.originY = 0;
            space.window = f.id;
            at = SDL_Event{};
            at.type = SDL_MOUSEMOTION;
            at.motion.x = x;
            at.motion.y = y;
        } else if (sdlwindows::grabbedButton(ev)) {
            return false;
        } else if (pointer && sdlwindows::pointerFromDisplay(id, x, y, ev.type != SDL_MOUSEMOTION)) {
            space.originX = space.originY = 0;
            if (ev.type == SDL_MOUSEMOTION)
                at.motion.x = x, at.motion.y = y;
            else
                at.button.x = x, at.button.y = y;
        }
        size_t before = inputs.size();
        sdlinput::translate(at, state.keyMod, space, inputs);
        // While the pointer is held, SDL's own motion for the display's first one off its
        // windows says the same again.
        if (inputs.size() == before + 1 && inputs.back().kind == Kind::mouseMove) {
            const InputEvent m = inputs.back();
            const InputEvent& last = state.lastMove;
            if (sdlwindows::pointerHeld() && last.kind == Kind::mouseMove && last.x == m.x && last.y == m.y &&
                last.window == m.window)
                inputs.pop_back();
            state.lastMove = m;
        }
        return false;
    }
    }
}

void waitSdl(uint64_t deadlineMs) {
    if (!state.open) return;
    SDL_Event ev;
    int got;
    if (deadlineMs == UINT64_MAX) {
        got = SDL_WaitEvent(&ev);
    } else {
        // Two milliseconds more: SDL counts its timeout in whole milliseconds of its own
        // clock, which round toward zero from its start (so a tick may come up to one
        // early), and the layer's clock cuts its own fractions as well; with only one more
        // the wait ended a millisecond before the deadline now and then, and the loop
        // waited a second time for nothing.
        uint64_t now = clock::nowMs();
        got = deadlineMs > now
                  ? SDL_WaitEventTimeout(&ev, static_cast<int>(std::min<uint64_t>(deadlineMs - now + 2, INT_MAX)))
                  : SDL_PollEvent(&ev);
    }
    std::vector<InputEvent> inputs;
    bool redraw = false, windowEvents = false;
    while (got) {
        redraw |= handleEvent(ev, inputs);
        windowEvents |= ev.type == SDL_WINDOWEVENT;
        got = SDL_PollEvent(&ev);
    }
    if (windowEvents) sdlwindows::renewGrab();
    for (const InputEvent& in : inputs) pushInput(in);
    if (redraw) presentSdl();
}

void wakeSdl() {
    std::lock_guard lock(wakeMutex);
    // The window's own thread is not waiting and looks at its queue before it does, so
    // its wakes (it queues the input it took) would only cost an empty turn of the loop.
    // One pending wake is enough; more would only fill SDL's queue.
    if (wakeEventType == 0 || std::this_thread::get_id() == windowThread || wakePending.exchange(true)) return;
    SDL_Event ev{};
    ev.type = wakeEventType;
    if (SDL_PushEvent(&ev) != 1) wakePending = false;
}

}  // namespace

bool sdlReadWindow(uint16_t window, std::vector<uint32_t>& pixels, int& width, int& height) {
    return sdlwindows::read(window, pixels, width, height);
}

const Backend sdlBackend = {
    .name = "sdl",
    .open = openSdl,
    .close = closeSdl,
    .present = presentSdl,
    .wait = waitSdl,
    .wake = wakeSdl,
};

}  // namespace korva::display
