// USER's internal records: classes and windows, shared by the files of platform/user.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/region.h"
#include "platform/kernel/handles.h"
#include "platform/win16/user.h"

namespace korva::user {

struct WindowClass {
    std::string name;  // as registered; looked up without regard to case
    WNDCLASS wc{};
    std::vector<uint8_t> extra;
    bool system = false;  // a built-in class (controls, dialogs)
};

struct Window {
    HWND self;
    HWND parent;  // the desktop for top-level windows
    HWND owner;   // owner of a popup (dialogs, message boxes)
    std::vector<HWND> children;  // z-order, topmost first
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    WORD id = 0;
    HINSTANCE instance;
    std::string text;
    std::vector<uint8_t> extra;

    RECT rect{};     // window rectangle, relative to the parent's client origin
    RECT normal{};   // restored rectangle while minimised (screen coordinates)
    bool iconic = false;
    bool topmost = false;
    bool destroying = false;

    gdi::Region update;   // client coordinates
    bool eraseNeeded = false;
    bool ncPaintNeeded = false;
};

// A value in the extra bytes of a window or class at byte `index`: 0 when it does not lie
// within them (and a write outside them changes nothing).
template <class T>
bool inExtra(const std::vector<uint8_t>& extra, int index) {
    return index >= 0 && static_cast<size_t>(index) + sizeof(T) <= extra.size();
}
template <class T>
T readExtra(const std::vector<uint8_t>& extra, int index) {
    T v{};
    if (inExtra<T>(extra, index)) std::memcpy(&v, &extra[static_cast<size_t>(index)], sizeof(T));
    return v;
}
template <class T>
void writeExtra(std::vector<uint8_t>& extra, int index, T value) {
    if (inExtra<T>(extra, index)) std::memcpy(&extra[static_cast<size_t>(index)], &value, sizeof(T));
}

struct Timer {
    HWND hwnd;
    UINT id;
    UINT interval;
    TIMERPROC proc;
    uint64_t due;
};

HandleTable<Window>& windows();
Window* win(HWND h);
HWND desktop();
bool isDesktop(HWND h);

// Geometry helpers (screen coordinates).
RECT windowRectOnScreen(const Window& w);
RECT clientRectOnScreen(const Window& w);
// Frame and caption thickness from the style, for client-area computation.
RECT nonClientInsets(DWORD style, bool iconic);
// The top-level ancestor (child of the desktop) of a window.
HWND topLevelOf(HWND h);
bool isVisibleOnScreen(HWND h);
// The desktop area an icon's title lies in, under the icon (its rectangle).
RECT iconTitleArea(const RECT& icon);

// The tree, shared by the window files.
WindowClass* findClass(LPCSTR name);  // without regard to case
// Puts `w` into its parent's z-order after `after` (or HWND_TOP, HWND_BOTTOM, ...);
// windows that are not top-most stay below every top-most one.
void insertInZOrder(Window& parent, Window& w, HWND after);
void markAllForPaint(HWND h);  // the window and its children repaint whole

// Painting.
void invalidateScreenRect(const RECT& screenRect);  // everything below it repaints
bool findWindowToPaint(HWND filter, HWND& out);
void paintIconic(Window& w);

// Input and messages.
// A message stamped with the clock's time (safe from any thread).
MSG makeMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT send(HWND h, UINT msg, WPARAM wp, LPARAM lp);
void forgetWindowInput(HWND h);  // capture/focus/active cleared when a window goes
void killWindowTimers(HWND h);
void layerStart();
// Built-in control classes, registered by the controls.
void registerControlClasses();
int beepCount();

// Instances of FARPROC tokens.
WNDPROC procFromToken(uint32_t token);
uint32_t tokenFromProc(WNDPROC proc);

}  // namespace korva::user

namespace korva::user {
// Destroys every window, timer and queued message and repaints an empty desktop on a
// screen of the given size: a fresh start for the next program in the same process.
void layerReset(int screenWidth, int screenHeight);
void clearQueue();
void clearTimers();
void clearInputState();
}  // namespace korva::user
