#include "app/minimised.h"

#include "app/menus.h"
#include "app/state.h"
#include "playback/device.h"
#include "playback/sequence.h"
#include "skin/readouts.h"

void drawIconFace(HICON icon) {
    HDC dc = GetWindowDC(state.hMainWnd);
    if (!dc) {
        MessageBox(state.hMainWnd, "Invalid hdc", nullptr, MB_ICONSTOP | MB_OK);
        return;
    }
    int oldMode = SetMapMode(dc, MM_TEXT);
    DrawIcon(dc, 2, 2, icon);
    SetMapMode(dc, oldMode);
    ReleaseDC(state.hMainWnd, dc);
}

bool inIconHotZone(const RECT* w, int x, int y) {
    return w->left < x && x < w->left + (w->right - w->left) / 2 && w->top + (w->bottom - w->top) / 2 < y &&
           y < w->bottom;
}

void clickIconButton() {
    if (!state.playing) {
        drawIconFace(state.hIconNormDown);
        state.paused = 0;
        // No start and no end: the disc goes on from where it stands to its end.
        playNotify();
        state.playing = 1;
        refreshInfoLine();
    } else {
        clearAbMarks();
        drawIconFace(state.hIconPlayDown);
        state.paused = 1;
        SetWindowText(state.hInfoLine, state.statusTexts[3]);
        pauseDevice();
        state.playing = 0;
    }
}

LRESULT onNcLButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (!IsIconic(hwnd)) return DefDlgProc(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
    RECT before;
    GetWindowRect(hwnd, &before);
    int x = static_cast<int16_t>(LOWORD(lParam)), y = static_cast<int16_t>(HIWORD(lParam));
    if (inIconHotZone(&before, x, y)) {
        if (state.discReady) clickIconButton();
        // The icon can still be dragged from its button.
        DefWindowProc(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
        return 0;
    }
    // Returns when the button is let go; a drag has moved the icon meanwhile.
    DefWindowProc(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
    RECT after;
    GetWindowRect(hwnd, &after);
    if (after.left == before.left && after.top == before.top) openPlayerPopup(hwnd, before.right, before.top, 0);
    return 0;
}
