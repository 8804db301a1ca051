// Window data: text, enabled state, and the window longs and words.
#include "platform/user/window.h"
#include "platform/win16/user.h"

using namespace korva::user;

void SetWindowText(HWND hwnd, LPCSTR text) {
    Window* w = win(hwnd);
    if (!w) return;
    // The text goes through the window's procedure, which may act on it or refuse it. Null is sent
    // as an empty string, so the handler gets a readable pointer.
    send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int GetWindowText(HWND hwnd, LPSTR buffer, int max) {
    if (!buffer || max <= 0) return 0;
    // Ended before anything can fail, so a dead window or a procedure that ignores the message
    // leaves an empty string.
    buffer[0] = 0;
    if (!win(hwnd)) return 0;
    return static_cast<int>(send(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    if (!win(hwnd)) return 0;
    return static_cast<int>(send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Returns whether the window was disabled before, not success. WM_ENABLE is sent only when the
// state changes.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = win(hwnd);
    if (!w) return FALSE;
    bool wasDisabled = w->style & WS_DISABLED;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        send(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        w->style |= WS_DISABLED;
        if (GetFocus() == hwnd) SetFocus(0);
        if (GetCapture() == hwnd) ReleaseCapture();
        send(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

LONG GetWindowLong(HWND hwnd, int index) {
    Window* w = win(hwnd);
    if (!w) return 0;
    // A 32-bit token stands for the procedure. SetWindowLong takes the same token back, so a saved
    // value can be put back later.
    if (index == GWL_WNDPROC) return static_cast<LONG>(tokenFromProc(w->proc));
    if (index == GWL_STYLE) return static_cast<LONG>(w->style);
    return readExtra<LONG>(w->extra, index);
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    Window* w = win(hwnd);
    if (!w) return 0;
    LONG old = GetWindowLong(hwnd, index);
    if (index == GWL_WNDPROC) {
        // A token that yields no procedure leaves the present one, so `proc` is not set to null
        // here.
        if (WNDPROC p = procFromToken(static_cast<uint32_t>(value))) w->proc = p;
    } else if (index == GWL_STYLE) {
        w->style = static_cast<DWORD>(value);
    } else {
        // With 6 extra bytes a LONG fits at index 2 (2 + 4 = 6); at index 3 nothing is written and
        // 0 comes back.
        writeExtra<LONG>(w->extra, index, value);
    }
    return old;
}

WORD GetWindowWord(HWND hwnd, int index) {
    Window* w = win(hwnd);
    if (!w) return 0;
    if (index == GWW_ID) return w->id;
    if (index == GWW_HINSTANCE) return w->instance.value;
    // For a window without WS_CHILD this is the owner, as GetParent reports it.
    if (index == GWW_HWNDPARENT) return GetParent(hwnd).value;
    return readExtra<WORD>(w->extra, index);
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
    Window* w = win(hwnd);
    if (!w) return 0;
    WORD old = GetWindowWord(hwnd, index);
    if (index == GWW_ID) w->id = value;
    else writeExtra<WORD>(w->extra, index, value);
    return old;
}
