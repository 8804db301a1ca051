// The SDL2 backend: one window showing the whole virtual screen, integer-scaled with
// nearest-neighbour sampling. present() uploads only the dirty rectangle; wait() blocks
// in SDL_WaitEventTimeout, so an idle program sleeps until input, a wake or its deadline.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/input.h"
#include "platform/display/screen.h"
#include "platform/display/sdl_input.h"
#include "platform/display/sdl_probe.h"
#include "platform/display/sdl_testing.h"
#include "platform/kernel/clock.h"

namespace korva::display {

namespace {

// Room left for the window manager's title bar when choosing the scale.
constexpr int decorationAllowance = 48;

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  // the texture's size: the virtual screen's
    bool uploadAll = true;      // the texture lost its contents or was never filled
    bool presented = false;     // the first present printed the ready line
    bool videoStarted = false;  // this backend started SDL's video subsystem
    uint16_t keyMod = 0;        // the modifiers as of the latest key event handled
};

// Touched only by the thread that opened the window (the message loop's).
Window win;

// wake() may come from any thread: it reads these under the mutex, close() clears them.
std::mutex wakeMutex;
Uint32 wakeEventType = 0;  // 0 while no window is open
std::thread::id windowThread;
std::atomic<bool> wakePending{false};

const char* envOrNull(const char* name) { return std::getenv(name); }

void fail(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

bool createTexture(int width, int height) {
    if (win.texture) SDL_DestroyTexture(win.texture);
    win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!win.texture) return false;
    win.width = width;
    win.height = height;
    win.uploadAll = true;
    SDL_RenderSetLogicalSize(win.renderer, width, height);
    SDL_RenderSetIntegerScale(win.renderer, SDL_TRUE);
    return true;
}

void render() {
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
    SDL_RenderPresent(win.renderer);
}

void closeSdl() {
    {
        std::lock_guard lock(wakeMutex);
        wakeEventType = 0;
    }
    if (win.texture) SDL_DestroyTexture(win.texture);
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    if (win.window) SDL_DestroyWindow(win.window);
    if (win.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    win = Window{};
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
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // SDL's own software renderer, shown through shared memory: a screen of this size
    // costs about 2 ms a frame, and nothing else runs. An OpenGL renderer on a software
    // rasteriser (a virtual display, a machine without a GPU driver) keeps a dozen threads
    // that wake at every frame. The user's SDL_RENDER_DRIVER still wins over these.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fail(sdlprobe::noDisplayMessage(std::string("cannot start video: ") + SDL_GetError()));
        return false;
    }
    win.videoStarted = true;
    if (std::string reason = sdlprobe::missingDisplay(env, SDL_GetCurrentVideoDriver()); !reason.empty()) {
        fail(sdlprobe::noDisplayMessage(reason));
        closeSdl();
        return false;
    }

    const Screen& s = screen();
    SDL_Rect area{0, 0, s.width, s.height};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) SDL_GetDisplayBounds(0, &area);
    int scale = sdlprobe::fitScale(area.w, area.h - decorationAllowance, s.width, s.height);

    win.window = SDL_CreateWindow("KORVA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width * scale,
                                  s.height * scale, SDL_WINDOW_SHOWN);
    if (win.window) win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    if (win.window && !win.renderer) {
        // Some video drivers (Wayland's) have no window surface of their own for the
        // software renderer: take what SDL offers then.
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    }
    if (!win.renderer || !createTexture(s.width, s.height)) {
        fail(std::string("korva: cannot create the window: ") + SDL_GetError());
        closeSdl();
        return false;
    }
    Uint32 type = SDL_RegisterEvents(1);
    if (type == static_cast<Uint32>(-1)) {
        fail(std::string("korva: cannot create the window: ") + SDL_GetError());
        closeSdl();
        return false;
    }
    {
        std::lock_guard lock(wakeMutex);
        wakeEventType = type;
        windowThread = std::this_thread::get_id();
        wakePending = false;
    }
    SDL_StartTextInput();
    win.keyMod = static_cast<uint16_t>(SDL_GetModState());
    return true;
}

void presentSdl() {
    if (!win.renderer) return;
    Screen& s = screen();
    RECT dirty = takeDirty();
    if (s.pixels.size() < static_cast<size_t>(s.width) * s.height) return;
    if ((s.width != win.width || s.height != win.height) && !createTexture(s.width, s.height)) return;

    SDL_Rect r = sdlUploadRect(dirty, win.width, win.height);
    if (win.uploadAll) r = SDL_Rect{0, 0, win.width, win.height};
    bool changed = r.w > 0 && r.h > 0;
    if (changed) {
        const uint32_t* first = s.pixels.data() + static_cast<size_t>(r.y) * s.width + r.x;
        SDL_UpdateTexture(win.texture, &r, first, s.width * static_cast<int>(sizeof(uint32_t)));
        win.uploadAll = false;
    }
    if (changed || !win.presented) render();
    if (!win.presented) {
        win.presented = true;
        std::printf("korva: ready\n");
        std::fflush(stdout);
    }
}

// Handles one SDL event; true when the window needs drawing again.
bool handleEvent(const SDL_Event& ev, std::vector<InputEvent>& inputs) {
    if (ev.type == wakeEventType) {
        wakePending = false;
        return false;
    }
    switch (ev.type) {
    case SDL_WINDOWEVENT:
        return ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
               ev.window.event == SDL_WINDOWEVENT_RESTORED;
    case SDL_RENDER_TARGETS_RESET:
        win.uploadAll = true;
        return true;
    case SDL_RENDER_DEVICE_RESET:
        createTexture(win.width, win.height);
        return true;
    default:
        win.keyMod = sdlinput::modifiersAfter(ev, win.keyMod);
        sdlinput::translate(ev, win.keyMod, win.width, win.height, inputs);
        return false;
    }
}

void waitSdl(uint64_t deadlineMs) {
    if (!win.renderer) return;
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
    bool redraw = false;
    while (got) {
        redraw |= handleEvent(ev, inputs);
        got = SDL_PollEvent(&ev);
    }
    for (const InputEvent& in : inputs) pushInput(in);
    if (redraw) {
        if (win.uploadAll)
            presentSdl();
        else
            render();
    }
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

SDL_Rect sdlUploadRect(const RECT& dirty, int width, int height) {
    int left = std::max<int>(dirty.left, 0), top = std::max<int>(dirty.top, 0);
    int right = std::min<int>(dirty.right, width), bottom = std::min<int>(dirty.bottom, height);
    if (right <= left || bottom <= top) return SDL_Rect{0, 0, 0, 0};
    return SDL_Rect{left, top, right - left, bottom - top};
}

bool sdlReadWindow(std::vector<uint32_t>& pixels) {
    if (!win.renderer) return false;
    pixels.assign(static_cast<size_t>(win.width) * win.height, 0);
    // Read the frame before it is presented: after a present the back buffer is undefined.
    SDL_RenderClear(win.renderer);
    SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
    bool ok = SDL_RenderReadPixels(win.renderer, nullptr, SDL_PIXELFORMAT_XRGB8888, pixels.data(),
                                   win.width * static_cast<int>(sizeof(uint32_t))) == 0;
    SDL_RenderPresent(win.renderer);
    return ok;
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
