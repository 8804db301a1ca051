/*
 * Turns menu choices and panel keys into actions. Popup choices come through onMenuCommand and
 * system menu choices through onSysCommand, and both share the helpers for the toggles, About and
 * help. The toggles keep their value in the shared state as 0 or 1; the check marks only mirror
 * it.
 */
#include "app/menus.h"

#include "app/minimised.h"
#include "app/state.h"
#include "editor/editor.h"
#include "playlist/program.h"
#include "skin/about.h"

namespace {

const char helpFile[] = "korva.hlp";

void checkItem(HMENU menu, UINT id, uint16_t flag) {
    CheckMenuItem(menu, id, MF_BYCOMMAND | (flag ? MF_CHECKED : MF_UNCHECKED));
}

// Each toggle marks only the menu it came from.
void toggleAutoplay(HMENU menu) {
    state.autoplay = state.autoplay == 0 ? 1 : 0;
    checkItem(menu, IDM_AUTOPLAY, state.autoplay);
}

void toggleAlwaysOnTop(HWND hwnd, HMENU menu) {
    state.alwaysOnTop = state.alwaysOnTop == 0 ? 1 : 0;
    checkItem(menu, IDM_ONTOP, state.alwaysOnTop);
    // The zeros are ignored because of the two flags, so only the stacking order changes.
    SetWindowPos(hwnd, state.alwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void showAbout(HWND hwnd) { DialogBox(state.hInst, "AboutBox", hwnd, ABOUTDLGPROC); }

void showHelp(HWND hwnd) { WinHelp(hwnd, helpFile, HELP_INDEX, 0); }

void minimiseToIcon(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    ShowWindow(hwnd, SW_MINIMIZE);
    DefWindowProc(hwnd, WM_SYSCOMMAND, wParam, lParam);
    // Drawn after minimising, since the face goes into the window as it then stands. A paused disc
    // has playing at 0 and gets the normal face.
    drawIconFace(state.playing ? state.hIconPlay : state.hIconNormal);
}

}  // namespace

void openPlayerPopup(HWND hwnd, int x, int y, UINT flags) {
    state.hPopupSub = GetSubMenu(state.hPopupMenu, 0);
    // Both marks are set afresh at each opening, because a toggle made in the system menu leaves
    // this menu's marks stale.
    checkItem(state.hPopupSub, IDM_AUTOPLAY, state.autoplay);
    checkItem(state.hPopupSub, IDM_ONTOP, state.alwaysOnTop);
    TrackPopupMenu(state.hPopupSub, flags, x, y, 0, hwnd, nullptr);
}

LRESULT onResetButton(HWND hwnd) {
    openDiscEditor(hwnd);
    return 0;
}

LRESULT onMenuButton(HWND hwnd) {
    RECT r;
    // Screen coordinates, as TrackPopupMenu expects; the menu hangs from the button's lower left
    // corner.
    GetWindowRect(GetDlgItem(hwnd, IDC_MENU), &r);
    openPlayerPopup(hwnd, r.left, r.bottom, TPM_LEFTALIGN);
    return 0;
}

LRESULT onProgramButton(HWND hwnd) {
    openProgramDialog(hwnd);
    return 0;
}

LRESULT onMenuCommand(HWND hwnd, int id) {
    switch (id) {
        case IDM_RESTORE: SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0); break;
        // Goes through onSysCommand, so that the icon face is drawn too.
        case IDM_MINIMIZE: SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
        case IDM_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case IDM_AUTOPLAY: toggleAutoplay(GetSubMenu(state.hPopupMenu, 0)); break;
        case IDM_ONTOP: toggleAlwaysOnTop(hwnd, GetSubMenu(state.hPopupMenu, 0)); break;
        case IDM_ABOUT: showAbout(hwnd); break;
        case IDM_HELP: showHelp(hwnd); break;
    }
    return 0;
}

LRESULT onSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // The system's own commands keep their low four bits for themselves.
    UINT command = wParam >= 0xF000 ? (wParam & 0xFFF0) : wParam;
    // For example 0xF023 becomes 0xF020, SC_MINIMIZE, while an id below 0xF000 is compared whole.
    switch (command) {
        case IDM_AUTOPLAY: toggleAutoplay(state.hSysMenu); return 0;
        case IDM_ONTOP: toggleAlwaysOnTop(hwnd, state.hSysMenu); return 0;
        case IDM_ABOUT: showAbout(hwnd); return 0;
        case IDM_HELP: showHelp(hwnd); return 0;
        case IDM_MINIMIZE:
        case SC_MINIMIZE: minimiseToIcon(hwnd, wParam, lParam); return 0;
        case SC_KEYMENU:
            if (lParam == 'h') {
                showHelp(hwnd);
                return 0;
            }
            if (lParam == 'm') {
                // Sent anew because wParam still holds SC_KEYMENU here, and minimiseToIcon passes
                // wParam on.
                SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
                return 0;
            }
            break;
    }
    return DefDlgProc(hwnd, WM_SYSCOMMAND, wParam, lParam);
}
