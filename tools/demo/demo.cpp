// korva-demo: a small program of the platform layer, until the player exists. One window
// with a coloured square that changes colour when clicked, a line of text, and a marker
// that a 500 ms timer moves along the bottom. It reports clicks and keys on stdout, one
// line each, for the window tests. Typed letters open the layer's other top-level
// windows: m a message box, p a pop-up menu at (600, 300), t always on top (on and off),
// i the icon; and the window reports where it moved to. A scroll bar along its right edge
// reports its thumb's tracking.
#include <cstdarg>
#include <cstdio>

#include "platform/entry/start_hooks.h"
#include "platform/win16.h"

namespace {

constexpr int windowX = 112, windowY = 84, windowWidth = 800, windowHeight = 600;
// Right and bottom lie just outside, so the square covers x 40 to 439 and y 40 to 299.
constexpr RECT squareRect{40, 40, 440, 300};
// The marker's left edge runs from 40 to 40 + 19 * 24 = 496, then starts again.
constexpr int markerSize = 16, markerY = 400, markerStep = 24, markerSteps = 20;
constexpr UINT timerId = 1, timerMs = 500;
constexpr int popupX = 600, popupY = 300;
constexpr UINT firstCommand = 101, secondCommand = 102;
constexpr int scrollBarId = 201, scrollMax = 100;

const COLORREF squareColours[] = {RGB(0, 0, 192), RGB(192, 0, 0), RGB(0, 160, 0)};
constexpr int colourCount = sizeof squareColours / sizeof squareColours[0];

// What the window shows. The handlers change these and invalidate the area; paintWindow draws from
// them.
int colourIndex = 0;
int markerPos = 0;
bool onTop = false;

// `format` and its arguments follow printf. The flush matters when stdout is a pipe: lines would
// otherwise wait in the buffer while a test waits for them.
void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// RECT has 16-bit fields here, and braces refuse to narrow a computed int without a cast; the
// constant markerY needs none. Position 3 gives x from 112 to 128.
RECT markerRect(int pos) {
    int x = 40 + pos * markerStep;
    return RECT{static_cast<int16_t>(x), markerY, static_cast<int16_t>(x + markerSize), markerY + markerSize};
}

// Leaves out the right and bottom edges just as FillRect does, so a click counts exactly where the
// square is painted.
bool inSquare(POINT p) {
    return p.x >= squareRect.left && p.x < squareRect.right && p.y >= squareRect.top && p.y < squareRect.bottom;
}

void paintWindow(HWND hwnd) {
    PAINTSTRUCT ps;
    // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming.
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    // The ground goes first and wipes the old marker; square, text and marker are drawn over it.
    FillRect(hdc, &client, (HBRUSH)GetStockObject(LTGRAY_BRUSH));

    HBRUSH square = CreateSolidBrush(squareColours[colourIndex]);
    FillRect(hdc, &squareRect, square);
    // A new brush is made for every paint, so it must be deleted each time. The stock brushes are
    // not ours to delete.
    DeleteObject(square);

    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(0, 0, 0));
    const char text[] = "KORVA platform demo: click the square";
    // sizeof counts the closing zero byte, which must not be drawn.
    TextOut(hdc, 40, 320, text, sizeof text - 1);

    RECT marker = markerRect(markerPos);
    FillRect(hdc, &marker, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EndPaint(hwnd, &ps);
}

void onClick(HWND hwnd, LPARAM lParam) {
    POINT p = MAKEPOINT(lParam);
    // The report needs screen coordinates, the hit test client ones, so a copy is converted. With
    // the window at (112, 84) and no border, a click at (50, 60) is reported as 162 144.
    POINT onScreen = p;
    ClientToScreen(hwnd, &onScreen);
    say("click %d %d", onScreen.x, onScreen.y);
    if (inSquare(p)) {
        colourIndex = (colourIndex + 1) % colourCount;
        // No erase is needed, since paintWindow fills the area itself.
        InvalidateRect(hwnd, &squareRect, FALSE);
    }
}

void onTimer(HWND hwnd) {
    RECT old = markerRect(markerPos);
    markerPos = (markerPos + 1) % markerSteps;
    RECT now = markerRect(markerPos);
    // Both places need repainting: the old one to remove the marker, the new one to show it. From
    // position 19 to 0 they lie far apart.
    InvalidateRect(hwnd, &old, FALSE);
    InvalidateRect(hwnd, &now, FALSE);
}

void openPopup(HWND hwnd) {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, firstCommand, "&First");
    AppendMenu(menu, MF_STRING, secondCommand, "&Second");
    // Said first, because TrackPopupMenu returns only once the menu has closed. The chosen item
    // reaches the window as WM_COMMAND.
    say("popup open");
    TrackPopupMenu(menu, 0, popupX, popupY, 0, hwnd, nullptr);
    DestroyMenu(menu);
    say("popup closed");
}

// Matches lower-case letters; other characters do nothing more than the "char" line already
// reported.
void onLetter(HWND hwnd, WPARAM ch) {
    switch (ch) {
    case 'm': {
        say("message box open");
        int rc = MessageBox(hwnd, "A message from the demo.", "Demo message", MB_OK);
        say("message box closed %d", rc);
        break;
    }
    case 'p': openPopup(hwnd); break;
    case 't':
        onTop = !onTop;
        // The two flags make the call ignore the zeros, so the window keeps its place and size.
        SetWindowPos(hwnd, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        say("topmost %d", onTop ? 1 : 0);
        break;
    case 'i':
        ShowWindow(hwnd, SW_MINIMIZE);
        say("minimised");
        break;
    }
}

// During the drag the position is only reported. It must be set when the thumb is let go, or the
// thumb springs back to where it was.
void onScroll(HWND bar, WPARAM code, int pos) {
    if (code == SB_THUMBTRACK) say("scroll track %d", pos);
    if (code == SB_THUMBPOSITION) {
        SetScrollPos(bar, SB_CTL, pos, TRUE);
        say("scroll end %d", pos);
    }
}

void onMove(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    // A minimised window's place is not its real one, so it is left out.
    if (!IsIconic(hwnd)) say("moved %d %d", r.left, r.top);
}

LRESULT CALLBACK demoWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: paintWindow(hwnd); return 0;
    case WM_LBUTTONDOWN: onClick(hwnd, lParam); return 0;
    case WM_TIMER: onTimer(hwnd); return 0;
    case WM_KEYDOWN: say("key %u", wParam); return 0;
    case WM_CHAR:
        say("char %u", wParam);
        onLetter(hwnd, wParam);
        return 0;
    case WM_COMMAND: say("command %u", wParam); return 0;
    // The layer packs this message the 16-bit way: the code in wParam, the position in the low
    // word of lParam and the bar's handle in the high word.
    case WM_VSCROLL: onScroll(HWND(HIWORD(lParam)), wParam, LOWORD(lParam)); return 0;
    case WM_MOVE: onMove(hwnd); return 0;
    case WM_CLOSE:
        say("close");
        // Destroying the window brings WM_DESTROY, which stops the timer and posts the quit
        // message that ends the loop in WinMain.
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, timerId);
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

// The demo starts nothing beside its window.
void korva::entry::startProgramParts() {}

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR, int nCmdShow) {
    // Another copy has the display; this one would run unseen.
    if (hPrevInstance) {
        std::fprintf(stderr, "korva-demo: another copy is already running\n");
        return 1;
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = demoWndProc;
    wc.hInstance = hInstance;
    wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    wc.lpszClassName = "KorvaDemo";
    if (!RegisterClass(&wc)) return 1;

    HWND hwnd = CreateWindow("KorvaDemo", "KORVA demo", WS_POPUP, windowX, windowY, windowWidth, windowHeight, 0,
                             0, hInstance, nullptr);
    if (!hwnd) return 1;
    // The bar takes the last 24 pixels of the width, x 776 to 799, over the full height.
    HWND bar = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, windowWidth - 24, 0, 24, windowHeight,
                            hwnd, HMENU(scrollBarId), hInstance, nullptr);
    if (!bar) return 1;
    SetScrollRange(bar, SB_CTL, 0, scrollMax, FALSE);
    if (!SetTimer(hwnd, timerId, timerMs, nullptr)) return 1;
    ShowWindow(hwnd, nCmdShow);
    UpdateWindow(hwnd);
    SetFocus(hwnd);

    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        // Makes WM_CHAR out of key presses; without it the letters would do nothing.
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}
