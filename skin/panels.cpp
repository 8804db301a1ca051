#include "skin/panels.h"

#include "app/state.h"

void GetControlRect(HWND dialog, int id, RECT* rect) {
    HWND control = GetDlgItem(dialog, id);
    RECT r;
    GetWindowRect(control, &r);
    POINT topLeft{r.left, r.top};
    POINT bottomRight{r.right, r.bottom};
    ScreenToClient(dialog, &topLeft);
    ScreenToClient(dialog, &bottomRight);
    *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    DestroyWindow(control);
}

void DrawPanelFrame(HDC dc, const RECT* r, HBRUSH brush) {
    FillRect(dc, r, brush);
    bool raised = r->left == 0 && r->top == 0;
    HPEN light = HPEN(GetStockObject(WHITE_PEN));
    HPEN dark = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    SelectObject(dc, raised ? light : dark);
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
    SelectObject(dc, light);
    DeleteObject(dark);
}

LRESULT onEraseBackground(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    // Keep the tile pattern fixed to the window wherever it has been moved.
    UnrealizeObject(state.hBackBrush);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    SetBrushOrg(dc, origin.x, origin.y);
    FillRect(dc, &r, state.hBackBrush);
    return 1;
}

LRESULT onPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    for (int i = 0; i < 8; ++i)
        DrawPanelFrame(dc, &state.panelRects[i], (i == 1 || i == 4 || i == 6) ? state.hBlackBrush : state.hLightBrush);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT onCtlColor(HDC dc, HWND control) {
    int id = GetDlgCtrlID(control);
    if (id == 131 || id == 132 || id == 133 || id == 159) SetTextColor(dc, RGB(0, 192, 0));
    if (id == 160 || id == 161) SetTextColor(dc, RGB(0, 0, 0));
    if (id == 130 || id == 150 || id == 151) {
        SetBkColor(dc, RGB(192, 192, 192));
        return static_cast<LRESULT>(state.hLightBrush.value);
    }
    bool black = (id >= 102 && id <= 121) || (id >= 131 && id <= 136) || id == 159 || (id >= 162 && id <= 165);
    SetBkColor(dc, black ? RGB(0, 0, 0) : RGB(192, 192, 192));
    return static_cast<LRESULT>((black ? state.hBlackBrush : state.hLightBrush).value);
}
