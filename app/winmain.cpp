// The program entry: one copy, the class "Lumitone", the window from its template, the
// settings, and the message loop through the dialog manager and the accelerators.
#include "app/settings.h"
#include "app/state.h"
#include "app/window.h"

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR, int nCmdShow) {
    if (hPrevInstance) return 0;

    WNDCLASS wc{};
    wc.style = 0;
    wc.lpfnWndProc = mainWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(hInstance, "Lumitone");
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = 0;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = "Lumitone";
    RegisterClass(&wc);

    state.hInst = hInstance;
    HWND hwnd = CreateDialog(hInstance, "Lumitone", 0, nullptr);
    if (!hwnd) return 0;  // the timer could not be had: the window was refused
    state.hMainWnd = hwnd;
    firstSetup(hwnd);
    loadSettings(hwnd);

    ShowWindow(hwnd, nCmdShow == SW_SHOWMAXIMIZED ? SW_SHOW : nCmdShow);
    UpdateWindow(hwnd);

    state.hAccel = LoadAccelerators(hInstance, "Acc_table");
    if (!state.hAccel) MessageBox(hwnd, "no acc_table", "Error", MB_ICONEXCLAMATION | MB_OK);

    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        if (IsWindow(state.hMainWnd) && IsDialogMessage(state.hMainWnd, &msg)) continue;
        if (state.hAccel && TranslateAccelerator(state.hMainWnd, state.hAccel, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}
