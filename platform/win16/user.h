// USER core: window classes, windows, the message queue, painting, timers and input.
// Dialogs, controls, menus and message boxes are declared in dialogs.h.
#pragma once

#include "platform/win16/keys.h"
#include "platform/win16/types.h"

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
// An answer to WM_MOUSEACTIVATE, not a message: its 3 is also the number of WM_MOVE, so the two
// must not meet in one switch.
#define MA_NOACTIVATE 3
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
// The non-client mouse messages lie 0x160 below their client counterparts: 0x00A1 + 0x160 =
// 0x0201, WM_LBUTTONDOWN.
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCMOUSEMOVE 0x00A0
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
// The SYS key messages are the plain ones plus 4, so 0x0100, 0x0101 and 0x0102 become 0x0104,
// 0x0105 and 0x0106.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
// The mouse wheel, a later addition: wParam the distance turned (an int16_t, WHEEL_DELTA a
// notch, positive away from the user), lParam the pointer on the screen. Sent to the window
// under the pointer; DefWindowProc hands it on to the parent.
#define WM_MOUSEWHEEL 0x020A
// WPARAM is unsigned, so one notch towards the user arrives as 0xFF88 (65416) and reads as -120
// only after a cast to int16_t.
#define WHEEL_DELTA 120
#define WM_CAPTURECHANGED 0x0215
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_USER 0x0400

// Window styles.
#define WS_OVERLAPPED 0x00000000L
// The top bit. Styles go into CreateWindow as a DWORD but come back as a LONG, where this bit
// makes the value negative: test with &, not with > 0.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER | WS_DLGFRAME. A window with just a border also gives a nonzero style &
// WS_CAPTION, so compare the masked value with WS_CAPTION itself.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// This bit and the next are also WS_GROUP and WS_TABSTOP. Which meaning holds depends on the
// window: boxes on a captioned frame, grouping and tab order on a dialog's control.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Comes to 0x00CF0000. WS_OVERLAPPED is 0 and adds nothing, so no & test can detect it.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

// The cast makes this -32768 when it is widened to CreateWindow's int parameters, and the value
// still fits the int16_t fields of CREATESTRUCT. Without it the int would be 32768, which does not
// compare equal to such a field.
#define CW_USEDEFAULT ((int16_t)0x8000)

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_PARENTDC 0x0080

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
// Same value as SW_SHOWNORMAL, as SW_MAXIMIZE is to SW_SHOWMAXIMIZED; a switch can have a case for
// just one name of each pair.
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

// SetWindowPos.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
// These stand in the insertAfter argument in place of a real window. HWND_TOP equals the null
// handle, so a handle left at its default there means the top. The casts are needed because
// Handle's constructor from an integer is explicit.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)0xFFFF)
#define HWND_NOTOPMOST ((HWND)0xFFFE)

// GetSystemMetrics.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37

// Window longs and words.
#define GWL_WNDPROC (-4)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define GCW_HICON (-14)
// The same -12 as GWW_ID: an index has meaning only together with its function, GetClassWord here
// and GetWindowWord there.
#define GCW_HCURSOR (-12)

// Hit test results.
#define HTERROR (-2)
// Negative, so keep a hit test result in a signed type: stored in a WORD, -1 turns into 65535 and
// no longer matches.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3

// Mouse key state in wParam.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// MessageBeep and message-box icons (the beep takes the icon's value).
#define MB_OK 0x0000
// The icon values are numbers in one four-bit field, not separate flags: 0x30 is 0x10 | 0x20. Mask
// with 0xF0 and compare, or an exclamation will also pass for a hand and a question.
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK

// PeekMessage.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// Filled by BeginPaint and handed back to EndPaint, so it must live, unchanged, for the whole of
// the painting. The right and bottom edges of rcPaint lie just outside the area to paint.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};

// By convention the caller sets length to sizeof(WINDOWPLACEMENT) before the call. With the 16-bit
// members used here that is 22 bytes, so use sizeof, not a remembered number.
struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// WM_NCCREATE and WM_CREATE carry a pointer to this in lParam, which works because LPARAM is as
// wide as a pointer. lpCreateParams is the last argument of CreateWindow.
struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Size and position stand in the reverse of CreateWindow's order, so an initializer list
    // written as x, y, width, height would fill the wrong members.
    int16_t cy;
    int16_t cx;
    int16_t y;
    int16_t x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// The program's entry, which the layer's main() calls.
int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// Classes.
BOOL RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE hInstance);
BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR className, WNDCLASS* wc);
WORD GetClassWord(HWND hwnd, int index);

// Windows.
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menuOrId, HINSTANCE hInstance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);
HWND GetDesktopWindow();
HWND GetTopWindow(HWND hwnd);
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
HWND GetWindow(HWND hwnd, UINT cmd);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// A top-level window to the top and active; on a desktop shared with other programs, the
// program's windows come over theirs, in their own order.
BOOL BringWindowToTop(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
void GetWindowRect(HWND hwnd, LPRECT rect);
void GetClientRect(HWND hwnd, LPRECT rect);
void ScreenToClient(HWND hwnd, LPPOINT point);
void ClientToScreen(HWND hwnd, LPPOINT point);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);
void SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int max);
// The count leaves out the closing zero, while max in GetWindowText includes it: a text of length
// 5 needs a buffer and a max of 6.
int GetWindowTextLength(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
int GetSystemMetrics(int index);
LONG GetWindowLong(HWND hwnd, int index);
// A LONG has 32 bits, so a 64-bit pointer cannot be kept here; a procedure goes in as the token
// that FARPROC converts to.
LONG SetWindowLong(HWND hwnd, int index, LONG value);
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();
BOOL GetCursorPos(LPPOINT point);
HCURSOR SetCursor(HCURSOR cursor);
int GetKeyState(int vk);
// GetWindowLong(GWL_WNDPROC) gives the window procedure as a FARPROC token in a LONG.
LRESULT CallWindowProc(FARPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A plain function name can be passed as proc: FARPROC's template constructor registers the
// function through procToken and keeps the token.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE hInstance);
void FreeProcInstance(FARPROC proc);

// Messages.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Returns without waiting for the message to be handled, so whatever lParam points to must outlive
// the caller. SendMessage waits for the result, and there a local buffer will do.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Milliseconds in 32 bits, which wrap after about 49.7 days. Subtract as DWORD and compare the
// difference: from 0xFFFFFFF0 to 0x00000010 gives 0x20, 32 ms, across the wrap.
DWORD GetTickCount();
DWORD GetCurrentTime();
DWORD GetMessageTime();

// Painting.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
// Pairs with each BeginPaint. A WM_PAINT handler needs the pair even if it draws nothing, since
// BeginPaint is what clears the update area that causes the message.
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A null rect means the whole client area.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
void UpdateWindow(HWND hwnd);

// Timers.
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);

void MessageBeep(UINT type);

// Rectangles.
void SetRect(LPRECT rect, int left, int top, int right, int bottom);
void SetRectEmpty(LPRECT rect);
BOOL IsRectEmpty(const RECT* rect);
// Left and top are inside, right and bottom outside: for a rectangle 0, 0, 10, 10 the point 9, 9
// is in and 10, 10 is not.
BOOL PtInRect(const RECT* rect, POINT point);
void OffsetRect(LPRECT rect, int dx, int dy);
void InflateRect(LPRECT rect, int dx, int dy);
BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL CopyRect(LPRECT dest, const RECT* source);

// Rounds to the nearest whole number where plain division cuts off: 7, 1, 2 gives 4, not 3.
int MulDiv(int number, int numerator, int denominator);
