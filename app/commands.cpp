/*
 * Sends a command of the main window on its way by the id in wParam. A-B marks are dropped first
 * where the command calls for it, then the track buttons are tried, then the switch picks a
 * handler, whose result becomes the message's result. An id that none of them takes goes to the
 * dialog default procedure.
 */
#include "app/commands.h"

#include "app/menus.h"
#include "playback/sequence.h"
#include "playback/transport.h"
#include "resources/ids.h"
#include "status/volume.h"

LRESULT onCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    int id = static_cast<int>(wParam);
    // This stands ahead of both dispatches because a track button returns on the next line and
    // would otherwise never reach the test.
    if (commandClearsAbMarks(id)) clearAbMarks();
    if (isTrackButton(id)) return onTrackButton(hwnd, static_cast<uint16_t>(trackOfButton(id)));
    switch (id) {
        case IDCANCEL: return onCancelKey(hwnd);
        case IDC_PLAY: return onPlay(hwnd);
        case IDC_STOP: return onStop(hwnd);
        case IDC_PAUSE: return onPause(hwnd);
        case IDC_EJECT: return onEject(hwnd);
        case IDC_PREV: return onPrevious(hwnd);
        case IDC_NEXT: return onNext(hwnd);
        // Both winding keys end in the same call.
        case IDC_REWIND: return onCueRelease(hwnd);
        case IDC_FORWARD: return onCueRelease(hwnd);
        case IDC_REPEAT: return onRepeat(hwnd);
        case IDC_RANDOM: return onRandom(hwnd);
        case IDC_SCAN: return onScan(hwnd);
        case IDC_LOCK: return onLock(hwnd);
        case IDC_MARK_A: return onMarkA(hwnd);
        case IDC_AB: return onAb(hwnd);
        case IDC_MARK_B: return onMarkB(hwnd);
        case IDC_MINIMIZE: return onMinimizeButton(hwnd);
        case IDC_CLOSE: return onCloseButton(hwnd);
        case IDC_RESET: return onResetButton(hwnd);
        case IDC_MENU: return onMenuButton(hwnd);
        case IDC_PROGRAM: return onProgramButton(hwnd);
        case IDM_RESTORE:
        case IDM_MINIMIZE:
        case IDM_CLOSE:
        case IDM_AUTOPLAY:
        case IDM_ONTOP:
        case IDM_ABOUT:
        case IDM_HELP: return onMenuCommand(hwnd, id);
    }
    return DefDlgProc(hwnd, WM_COMMAND, wParam, lParam);
}
