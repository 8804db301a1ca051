/*
 * Paints the main window's owner-drawn buttons by copying pieces of bitmap resources into the
 * device context that a draw request carries. onDrawItem sorts a request by control id and hands
 * it to the painter for tracks, keys, the logo or lamps. redrawButton builds such a request in the
 * shared state.drawItem and sends it through the main window, so it is painted by the same code.
 * Track and lamp pictures are chosen from state at the moment of painting.
 */
#include "skin/buttons.h"

#include "app/state.h"
#include "resources/ids.h"

namespace {

// Ties a button to the state flag it shows and to the bitmap names for set and clear. The flag is
// a pointer, so the table, built once, follows later changes.
struct Lamp {
    int id;
    const uint16_t* flag;
    const char* on;
    const char* off;
};

const Lamp* findLamp(int id) {
    static const Lamp lamps[] = {
        {IDC_REPEAT, &state.continuousPlay, "RepON", "RepOFF"}, {IDC_RANDOM, &state.randomPlay, "RandON", "RandOFF"},
        {IDC_SCAN, &state.scanMode, "ScanON", "ScanOFF"},     {IDC_LOCK, &state.lrLock, "LockON", "LockOFF"},
        {IDC_MARK_A, &state.abMarkA, "AON", "AOFF"},            {IDC_AB, &state.abRepeat, "ABON", "ABOFF"},
        {IDC_MARK_B, &state.abMarkB, "BON", "BOFF"},            {IDC_PROGRAM, &state.programMode, "ProgON", "ProgOFF"},
    };
    for (const Lamp& l : lamps)
        if (l.id == id) return &l;
    return nullptr;
}

// The far edges are inclusive, so callers pass w - 1 and h - 1. LineTo leaves out its end point,
// but the next line starts there and fills the corner.
void drawOutline(HDC dc, int left, int top, int right, int bottom) {
    MoveTo(dc, left, top);
    LineTo(dc, right, top);
    LineTo(dc, right, bottom);
    LineTo(dc, left, bottom);
    LineTo(dc, left, top);
}

// A window of a transport or panel strip: column 0 released, column 1 (60 to the right)
// pressed; centred on the cell of `row`.
void drawKey(HDC dc, const char* strip, int row, int w, int h, bool pressed) {
    HBITMAP bmp = LoadBitmap(state.hInst, strip);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP old = SelectObject(mem, bmp);
    // Cells are 60 by 21 pixels: a pressed 40 by 15 key in row 2 is read from x = 60 + 10 = 70, y
    // = 42 + 3 = 45.
    int x = (pressed ? 60 : 0) + (60 - w) / 2;
    int y = 21 * row + (21 - h) / 2;
    StretchBlt(dc, 0, 0, w, h, mem, x, y, w, h, SRCCOPY);
    HPEN oldPen = SelectObject(dc, HPEN(GetStockObject(BLACK_PEN)));
    drawOutline(dc, 0, 0, w - 1, h - 1);
    SelectObject(dc, oldPen);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

void drawTrack(HDC dc, int track, int w, int h) {
    int16_t s = state.buttonState[track];
    HBITMAP bmp = LoadBitmap(state.hInst, "TRACKS");
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP old = SelectObject(mem, bmp);
    int cx = (w - 14) / 2, cy = (h - 14) / 2;
    // A negative state has no column in the strip, so its face and four edges come from fixed
    // places there.
    if (s < 0) {
        BitBlt(dc, cx, cy, 14, 14, mem, 2, 362, SRCCOPY);
        BitBlt(dc, 0, 0, w, 1, mem, 0, 379, SRCCOPY);
        BitBlt(dc, w - 1, 0, 1, h, mem, 0, 360, SRCCOPY);
        BitBlt(dc, 0, h - 1, w, 1, mem, 0, 379, SRCCOPY);
        BitBlt(dc, 0, 0, 1, h, mem, 0, 360, SRCCOPY);
    } else {
        // States are columns and tracks, counted from 1, are rows, both 18 pixels apart: state 2
        // of track 3 starts at x = 38, y = 38.
        BitBlt(dc, cx, cy, 14, 14, mem, 18 * s + 2, 18 * (track - 1) + 2, SRCCOPY);
        COLORREF colour = s == trackPlayed ? RGB(128, 128, 128) : s == trackReady ? RGB(0, 192, 0) : RGB(255, 255, 255);
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        HPEN oldPen = SelectObject(dc, pen);
        drawOutline(dc, 0, 0, w - 1, h - 1);
        if (s != trackCurrent) {
            // Black takes the coloured pen's place before that pen is deleted, then draws the
            // inner ring. The current track keeps white for both rings.
            SelectObject(dc, HPEN(GetStockObject(BLACK_PEN)));
            DeleteObject(pen);
            drawOutline(dc, 1, 1, w - 2, h - 2);
        } else {
            drawOutline(dc, 1, 1, w - 2, h - 2);
            SelectObject(dc, HPEN(GetStockObject(BLACK_PEN)));
            DeleteObject(pen);
        }
        SelectObject(dc, oldPen);
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

// Copies the bitmap at its own size, whatever the size of the button.
void drawWhole(HDC dc, const char* name) {
    HBITMAP bmp = LoadBitmap(state.hInst, name);
    BITMAP info{};
    GetObject(bmp, sizeof(info), &info);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP old = SelectObject(mem, bmp);
    StretchBlt(dc, 0, 0, info.bmWidth, info.bmHeight, mem, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

void drawLogo(HDC dc, int w, int h) {
    HBITMAP bmp = LoadBitmap(state.hInst, "Logo0");
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP old = SelectObject(mem, bmp);
    StretchBlt(dc, 0, 0, w, h, mem, (80 - w) / 2, (50 - h) / 2, w, h, SRCCOPY);
    HPEN oldPen = SelectObject(dc, HPEN(GetStockObject(BLACK_PEN)));
    drawOutline(dc, 0, 0, w - 1, h - 1);
    SelectObject(dc, oldPen);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

}  // namespace

void redrawButton(int id) {
    HWND button = GetDlgItem(state.hMainWnd, id);
    state.drawItem.CtlType = ODT_BUTTON;
    state.drawItem.CtlID = static_cast<UINT>(id);
    state.drawItem.itemID = 0;
    state.drawItem.itemAction = ODA_DRAWENTIRE;
    // Without ODS_SELECTED, a key redrawn this way appears released.
    state.drawItem.itemState = 0;
    state.drawItem.hwndItem = 0;
    state.drawItem.hDC = GetWindowDC(button);
    GetWindowRect(button, &state.drawItem.rcItem);
    // SendMessage returns only after the handler has run, so the shared drawItem stays unchanged
    // while it is being read.
    SendMessage(state.hMainWnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&state.drawItem));
}

LRESULT onDrawItem(const DRAWITEMSTRUCT* item) {
    int w = item->rcItem.right - item->rcItem.left;
    int h = item->rcItem.bottom - item->rcItem.top;
    int id = static_cast<int>(item->CtlID);
    HDC dc = item->hDC;
    // The program's own requests leave hwndItem empty and hand the context over.
    bool ownRequest = !item->hwndItem;
    if (isTrackButton(id)) {
        drawTrack(dc, trackOfButton(id), w, h);
    } else if (isTransportKey(id)) {
        drawKey(dc, "PLAYBACK", transportRow(id), w, h, false);
        if (item->itemState & ODS_SELECTED) drawKey(dc, "PLAYBACK", transportRow(id), w, h, true);
    } else if (isPanelKey(id)) {
        drawKey(dc, "CONTROLS", panelRow(id), w, h, false);
        if (item->itemState & ODS_SELECTED) drawKey(dc, "CONTROLS", panelRow(id), w, h, true);
    } else if (id == IDC_LOGO) {
        drawLogo(dc, w, h);
    } else if (const Lamp* lamp = findLamp(id)) {
        drawWhole(dc, *lamp->flag ? lamp->on : lamp->off);
    }
    if (ownRequest && dc) ReleaseDC(state.hMainWnd, dc);
    return TRUE;
}
