/*
 * Paints the panels behind the controls and answers the main window's background, paint and
 * control colour messages. GetControlRect turns a control into a plain rectangle, and
 * DrawPanelFrame fills and bevels one. onPaint and onCtlColor share the light and black brushes in
 * state, so a control can blend into the panel under it.
 */
#include "skin/panels.h"

#include "app/state.h"
#include "resources/ids.h"

void GetControlRect(HWND dialog, int id, RECT* rect) {
    HWND control = GetDlgItem(dialog, id);
    RECT r;
    GetWindowRect(control, &r);
    POINT topLeft{r.left, r.top};
    POINT bottomRight{r.right, r.bottom};
    ScreenToClient(dialog, &topLeft);
    ScreenToClient(dialog, &bottomRight);
    *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    // The control only marks a place, so it can be measured once: a later GetDlgItem no longer
    // finds it.
    DestroyWindow(control);
}

void DrawPanelFrame(HDC dc, const RECT* r, HBRUSH brush) {
    FillRect(dc, r, brush);
    // The light pen draws the left and top edges of a raised frame and the right and bottom edges
    // of a sunken one.
    bool raised = r->left == 0 && r->top == 0;
    HPEN light = HPEN(GetStockObject(WHITE_PEN));
    HPEN dark = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    SelectObject(dc, raised ? light : dark);
    // A rectangle's right and bottom lie just outside it, so its last pixels are at right - 1 and
    // bottom - 1.
    MoveTo(dc, r->left, r->bottom - 1);
    LineTo(dc, r->left, r->top);
    LineTo(dc, r->right, r->top);
    MoveTo(dc, r->left + 1, r->bottom - 2);
    LineTo(dc, r->left + 1, r->top + 1);
    LineTo(dc, r->right - 1, r->top + 1);
    SelectObject(dc, raised ? dark : light);
    MoveTo(dc, r->right - 1, r->top + 1);
    LineTo(dc, r->right - 1, r->bottom - 1);
    LineTo(dc, r->left, r->bottom - 1);
    MoveTo(dc, r->right - 2, r->top + 2);
    LineTo(dc, r->right - 2, r->bottom - 2);
    LineTo(dc, r->left + 1, r->bottom - 2);
    // The stock pen replaces the created one, which must not be selected when it is deleted.
    SelectObject(dc, light);
    DeleteObject(dark);
}

void DrawDialogGroove(HDC dc, const RECT* client, HBRUSH brush) {
    RECT groove = *client;
    // The product is cut to a whole number: a client height of 210 gives 180.6, so the groove runs
    // from 180 to 184.
    groove.top = static_cast<int>(client->bottom * 0.86);
    groove.bottom = groove.top + 4;
    DrawPanelFrame(dc, &groove, brush);
}

LRESULT onEraseBackground(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    // Keep the tile pattern fixed to the window wherever it has been moved.
    UnrealizeObject(state.hBackBrush);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // The new origin counts only when FillRect realizes the brush again, so both the reset and
    // this call must come before it.
    SetBrushOrg(dc, origin.x, origin.y);
    FillRect(dc, &r, state.hBackBrush);
    return 1;
}

LRESULT onPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    for (int i = 0; i < panelCount; ++i) {
        // panelRects must keep the order of panelId, since one index picks both the rectangle and
        // its colour.
        int id = panelId(i);
        bool black = id == IDC_PANEL_TRACKS || id == IDC_PANEL_INFO || id == IDC_PANEL_LOGO;
        DrawPanelFrame(dc, &state.panelRects[i], black ? state.hBlackBrush : state.hLightBrush);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT onCtlColor(HDC dc, HWND control) {
    int id = GetDlgCtrlID(control);
    if (id == IDC_TRACKNUM || id == IDC_TRACKLEN || id == IDC_LEDTIME || id == IDC_INFOLINE) SetTextColor(dc, RGB(0, 192, 0));
    if (id == IDC_VOLUME_LABEL || id == IDC_TRACKPOS_LABEL) SetTextColor(dc, RGB(0, 0, 0));
    if (id == IDC_POSBAR || id == IDC_VOLLEFT || id == IDC_VOLRIGHT) {
        SetBkColor(dc, RGB(192, 192, 192));
        return static_cast<LRESULT>(state.hLightBrush.value);
    }
    // The track panel's controls: track buttons, readouts, clock, lamps, the info line.
    bool black = isTrackButton(id) || (id >= IDC_TRACKNUM && id <= IDC_SCAN) || id == IDC_INFOLINE ||
                 (id >= IDC_MARK_A && id <= IDC_PROGRAM);
    // The text background must match the returned brush, or the letters would stand in boxes of
    // another colour.
    SetBkColor(dc, black ? RGB(0, 0, 0) : RGB(192, 192, 192));
    return static_cast<LRESULT>((black ? state.hBlackBrush : state.hLightBrush).value);
}
