// SetScrollPos, GetScrollPos, SetScrollRange and GetScrollRange: SB_CTL addresses a
// scroll-bar control, SB_HORZ and SB_VERT the bars of a list box or an edit. The call
// reaches the window that holds the bar as a private message.
#include <algorithm>

#include "platform/user/controls/scroll_paint.h"

namespace {

int16_t clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

bool validBar(int bar) { return bar == SB_CTL || bar == SB_HORZ || bar == SB_VERT; }

}  // namespace

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    if (!IsWindow(hwnd) || !validBar(bar)) return 0;
    LRESULT old = SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(bar), MAKELPARAM(clamp16(pos), redraw ? 1 : 0));
    return static_cast<int16_t>(old);
}

int GetScrollPos(HWND hwnd, int bar) {
    if (!IsWindow(hwnd) || !validBar(bar)) return 0;
    return static_cast<int16_t>(SendMessage(hwnd, SBM_GETPOS, static_cast<WPARAM>(bar), 0));
}

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    if (!IsWindow(hwnd) || !validBar(bar)) return;
    SendMessage(hwnd, SBM_SETRANGE, static_cast<WPARAM>(bar | (redraw ? 0x100 : 0)),
                MAKELPARAM(clamp16(minPos), clamp16(maxPos)));
}

void GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    LRESULT r = IsWindow(hwnd) && validBar(bar) ? SendMessage(hwnd, SBM_GETRANGE, static_cast<WPARAM>(bar), 0) : 0;
    if (minPos) *minPos = static_cast<int16_t>(LOWORD(r));
    if (maxPos) *maxPos = static_cast<int16_t>(HIWORD(r));
}
