// The SDL backend's native windows. Each visible top-level window of the layer gets an
// undecorated native window of its own size at its own place; the layer still composes
// every window into the one virtual screen, and a present copies each window's part of
// it, where it changed, into that window's surface (integer-scaled, nearest neighbour).
// Native stacking, always-on-top, ownership, titles and icons follow the layer's list.
#include "platform/display/sdl_windows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/screen.h"
#include "platform/display/sdl_input.h"
#include "platform/display/sdl_x11.h"
#include "platform/display/top_levels.h"

namespace korva::display::sdlwindows {

namespace {

using Kind = TopLevel::Kind;

// A focus or position event this soon after the backend raised or moved the window is
// taken as the echo of that request, not as the desktop's own doing.
constexpr Uint32 echoMs = 400;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

struct Native {
    uint16_t id = 0;  // the layer's window; 0 for an outline strip
    SDL_Window* window = nullptr;
    Uint32 sdlId = 0;
    Kind kind = Kind::main;
    RECT rect{};
    bool topmost = false;
    uint16_t owner = 0;
    std::string title;
    std::vector<uint32_t> icon;
    bool shown = false;
    bool whole = true;     // draw the whole window at the next present
    // The screen's pixels the window shows, as last drawn (rect's size, row by row): a
    // part that has not changed is not sent again, which would cost a round trip to the
    // display server for every repaint that painted the same.
    std::vector<uint32_t> drawn;
    Uint32 raisedAt = 0;   // SDL ticks of the backend's latest raise
    Uint32 movedAt = 0;    // and of its latest move

    Native() = default;
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    ~Native() {
        if (window) SDL_DestroyWindow(window);
    }
};

int originX = 0, originY = 0, pixelScale = 1;
// The layer's windows, in the order last applied (the top first), and the drag outline's
// four strips (top, bottom, left, right). Never destroyed at exit: when the display
// server has gone (the session ended), Xlib exits the program, and destroying windows
// from a static destructor then would wait forever for the dead server's answer.
std::vector<std::unique_ptr<Native>>& natives = *new std::vector<std::unique_ptr<Native>>;
std::array<std::unique_ptr<Native>, 4>& strips = *new std::array<std::unique_ptr<Native>, 4>;
uint64_t appliedVersion = UINT64_MAX;
uint16_t appliedActive = 0;
uint32_t appliedRaises = 0;  // the list's raise requests carried out
bool captured = false;

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }
bool emptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

Uint32 flagsFor(Kind kind, bool topmost) {
    Uint32 f = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    // Pop-up menus are override-redirect windows: no window manager places, decorates or
    // focuses them. Dialogs and message boxes stay out of the taskbar; the main window
    // (and its icon, the same window minimised) is there.
    if (kind == Kind::popup) f |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
    if (kind == Kind::dialog) f |= SDL_WINDOW_SKIP_TASKBAR;
    if (topmost) f |= SDL_WINDOW_ALWAYS_ON_TOP;
    return f;
}

bool sameFlags(Kind a, Kind b) {
    auto group = [](Kind k) { return k == Kind::icon ? Kind::main : k; };
    return group(a) == group(b);
}

Native* byId(uint16_t id) {
    for (auto& n : natives)
        if (n->id == id) return n.get();
    return nullptr;
}

Native* bySdlId(Uint32 sdlId) {
    for (auto& n : natives)
        if (n->sdlId == sdlId) return n.get();
    for (auto& s : strips)
        if (s && s->sdlId == sdlId) return s.get();
    return nullptr;
}

void placeNative(Native& n, const RECT& r) {
    bool sized = width(r) != width(n.rect) || height(r) != height(n.rect);
    bool moved = r.left != n.rect.left || r.top != n.rect.top;
    n.rect = r;
    if (!n.window) return;
    if (sized) {
        SDL_SetWindowSize(n.window, width(r) * pixelScale, height(r) * pixelScale);
        n.whole = true;
    }
    if (moved) {
        SDL_SetWindowPosition(n.window, originX + r.left * pixelScale, originY + r.top * pixelScale);
        n.movedAt = SDL_GetTicks();
        // It shows another part of the screen now.
        n.whole = true;
    }
}

void setIcon(Native& n, const std::vector<uint32_t>& icon) {
    n.icon = icon;
    if (icon.size() != 32 * 32) return;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> s(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(icon.data()), 32, 32, 32, 32 * 4, SDL_PIXELFORMAT_ARGB8888));
    if (s) SDL_SetWindowIcon(n.window, s.get());
}

std::unique_ptr<Native> createNative(uint16_t id, Kind kind, const RECT& r, bool topmost, const std::string& title) {
    auto n = std::make_unique<Native>();
    n->id = id;
    n->kind = kind;
    n->rect = r;
    n->topmost = topmost;
    n->title = title;
    Uint32 flags = id ? flagsFor(kind, topmost)
                      : (SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR |
                         SDL_WINDOW_ALWAYS_ON_TOP);
    n->window = SDL_CreateWindow(sdlinput::fromCp1252(title).c_str(), originX + r.left * pixelScale,
                                 originY + r.top * pixelScale, std::max(width(r), 1) * pixelScale,
                                 std::max(height(r), 1) * pixelScale, flags);
    if (!n->window) {
        SDL_Log("korva: cannot create a window: %s", SDL_GetError());
        return nullptr;
    }
    n->sdlId = SDL_GetWindowID(n->window);
    return n;
}

void showNative(Native& n) {
    if (n.shown || !n.window) return;
    // A menu or an outline never takes the keyboard focus: with no window manager SDL
    // would give it one, and taking it back makes SDL replay the keys held down meanwhile
    // (the Alt of Alt+Space, which closes the menu again).
    bool focusless = n.kind == Kind::popup || n.id == 0;
    if (!focusless || !sdlx11::showWithoutFocus(n.window)) SDL_ShowWindow(n.window);
    n.shown = true;
    n.whole = true;
}

void hideNative(Native& n) {
    if (!n.shown || !n.window) return;
    SDL_HideWindow(n.window);
    n.shown = false;
}

void raiseNative(Native& n) {
    if (!n.window || !n.shown) return;
    SDL_RaiseWindow(n.window);
    n.raisedAt = SDL_GetTicks();
}

// Creates, updates and drops native windows for the layer's list; true when a window
// went.
bool applyWindows(const TopLevels& list) {
    bool went = false;
    std::vector<std::unique_ptr<Native>> next;
    for (const TopLevel& t : list.windows) {
        if (emptyRect(t.rect)) continue;
        std::unique_ptr<Native> n;
        for (auto& old : natives)
            if (old && old->id == t.id) n = std::move(old);
        if (n && !sameFlags(n->kind, t.kind)) n.reset();
        if (!n) {
            n = createNative(t.id, t.kind, t.rect, t.topmost, t.title);
            if (!n) continue;
            setIcon(*n, t.icon);
        }
        // The layer's icon is a window on the desktop: one the desktop minimised (its
        // taskbar button) shows again as the icon.
        if (t.kind == Kind::icon && n->kind != Kind::icon && (SDL_GetWindowFlags(n->window) & SDL_WINDOW_MINIMIZED))
            SDL_RestoreWindow(n->window);
        n->kind = t.kind;
        placeNative(*n, t.rect);
        if (n->topmost != t.topmost) {
            SDL_SetWindowAlwaysOnTop(n->window, t.topmost ? SDL_TRUE : SDL_FALSE);
            n->topmost = t.topmost;
        }
        if (n->title != t.title) {
            SDL_SetWindowTitle(n->window, sdlinput::fromCp1252(t.title).c_str());
            n->title = t.title;
        }
        if (n->icon != t.icon) setIcon(*n, t.icon);
        next.push_back(std::move(n));
    }
    // What is left of the old list has gone from the screen; owned windows go first.
    for (auto& old : natives) went |= old != nullptr;
    std::reverse(natives.begin(), natives.end());
    natives.clear();
    natives = std::move(next);
    // An owned window is transient for its owner: the window manager keeps it above the
    // owner and out of the taskbar.
    for (auto& n : natives) {
        if (n->kind == Kind::popup || n->owner != 0) continue;
        for (const TopLevel& t : list.windows)
            if (t.id == n->id && t.owner)
                if (Native* o = byId(t.owner)) {
                    SDL_SetWindowModalFor(n->window, o->window);
                    n->owner = t.owner;
                }
    }
    return went;
}

// Raises every shown window from the lowest up (the program comes over other programs'
// windows, its own order kept); the top one, the active one, last gets the desktop's focus.
void raiseAll() {
    for (size_t i = natives.size(); i-- > 0;)
        if (natives[i]->shown && natives[i]->kind != Kind::popup) raiseNative(*natives[i]);
}

// Raises the windows whose place in the stack changed, from the lowest up, so that the
// native stack matches the layer's order; the active window gets the desktop's focus.
void restack(const std::vector<uint16_t>& before, uint16_t active, bool went) {
    std::vector<uint16_t> now;
    for (auto& n : natives) now.push_back(n->id);
    // The common tail (bottom) of both orders is already right.
    size_t common = 0;
    while (common < before.size() && common < now.size() &&
           before[before.size() - 1 - common] == now[now.size() - 1 - common])
        ++common;
    bool activeRaised = false;
    for (size_t i = now.size() - common; i-- > 0;) {
        Native* n = byId(now[i]);
        bool fresh = n && !n->shown;
        if (n) showNative(*n);
        // A window just mapped is on top already.
        if (n && !fresh) raiseNative(*n);
        if (n && n->id == active) activeRaised = true;
    }
    for (auto& n : natives) showNative(*n);
    Native* a = byId(active);
    if (a && a->kind == Kind::popup) a = nullptr;
    if (a && active != appliedActive && !activeRaised) raiseNative(*a);
    // With no window manager nobody gives the keyboard focus: SDL gives it to each window
    // it maps, and it is lost (to no window) when that one goes. It goes back to the
    // active window then.
    if (a && a->shown && (active != appliedActive || went) && !sdlx11::windowManagerRunning(a->window))
        SDL_SetWindowInputFocus(a->window);
    appliedActive = active;
}

// The outline strips for the desktop ink: the frame around all of it, as thick as there
// are nested rectangles (an outline drawn as two rectangles is two pixels wide).
void applyInk() {
    const std::vector<RECT>& rects = ink();
    std::array<RECT, 4> parts{};
    if (!rects.empty()) {
        RECT box = rects.front();
        for (const RECT& r : rects)
            box = RECT{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                       std::max(box.bottom, r.bottom)};
        int t = std::clamp<int>(static_cast<int>(rects.size()), 1, std::max(1, std::min(width(box), height(box)) / 2));
        int16_t t16 = static_cast<int16_t>(t);
        parts = {RECT{box.left, box.top, box.right, static_cast<int16_t>(box.top + t16)},
                 RECT{box.left, static_cast<int16_t>(box.bottom - t16), box.right, box.bottom},
                 RECT{box.left, static_cast<int16_t>(box.top + t16), static_cast<int16_t>(box.left + t16),
                      static_cast<int16_t>(box.bottom - t16)},
                 RECT{static_cast<int16_t>(box.right - t16), static_cast<int16_t>(box.top + t16), box.right,
                      static_cast<int16_t>(box.bottom - t16)}};
    }
    for (size_t i = 0; i < strips.size(); ++i) {
        const RECT& r = parts[i];
        if (emptyRect(r)) {
            if (strips[i]) hideNative(*strips[i]);
            continue;
        }
        if (!strips[i]) strips[i] = createNative(0, Kind::popup, r, true, "");
        if (!strips[i]) continue;
        placeNative(*strips[i], r);
        strips[i]->whole = true;
        if (!strips[i]->shown) {
            showNative(*strips[i]);
        } else {
            raiseNative(*strips[i]);
        }
    }
}

uint16_t grabId = 0;  // the window that holds the pointer for the layer
bool grabbedOnX = false;  // and holds it through the X server: its motion comes from there
bool buttonKept = false;  // the display's position of the button event SDL gives next
int buttonX = 0, buttonY = 0;

void releaseGrab() {
    // Any window of the program's display will do; with none left, the display ended the
    // hold as the last one went.
    if (captured && !natives.empty()) sdlx11::grabPointer(natives.front()->window, false);
    captured = grabbedOnX = buttonKept = false;
}

void applyCapture(bool want, uint16_t active) {
    if (want == captured) return;
    // While a window of the layer holds the pointer (a drag, an open menu), every pointer
    // event comes to the program, a click on the desktop or another program's window too.
    if (!want) {
        releaseGrab();
        return;
    }
    Native* n = byId(active);
    if (!n || n->kind == Kind::popup || !n->shown) n = natives.empty() ? nullptr : natives.front().get();
    captured = n && n->shown && sdlx11::grabPointer(n->window, true);
    grabId = captured ? n->id : 0;
    grabbedOnX = captured && sdlx11::isX11(n->window);
}

// Whether the window shows `part` of the screen as it is now; if not, keeps it as it is
// about to show it.
bool showsAlready(Native& n, const SDL_Surface* screenSurface, RECT part, bool whole) {
    size_t w = size_t(width(n.rect)), cols = size_t(width(part));
    if (n.drawn.size() != w * size_t(height(n.rect))) {
        n.drawn.assign(w * size_t(height(n.rect)), 0);
        whole = true;
    }
    bool same = !whole;
    for (int y = part.top; y < part.bottom; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(screenSurface->pixels) +
                                                      size_t(y) * size_t(screenSurface->pitch)) + part.left;
        uint32_t* kept = n.drawn.data() + size_t(y - n.rect.top) * w + size_t(part.left - n.rect.left);
        if (same && std::equal(row, row + cols, kept)) continue;
        same = false;
        std::copy(row, row + cols, kept);
    }
    return same;
}

// Copies the part `part` (screen coordinates) of the screen into the window, unless it
// shows that already; `whole` draws it in any case.
bool draw(Native& n, SDL_Surface* screenSurface, RECT part, bool whole) {
    part = intersect(intersect(part, n.rect), RECT{0, 0, int16_t(screenSurface->w), int16_t(screenSurface->h)});
    if (emptyRect(part) || !n.window || !n.shown) return false;
    SDL_Surface* target = SDL_GetWindowSurface(n.window);
    if (!target) return false;
    if (showsAlready(n, screenSurface, part, whole)) return false;
    SDL_Rect src{part.left, part.top, width(part), height(part)};
    SDL_Rect dst{(part.left - n.rect.left) * pixelScale, (part.top - n.rect.top) * pixelScale,
                 src.w * pixelScale, src.h * pixelScale};
    int rc = pixelScale == 1 ? SDL_BlitSurface(screenSurface, &src, target, &dst)
                             : SDL_BlitScaled(screenSurface, &src, target, &dst);
    SDL_Rect shown{(part.left - n.rect.left) * pixelScale, (part.top - n.rect.top) * pixelScale, src.w * pixelScale,
                   src.h * pixelScale};
    if (rc == 0 && SDL_UpdateWindowSurfaceRects(n.window, &shown, 1) == 0) return true;
    n.drawn.clear();  // not shown after all: all of it next time
    return false;
}

}  // namespace

void setGeometry(int x, int y, int s) {
    originX = x;
    originY = y;
    pixelScale = std::max(s, 1);
}

int scale() { return pixelScale; }

bool present() {
    Screen& s = screen();
    RECT dirty = takeDirty();
    if (topLevelsVersion() != appliedVersion) {
        const TopLevels& list = topLevels();
        std::vector<uint16_t> before;
        for (auto& n : natives) before.push_back(n->id);
        bool went = applyWindows(list);
        uint16_t active = 0;
        for (const TopLevel& t : list.windows)
            if (t.active) active = t.id;
        restack(before, active, went);
        if (list.raises != appliedRaises) raiseAll();
        appliedRaises = list.raises;
        applyInk();
        applyCapture(list.pointerCaptured, active);
        appliedVersion = topLevelsVersion();
    }
    if (s.pixels.size() < static_cast<size_t>(s.width) * s.height) return false;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> screenSurface(SDL_CreateRGBSurfaceWithFormatFrom(
        s.pixels.data(), s.width, s.height, 32, s.width * 4, SDL_PIXELFORMAT_XRGB8888));
    if (!screenSurface) return false;
    bool drawn = false;
    auto drawOne = [&](Native& n) {
        RECT part = n.whole ? n.rect : dirty;
        if (draw(n, screenSurface.get(), part, n.whole)) drawn = true;
        if (n.shown) n.whole = false;
    };
    for (auto& n : natives) drawOne(*n);
    for (auto& strip : strips)
        if (strip && strip->shown) drawOne(*strip);
    return drawn;
}

void closeAll() {
    releaseGrab();
    for (auto& s : strips) s.reset();
    // Owned windows first, as the layer destroys them.
    std::reverse(natives.begin(), natives.end());
    natives.clear();
    appliedVersion = UINT64_MAX;
    appliedActive = 0;
}

bool find(Uint32 sdlWindowId, Found& out) {
    Native* n = bySdlId(sdlWindowId);
    if (!n) return false;
    out = Found{n->id, n->rect.left, n->rect.top};
    return true;
}

void redrawWhole(Uint32 sdlWindowId) {
    if (Native* n = bySdlId(sdlWindowId)) n->whole = true;
}


void renewGrab() {
    if (!captured) return;
    Native* n = byId(grabId);
    if (!n) n = natives.empty() ? nullptr : natives.front().get();
    if (n && n->shown) sdlx11::grabPointer(n->window, true);
}

bool grabbedButton(const SDL_Event& ev) {
    int x = 0, y = 0;
    if (!grabbedOnX || !sdlx11::buttonOf(ev, x, y)) return false;
    buttonKept = true;
    buttonX = x - originX;
    buttonY = y - originY;
    return true;
}

bool pointerFromDisplay(Uint32 sdlWindowId, int& nativeX, int& nativeY, bool button) {
    if (button && buttonKept) {
        buttonKept = false;
        nativeX = buttonX;
        nativeY = buttonY;
        return true;
    }
    Native* n = bySdlId(sdlWindowId);
    bool recentlyMoved = n && n->movedAt && SDL_GetTicks() - n->movedAt < echoMs;
    if (!captured && !recentlyMoved) return false;
    // Outside all of its windows SDL names none of them (and drops the motion).
    SDL_Window* any = n ? n->window : natives.empty() ? nullptr : natives.front()->window;
    int x = 0, y = 0;
    if (!sdlx11::pointerPosition(any, x, y)) return false;
    nativeX = x - originX;
    nativeY = y - originY;
    return true;
}

bool pointerHeld() { return captured; }

bool grabbedMotion(const SDL_Event& ev, int& nativeX, int& nativeY, Found& over) {
    int x = 0, y = 0;
    unsigned long xWindow = 0;
    if (!grabbedOnX || !sdlx11::motionOf(ev, x, y, xWindow)) return false;
    nativeX = x - originX;
    nativeY = y - originY;
    over = Found{};
    // The window it was reported to is the one under the pointer only where the pointer is
    // inside it (the grabbing window gets the motion over the rest of the desktop).
    for (auto& n : natives) {
        RECT r = n->rect;
        int px = nativeX / pixelScale, py = nativeY / pixelScale;
        if (n->shown && sdlx11::xWindowOf(n->window) == xWindow && px >= r.left && px < r.right && py >= r.top &&
            py < r.bottom) {
            over = Found{n->id, r.left, r.top};
            break;
        }
    }
    return true;
}

bool focusFromDesktop(Uint32 sdlWindowId) {
    Native* n = bySdlId(sdlWindowId);
    if (!n || !n->id || n->kind == Kind::popup) return false;
    // Another window was raised by the backend a moment ago: this focus is the desktop's
    // late answer to an earlier raise.
    Uint32 now = SDL_GetTicks();
    for (auto& o : natives)
        if (o.get() != n && o->raisedAt && now - o->raisedAt < echoMs) return false;
    return true;
}

bool minimizedByDesktop(Uint32 sdlWindowId) {
    Native* n = bySdlId(sdlWindowId);
    return n && n->id && n->kind == Kind::main;
}

bool moveFromDesktop(Uint32 sdlWindowId, int nativeX, int nativeY, int& screenX, int& screenY) {
    Native* n = bySdlId(sdlWindowId);
    if (!n || !n->id || n->kind == Kind::popup) return false;
    if (n->movedAt && SDL_GetTicks() - n->movedAt < echoMs) return false;
    int x = (nativeX - originX) / pixelScale, y = (nativeY - originY) / pixelScale;
    if (x == n->rect.left && y == n->rect.top) return false;
    screenX = x;
    screenY = y;
    return true;
}

bool read(uint16_t id, std::vector<uint32_t>& pixels, int& w, int& h) {
    Native* n = byId(id);
    if (!n || !n->window) return false;
    SDL_Surface* s = SDL_GetWindowSurface(n->window);
    if (!s) return false;
    w = s->w;
    h = s->h;
    pixels.assign(static_cast<size_t>(w) * h, 0);
    return SDL_ConvertPixels(w, h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_XRGB8888, pixels.data(),
                             w * 4) == 0;
}


}  // namespace korva::display::sdlwindows
