#include "app/commands.h"

#include "playback/sequence.h"
#include "playback/transport.h"
#include "resources/ids.h"
#include "status/volume.h"

LRESULT onCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    int id = static_cast<int>(wParam);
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
        // The dialogs and menus: IDC_RESET, IDC_MENU, IDC_PROGRAM and IDM_RESTORE to IDM_HELP.
    }
    return DefDlgProc(hwnd, WM_COMMAND, wParam, lParam);
}
