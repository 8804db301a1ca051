#include "skin/about.h"

#include "resources/ids.h"
#include "skin/panels.h"

namespace {

// One About box is open at a time; its drawing objects live while it is open.
RECT aboutOuterRect;
RECT aboutInnerRect;
HBRUSH aboutLightBrush;
HBRUSH aboutBlackBrush;
HFONT aboutFont;

BOOL onAboutInit(HWND dialog) {
    GetControlRect(dialog, IDC_ABOUT_FACE, &aboutOuterRect);
    GetControlRect(dialog, IDC_ABOUT_PANEL, &aboutInnerRect);
    // A larger italic form of the dialog's font, sent to a control the box does not have:
    // every line keeps the dialog font.
    LOGFONT font{};
    HFONT dialogFont = HFONT(static_cast<WORD>(SendMessage(dialog, WM_GETFONT, 0, 0)));
    GetObject(dialogFont, sizeof(font), &font);
    font.lfHeight = font.lfHeight * 3 / 2;
    font.lfWidth = font.lfWidth * 3 / 2;
    font.lfItalic = 1;
    aboutFont = CreateFontIndirect(&font);
    SendDlgItemMessage(dialog, IDC_ABOUT_FONT, WM_SETFONT, static_cast<WPARAM>(aboutFont.value), 0);
    aboutLightBrush = CreateSolidBrush(RGB(192, 192, 192));
    aboutBlackBrush = CreateSolidBrush(RGB(0, 0, 0));
    return TRUE;
}

BOOL onAboutPaint(HWND dialog) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    RECT client;
    GetClientRect(dialog, &client);
    FillRect(dc, &client, aboutLightBrush);
    DrawPanelFrame(dc, &aboutOuterRect, aboutLightBrush);
    DrawPanelFrame(dc, &aboutInnerRect, aboutBlackBrush);
    EndPaint(dialog, &ps);
    return TRUE;
}

BOOL onAboutCtlColor(HDC dc) {
    SetTextColor(dc, RGB(0, 255, 0));
    SetBkColor(dc, RGB(0, 0, 0));
    return static_cast<BOOL>(aboutBlackBrush.value);
}

BOOL onAboutDestroy() {
    DeleteObject(aboutFont);
    DeleteObject(aboutLightBrush);
    DeleteObject(aboutBlackBrush);
    return TRUE;
}

}  // namespace

BOOL ABOUTDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: return onAboutInit(dialog);
        case WM_PAINT: return onAboutPaint(dialog);
        case WM_CTLCOLOR: return onAboutCtlColor(HDC(wParam));
        case WM_COMMAND:
            if (wParam != IDOK && wParam != IDCANCEL) return FALSE;
            EndDialog(dialog, 0);
            return TRUE;
        case WM_DESTROY: return onAboutDestroy();
    }
    return FALSE;
}
