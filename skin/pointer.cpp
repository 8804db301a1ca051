/*
 * Handles dragging a window by its client area: the main window keeps its drag in the global
 * state, a dialog in a DialogDrag passed to each call. The press records positions and captures
 * the mouse, moves shift an inverted outline, and the release erases it and moves the window.
 * Until then the window stays put, so client positions within a drag share one origin. Moves and
 * releases outside a drag do nothing.
 */
#include "skin/pointer.h"

#include "app/state.h"
#include "skin/readouts.h"

namespace {

// Under capture the pointer can pass the window's left edge, so the word is read as signed: 65526
// means -10.
int16_t pointX(LPARAM lParam) { return static_cast<int16_t>(LOWORD(lParam)); }
int16_t pointY(LPARAM lParam) { return static_cast<int16_t>(HIWORD(lParam)); }

// Strictly inside `r` moved by (-dx, -dy). The comparison is unsigned, so a point left of
// or above the window never counts.
bool strictlyInside(const RECT& r, int dx, int dy, int16_t x, int16_t y) {
    uint16_t ux = static_cast<uint16_t>(x), uy = static_cast<uint16_t>(y);
    return static_cast<uint16_t>(r.left - dx) < ux && ux < static_cast<uint16_t>(r.right - dx) &&
           static_cast<uint16_t>(r.top - dy) < uy && uy < static_cast<uint16_t>(r.bottom - dy);
}

}  // namespace

void drawDragOutline(const RECT* r) {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetWindowDC(desktop);
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    SelectObject(dc, grey);
    // R2_NOT inverts the pixels whatever the pen's colour. LineTo omits its end point, so each
    // corner is inverted once, by the line starting there.
    SetROP2(dc, R2_NOT);
    MoveTo(dc, r->left, r->top);
    LineTo(dc, r->right, r->top);
    LineTo(dc, r->right, r->bottom);
    LineTo(dc, r->left, r->bottom);
    LineTo(dc, r->left, r->top);
    // A pen must not be deleted while selected into a device context, so a stock pen replaces it
    // first.
    SelectObject(dc, HPEN(GetStockObject(WHITE_PEN)));
    DeleteObject(grey);
    ReleaseDC(desktop, dc);
}

LRESULT onLButtonDown(HWND hwnd, LPARAM lParam) {
    int16_t x = pointX(lParam), y = pointY(lParam);
    RECT w;
    GetWindowRect(hwnd, &w);
    state.dragWinLeft = static_cast<int16_t>(w.left);
    state.dragWinTop = static_cast<int16_t>(w.top);
    state.dragDownX = state.dragPrevX = x;
    state.dragDownY = state.dragPrevY = y;
    GetWindowRect(state.hInfoLine, &state.dragRect);
    GetWindowRect(state.hLedTime, &state.ledRect);

    // The two spots react only while playing; otherwise a press on them starts a drag.
    if (state.playing && strictlyInside(state.ledRect, w.left, w.top, x, y)) {
        state.showElapsed = state.showElapsed == 0 ? 1 : 0;
        return 0;
    }
    if (state.playing && strictlyInside(state.dragRect, w.left, w.top, x, y)) {
        state.infoMode = static_cast<uint16_t>((state.infoMode + 1) % 3);
        refreshInfoLine();
        return 0;
    }
    SetCapture(hwnd);
    state.dragging = 1;
    state.dragNoOutline = 1;
    // Until here dragRect held the info line's rectangle for the hit test; now it becomes the
    // outline.
    state.dragRect = w;
    return 0;
}

LRESULT onMouseMove(HWND, LPARAM lParam) {
    if (!state.dragging) return 0;
    int16_t x = pointX(lParam), y = pointY(lParam);
    state.dragCurX = x;
    state.dragCurY = y;
    // The old outline must be inverted away before the rectangle shifts; on the first move there
    // is none yet.
    if (!state.dragNoOutline) drawDragOutline(&state.dragRect);
    else state.dragNoOutline = 0;
    OffsetRect(&state.dragRect, x - state.dragPrevX, y - state.dragPrevY);
    drawDragOutline(&state.dragRect);
    state.dragPrevX = x;
    state.dragPrevY = y;
    return 0;
}

LRESULT onLButtonUp(HWND hwnd) {
    if (!state.dragging) return 0;
    if (!state.dragNoOutline) {
        drawDragOutline(&state.dragRect);
        // The pointer's travel is added to the starting corner: left 100, pressed at 10, last
        // moved to 35, gives 125.
        state.dragWinTop = static_cast<int16_t>(state.dragWinTop + state.dragCurY - state.dragDownY);
        state.dragWinLeft = static_cast<int16_t>(state.dragWinLeft + state.dragCurX - state.dragDownX);
        SetWindowPos(hwnd, 0, state.dragWinLeft, state.dragWinTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    ReleaseCapture();
    state.dragging = 0;
    return 0;
}

void beginDialogDrag(HWND dialog, DialogDrag* drag, LPARAM lParam) {
    RECT w;
    GetWindowRect(dialog, &w);
    drag->winLeft = static_cast<int16_t>(w.left);
    drag->winTop = static_cast<int16_t>(w.top);
    drag->downX = drag->prevX = drag->lastX = pointX(lParam);
    drag->downY = drag->prevY = drag->lastY = pointY(lParam);
    SetCapture(dialog);
    drag->dragging = 1;
    drag->firstMove = 1;
    drag->outline = w;
}

void moveDialogDrag(DialogDrag* drag, LPARAM lParam) {
    if (!drag->dragging) return;
    drag->lastX = pointX(lParam);
    drag->lastY = pointY(lParam);
    if (!drag->firstMove) drawDragOutline(&drag->outline);
    else drag->firstMove = 0;
    OffsetRect(&drag->outline, drag->lastX - drag->prevX, drag->lastY - drag->prevY);
    drawDragOutline(&drag->outline);
    drag->prevX = drag->lastX;
    drag->prevY = drag->lastY;
}

void endDialogDrag(HWND dialog, DialogDrag* drag) {
    if (!drag->dragging) return;
    if (!drag->firstMove) {
        drawDragOutline(&drag->outline);
        // The target uses the last move's position, as the release passes none in.
        SetWindowPos(dialog, 0, drag->winLeft + drag->lastX - drag->downX, drag->winTop + drag->lastY - drag->downY, 0,
                     0, SWP_NOSIZE | SWP_NOZORDER);
    }
    ReleaseCapture();
    drag->dragging = 0;
}
