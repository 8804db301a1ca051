// The main window's procedure (a table: one message, one handler) and its life: creation,
// the first set-up, closing, the end of the session and destruction.
#include "app/window.h"

#include <cstdio>
#include <cstring>

#include "app/commands.h"
#include "app/menus.h"
#include "app/settings.h"
#include "app/state.h"
#include "playback/device.h"
#include "playback/sequence.h"
#include "resources/ids.h"
#include "skin/buttons.h"
#include "skin/panels.h"
#include "skin/pointer.h"
#include "status/minimised.h"
#include "status/poll.h"
#include "status/position.h"

namespace {

// One of the player's files in the program's directory; a path that does not fit its
// buffer is left empty rather than cut, so that no file is written in another place.
void buildPath(char* path, const char* directory, const char* name) {
    int n = std::snprintf(path, pathSize, "%s%s", directory, name);
    if (n < 0 || n >= pathSize) path[0] = 0;
}

// The program's directory ends at the last '/' of its path.
void buildPaths() {
    char module[pathSize];
    GetModuleFileName(state.hInst, module, sizeof(module));
    char* slash = std::strrchr(module, '/');
    if (slash) slash[1] = 0;
    else module[0] = 0;
    buildPath(state.iniPath, module, "KORVA.INI");
    buildPath(state.titPath, module, "KORVA.TIT");
    buildPath(state.detPath, module, "KORVA.DET");
}

void showError(HWND hwnd, const char* text) {
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(hwnd, text, state.errorTexts[0], MB_ICONEXCLAMATION | MB_OK);
}

// The device could not be opened: the error text, and the device's reason on a second line.
void showOpenError(HWND hwnd, uint32_t error) {
    char reason[256];
    char text[320];
    if (!mciGetErrorString(error, reason, sizeof reason)) reason[0] = 0;
    snprintf(text, sizeof text, reason[0] ? "%s\n%s" : "%s", state.errorTexts[1], reason);
    showError(hwnd, text);
}

}  // namespace

LRESULT mainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: return onCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
        case WM_DESTROY: return onDestroy(hwnd);
        case WM_CLOSE: return onClose(hwnd);
        case WM_ENDSESSION: return onEndSession(hwnd, wParam);
        case WM_ERASEBKGND: return onEraseBackground(hwnd, HDC(wParam));
        case WM_PAINT: return onPaint(hwnd);
        case WM_CTLCOLOR: return onCtlColor(HDC(wParam), HWND(LOWORD(lParam)));
        case WM_DRAWITEM: return onDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        case WM_COMMAND: return onCommand(hwnd, wParam, lParam);
        case WM_TIMER: return pollTick(hwnd);
        case WM_HSCROLL: return onHScroll(hwnd, wParam, lParam);
        case MM_MCINOTIFY: return onMciNotify(hwnd, wParam, lParam);
        case WM_SYSCOMMAND: return onSysCommand(hwnd, wParam, lParam);
        case WM_LBUTTONDOWN: return onLButtonDown(hwnd, lParam);
        case WM_MOUSEMOVE: return onMouseMove(hwnd, lParam);
        case WM_LBUTTONUP: return onLButtonUp(hwnd);
        case WM_NCLBUTTONDOWN: return onNcLButtonDown(hwnd, wParam, lParam);
    }
    return DefDlgProc(hwnd, msg, wParam, lParam);
}

LRESULT onCreate(HWND hwnd, const CREATESTRUCT* create) {
    if (create) state.hInst = create->hInstance;
    state.hMainWnd = hwnd;
    buildPaths();

    if (uint32_t error = openCdDevice()) {
        showOpenError(hwnd, error);
        state.noDevice = 1;
        state.discReady = 0;
    }
    findCdVolumeDevice();
    setTmsfFormat();

    state.timerId = SetTimer(hwnd, 1, 500, nullptr);
    if (!state.timerId) {
        showError(hwnd, state.errorTexts[2]);
        closeCdDevice();
        return -1;
    }

    state.hLightBrush = CreateSolidBrush(RGB(192, 192, 192));
    state.hBlackBrush = CreateSolidBrush(RGB(0, 0, 0));
    HBITMAP tile = LoadBitmap(state.hInst, "Lumitone");
    state.hBackBrush = CreatePatternBrush(tile);
    DeleteObject(tile);
    state.hDigitsBmp = LoadBitmap(state.hInst, "DIGITS");
    state.hIconNormal = LoadIcon(state.hInst, "Lumitone");
    state.hIconPlay = LoadIcon(state.hInst, "IconPlay");
    state.hIconNormDown = LoadIcon(state.hInst, "IconNormDN");
    state.hIconPlayDown = LoadIcon(state.hInst, "IconPlayDN");
    state.hPopupMenu = LoadMenu(state.hInst, "cdmenu");

    state.hSysMenu = GetSystemMenu(hwnd, FALSE);
    AppendMenu(state.hSysMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(state.hSysMenu, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(state.hSysMenu, MF_STRING, SC_MINIMIZE, "&Minimize");
    AppendMenu(state.hSysMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(state.hSysMenu, MF_STRING, IDM_AUTOPLAY, "Auto&play");
    AppendMenu(state.hSysMenu, MF_STRING, IDM_ONTOP, "Always on &Top");
    AppendMenu(state.hSysMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(state.hSysMenu, MF_STRING, IDM_HELP, "&Help\tAlt+h");
    AppendMenu(state.hSysMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(state.hSysMenu, MF_STRING, IDM_ABOUT, "&About KORVA...");
    return 0;
}

void firstSetup(HWND hwnd) {
    for (int n = 1; n <= maxTracks; ++n) state.buttonState[n] = trackNone;

    state.hPosBar = GetDlgItem(hwnd, IDC_POSBAR);
    state.hTrackNumber = GetDlgItem(hwnd, IDC_TRACKNUM);
    state.hTrackLength = GetDlgItem(hwnd, IDC_TRACKLEN);
    state.hLedTime = GetDlgItem(hwnd, IDC_LEDTIME);
    state.hVolLeftBar = GetDlgItem(hwnd, IDC_VOLLEFT);
    state.hVolRightBar = GetDlgItem(hwnd, IDC_VOLRIGHT);
    state.hInfoLine = GetDlgItem(hwnd, IDC_INFOLINE);
    state.hVolumeLabel = GetDlgItem(hwnd, IDC_VOLUME_LABEL);
    state.hTrackPosLabel = GetDlgItem(hwnd, IDC_TRACKPOS_LABEL);

    SetScrollRange(state.hVolLeftBar, SB_CTL, 0, 32767, FALSE);
    SetScrollRange(state.hVolRightBar, SB_CTL, 0, 32767, FALSE);
    SetWindowText(state.hVolumeLabel, "Volume");
    SetWindowText(state.hTrackPosLabel, "TrackPos");
    SetWindowText(state.hInfoLine, "");

    // The A-B buttons take their bitmaps' sizes. Screen and client coordinates agree
    // while the window still lies at the screen origin.
    HWND a = GetDlgItem(hwnd, IDC_MARK_A);
    RECT ra;
    GetWindowRect(a, &ra);
    SetWindowPos(a, 0, 0, 0, 10, 12, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(GetDlgItem(hwnd, IDC_AB), 0, ra.left + 11, ra.top, 14, 12, SWP_NOZORDER);
    SetWindowPos(GetDlgItem(hwnd, IDC_MARK_B), 0, ra.left + 28, ra.top, 10, 12, SWP_NOZORDER);

    for (int i = 0; i < panelCount; ++i) GetControlRect(hwnd, panelId(i), &state.panelRects[i]);

    std::strcpy(state.discTitle, "No Title");
    for (int n = 1; n <= maxTracks; ++n) {
        std::snprintf(state.trackInfo[n - 1].trackText, sizeof(state.trackInfo[n - 1].trackText), "Track%d", n);
        std::strcpy(state.trackInfo[n - 1].artistText, "Unknown");
        state.trackInfo[n - 1].seconds = 0;
    }
}

LRESULT onClose(HWND hwnd) {
    // Hand a playing disc over: it plays on to its end and tells nobody, since the window
    // that would hear of it is about to go. Pause first so that a play without notify is
    // not taken as superseding a pending notify play.
    if (state.continuousPlay && queryMode() == MCI_MODE_PLAY) {
        pauseDevice();
        playSilently();
    }
    saveSettings(hwnd);
    DestroyWindow(hwnd);
    return 0;
}

LRESULT onEndSession(HWND hwnd, WPARAM reallyEnding) {
    if (reallyEnding) saveSettings(hwnd);
    return 0;
}

LRESULT onDestroy(HWND) {
    closeCdDevice();
    KillTimer(state.hMainWnd, state.timerId);
    DeleteObject(state.hLightBrush);
    DeleteObject(state.hBlackBrush);
    DeleteObject(state.hBackBrush);
    DeleteObject(state.hDigitsBmp);
    DestroyIcon(state.hIconNormal);
    DestroyIcon(state.hIconNormDown);
    DestroyIcon(state.hIconPlay);
    DestroyIcon(state.hIconPlayDown);
    DestroyMenu(state.hPopupMenu);
    PostQuitMessage(0);
    return 0;
}
