// Default system commands for builds without the menu code (the layer's own core tests).
#include "platform/user/menus/sysmenu.h"

namespace korva::user {

LRESULT defSysCommand(HWND hwnd, WPARAM wParam, LPARAM) {
    switch (wParam & 0xFFF0) {
        case 0xF060: SendMessage(hwnd, WM_CLOSE, 0, 0); break;         // SC_CLOSE
        case 0xF020: ShowWindow(hwnd, SW_MINIMIZE); break;             // SC_MINIMIZE
        case 0xF120: ShowWindow(hwnd, SW_RESTORE); break;              // SC_RESTORE
    }
    return 0;
}

LRESULT defSysKey(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_SYSKEYDOWN && wParam == 0x73 /* VK_F4 */) defSysCommand(hwnd, 0xF060, 0);
    return 0;
}

void openSystemMenu(HWND) {}

}  // namespace korva::user
