// The layer's top-level windows as the display sees them, and the desktop's answers.
#include "platform/user/native_windows.h"

#include <cstring>
#include <strings.h>

#include "platform/display/top_levels.h"
#include "platform/gdi/icon_pixels.h"
#include "platform/user/window.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/user.h"

namespace korva::user {

namespace {

// The class of the layer's pop-up menus (menus/menu_track.cpp).
constexpr const char* menuPopupClass = "KorvaMenuPopup";

// A window owned by a top-most window is top-most too (as the z-order keeps it).
bool topmostChain(const Window& w) {
    for (const Window* x = &w; x; x = win(x->owner))
        if (x->topmost) return true;
    return false;
}

display::TopLevel::Kind kindOf(const Window& w) {
    using Kind = display::TopLevel::Kind;
    if (w.iconic) return Kind::icon;
    if (w.cls && strcasecmp(w.cls->name.c_str(), menuPopupClass) == 0) return Kind::popup;
    if (w.owner) return Kind::dialog;
    return Kind::main;
}

// The window a focus from the desktop means: a disabled owner (of a modal dialog) hands
// it to the enabled window it owns.
HWND enabledFor(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w || !(w->style & WS_DISABLED)) return hwnd;
    for (HWND h : win(desktop())->children)
        if (Window* o = win(h); o && o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
            return h;
    return 0;
}

}  // namespace

namespace {

uint32_t raiseRequests = 0;

// The native title of a window whose text is empty.
constexpr const char* kUntitledName = "KORVA";

}  // namespace

void requestDesktopRaise() { ++raiseRequests; }

void publishTopLevels() {
    Window* d = win(desktop());
    if (!d) return;
    display::TopLevels list;
    HWND active = GetActiveWindow();
    for (HWND h : d->children) {
        Window* w = win(h);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        display::TopLevel t;
        t.id = h.value;
        t.kind = kindOf(*w);
        t.rect = w->rect;
        t.topmost = topmostChain(*w);
        t.active = h == active;
        t.owner = w->owner.value;
        // A taskbar entry with no name helps no one: a window without text is named after
        // the program there; its own text stays empty.
        t.title = w->text.empty() && t.kind != display::TopLevel::Kind::popup ? kUntitledName : w->text;
        if (t.kind == display::TopLevel::Kind::main || t.kind == display::TopLevel::Kind::icon)
            if (w->cls && w->cls->wc.hIcon) gdi::iconPixels(w->cls->wc.hIcon, t.icon);
        list.windows.push_back(std::move(t));
    }
    // The whole display's pointer is held for the program while a menu is open (a click
    // anywhere closes it) or while a button is down on a window that captured it (a drag):
    // a capture left over by a window would otherwise hold the desktop's pointer.
    HWND capture = GetCapture();
    Window* cw = win(capture);
    bool buttonDown = GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0;
    list.pointerCaptured = cw && (buttonDown || kindOf(*cw) == display::TopLevel::Kind::popup);
    list.raises = raiseRequests;
    // Nothing inverted on the desktop outlives the drag that drew it.
    if (!capture) display::clearInk();
    display::setTopLevels(std::move(list));
}

void desktopActivated(HWND hwnd) {
    hwnd = enabledFor(hwnd);
    if (!IsWindow(hwnd) || !IsWindowVisible(hwnd) || GetCapture()) return;
    if (GetActiveWindow() != hwnd && !IsIconic(hwnd)) SetActiveWindow(hwnd);
    if (win(desktop())->children.front() != hwnd) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool desktopClosed(HWND hwnd, MSG& out) {
    Window* w = win(hwnd);
    if (!w || isDesktop(hwnd)) return false;
    // A window held disabled by its modal dialog closes nothing; the dialog is asked.
    hwnd = enabledFor(hwnd);
    if (!hwnd) return false;
    out = makeMessage(hwnd, WM_CLOSE, 0, 0);
    return true;
}

bool desktopMinimized(HWND hwnd, MSG& out) {
    Window* w = win(hwnd);
    if (!w || isDesktop(hwnd) || w->iconic || (w->style & WS_DISABLED)) return false;
    out = makeMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return true;
}

void desktopMoved(HWND hwnd, int x, int y) {
    Window* w = win(hwnd);
    if (!w || isDesktop(hwnd) || w->iconic) return;
    SetWindowPos(hwnd, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace korva::user
