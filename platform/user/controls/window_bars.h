// A window's own scroll bars (WS_HSCROLL, WS_VSCROLL) for the list box and the edit: they
// take a strip at the right and at the bottom of the client area, are shown while the
// owner's content does not fit, and send WM_HSCROLL / WM_VSCROLL to the window itself.
#pragma once

#include "platform/user/controls/scroll_tracker.h"
#include "platform/win16/controls.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/gdi.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"

namespace korva::user::controls {

struct WindowBar {
    bool shown = false;
    ScrollRange range;
    ScrollTracker tracker;
};

struct WindowBars {
    WindowBar horz;
    WindowBar vert;
    int tracking = -1;  // SB_HORZ or SB_VERT while the mouse holds that bar
};

RECT horzBarRect(const WindowBars& bars, const RECT& client);
RECT vertBarRect(const WindowBars& bars, const RECT& client);
// The client area less the strips of the shown bars.
RECT contentRect(const WindowBars& bars, const RECT& client);

// Mouse and timer input; each returns true when a bar took the message. `state` keeps
// the owner's state (and with it `bars`) alive while a bar's message is handled.
bool barsMouseDown(HWND hwnd, WindowBars& bars, POINT p);
bool barsMouseMove(HWND hwnd, WindowBars& bars, POINT p);
bool barsMouseUp(HWND hwnd, WindowBars& bars);
bool barsTimer(HWND hwnd, WindowBars& bars, WPARAM id);
// Ends a press on a bar (focus lost, window disabled).
void barsCancel(HWND hwnd, WindowBars& bars);

// SBM_ messages for SB_HORZ and SB_VERT; false for others.
bool barsMessage(HWND hwnd, WindowBars& bars, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

void paintBars(HDC dc, const WindowBars& bars, const RECT& client);
void redrawBars(HWND hwnd, const WindowBars& bars);

}  // namespace korva::user::controls
