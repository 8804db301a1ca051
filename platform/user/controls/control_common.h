// What the control classes share: per-window state, colours from the parent, notifications,
// fonts and a few drawing helpers. Internal to the controls.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/user/rects.h"
#include "platform/win16/controls.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/gdi.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"

namespace korva::user::controls {

// Per-window state of one control class, made at WM_NCCREATE and dropped at WM_NCDESTROY.
// A window procedure holds the shared pointer while it works, so that a handler that
// destroys the control (through the parent's answer to a notification) does not pull the
// state from under it.
template <class T>
class StateTable {
public:
    std::shared_ptr<T> get(HWND h) {
        auto it = states_.find(h.value);
        return it == states_.end() ? nullptr : it->second;
    }
    T& create(HWND h) {
        auto& slot = states_[h.value];
        slot = std::make_shared<T>();
        return *slot;
    }
    void remove(HWND h) { states_.erase(h.value); }

private:
    std::unordered_map<uint16_t, std::shared_ptr<T>> states_;
};

// The prologue of every control's window procedure: the state is made at WM_NCCREATE
// (where the state has `created(const CREATESTRUCT*)`, that reads the creation
// parameters), found for every later message, and dropped at WM_NCDESTROY (after its
// `destroyed()`, where it has one). `handle(hwnd, state, msg, wParam, lParam)` answers the
// other messages; a window without state hears only DefWindowProc. The shared pointer is
// held while the handler runs.
template <class T, class Handler>
LRESULT controlProc(StateTable<T>& table, Handler handle, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        T& state = table.create(hwnd);
        if constexpr (requires(const CREATESTRUCT* cs) { state.created(cs); })
            state.created(reinterpret_cast<const CREATESTRUCT*>(lParam));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    std::shared_ptr<T> state = table.get(hwnd);
    if (!state) return DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        if constexpr (requires { state->destroyed(); }) state->destroyed();
        table.remove(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return handle(hwnd, *state, msg, wParam, lParam);
}

// WM_PAINT: `paint(dc)` between BeginPaint and EndPaint, when there is a DC to paint on.
template <class Paint>
void paintClient(HWND hwnd, Paint paint) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) paint(dc);
    EndPaint(hwnd, &ps);
}

// What button and static answer alike: the font they draw with, and a repaint of the whole
// control as its text, font or enabled state changes; their paint covers the background.
// False for any other message.
bool textControlMessage(HWND hwnd, HFONT& font, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

// The control's client rectangle.
RECT clientRectOf(HWND hwnd);

// The parent (or, for a window without one, the window itself), which gets the control's
// WM_CTLCOLOR, WM_COMMAND and WM_DRAWITEM.
HWND notifyTarget(HWND control);
// Asks the parent for the colours of `dc` with WM_CTLCOLOR; a parent that answers no brush
// gets the system's window colours.
HBRUSH controlColors(HWND control, HDC dc, int ctlType);
// WM_COMMAND to the parent: the control's id, and the control and `code` in lParam.
void notifyParent(HWND control, WORD code);
// The control's id from its window.
WORD controlId(HWND control);
DWORD styleOf(HWND control);

// Fills with a solid colour (the brush is made and freed here).
void fillColor(HDC dc, const RECT& r, COLORREF color);
void fillSys(HDC dc, const RECT& r, int sysColor);

// Metrics of `font` (the system font when null) as drawn in the control.
TEXTMETRIC fontMetrics(HWND hwnd, HFONT font);

// The window's text as the core keeps it (statics and buttons keep theirs there).
std::string windowText(HWND hwnd);

}  // namespace korva::user::controls
