// The predefined control classes: "BUTTON", "STATIC", "SCROLLBAR", "LISTBOX" and "EDIT",
// their styles, messages and notifications, owner-draw requests and the scroll-bar calls.
#pragma once

#include "platform/win16/types.h"
#include "platform/win16/user.h"

typedef int* LPINT;

// Button styles (the low four bits are the kind).
#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BS_OWNERDRAW 0x0BL

// Button messages. BM_GETSTATE answers 0x0004 while the button is pushed down, and 0x0008
// while it has the focus.
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)   // wParam non-zero: show pushed
#define BM_SETSTYLE (WM_USER + 4)   // wParam the new kind, LOWORD(lParam) non-zero: redraw
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

// Button notification (high word of WM_COMMAND's lParam).
#define BN_CLICKED 0

// Static styles.
#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L

// Scroll-bar styles.
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L

// Scroll codes (wParam of WM_HSCROLL / WM_VSCROLL).
#define SB_LINELEFT 0
#define SB_LINEUP 0
#define SB_LINERIGHT 1
#define SB_LINEDOWN 1
#define SB_PAGELEFT 2
#define SB_PAGEUP 2
#define SB_PAGERIGHT 3
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

// Which scroll bar the scroll calls address.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2

// A held arrow or page area sends its first code at the press, the second after
// SCROLL_FIRST_DELAY ms and then one every SCROLL_REPEAT_DELAY ms.
#define SCROLL_FIRST_DELAY 400
#define SCROLL_REPEAT_DELAY 100

// SB_CTL: `hwnd` is a scroll-bar control. SB_HORZ / SB_VERT: the window's own bars (list
// boxes and edits). Positions are clamped to the range; SetScrollPos gives the old one.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos);

// List-box styles.
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

// List-box messages and results.
#define LB_ADDSTRING (WM_USER + 1)
#define LB_INSERTSTRING (WM_USER + 2)
#define LB_DELETESTRING (WM_USER + 3)
#define LB_RESETCONTENT (WM_USER + 5)
#define LB_SETCURSEL (WM_USER + 7)
#define LB_GETCURSEL (WM_USER + 9)
#define LB_GETTEXT (WM_USER + 10)
#define LB_GETTEXTLEN (WM_USER + 11)
#define LB_GETCOUNT (WM_USER + 12)
#define LB_GETTOPINDEX (WM_USER + 15)
#define LB_FINDSTRING (WM_USER + 16)
#define LB_GETHORIZONTALEXTENT (WM_USER + 20)
#define LB_SETHORIZONTALEXTENT (WM_USER + 21)
#define LB_SETTOPINDEX (WM_USER + 24)
#define LB_GETITEMDATA (WM_USER + 26)
#define LB_SETITEMDATA (WM_USER + 27)
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

// List-box notifications (LBS_NOTIFY only).
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2

// Edit styles.
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L

// Edit messages. EM_GETSEL gives the selection as MAKELONG(start, end), start <= end;
// EM_SETSEL takes it in lParam the same way (end past the text: to the end; start 0xFFFF:
// no selection).
#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_GETRECT (WM_USER + 2)
#define EM_LINESCROLL (WM_USER + 6)   // LOWORD(lParam) lines down, HIWORD columns right
#define EM_GETMODIFY (WM_USER + 8)
#define EM_SETMODIFY (WM_USER + 9)
#define EM_GETLINECOUNT (WM_USER + 10)
#define EM_LINEINDEX (WM_USER + 11)
#define EM_SETHANDLE (WM_USER + 12)   // wParam: an HLOCAL holding NUL-ended text
#define EM_GETHANDLE (WM_USER + 13)
#define EM_LINELENGTH (WM_USER + 17)
#define EM_REPLACESEL (WM_USER + 18)
#define EM_GETLINE (WM_USER + 20)
#define EM_LIMITTEXT (WM_USER + 21)   // wParam characters, 0 for the largest
#define EM_CANUNDO (WM_USER + 22)
#define EM_UNDO (WM_USER + 23)
#define EM_LINEFROMCHAR (WM_USER + 25)
#define EM_SETTABSTOPS (WM_USER + 27) // wParam count, lParam LPINT in dialog units
#define EM_GETFIRSTVISIBLELINE (WM_USER + 30)

// Edit notifications.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501

// Owner drawing.
#define ODT_LISTBOX 2
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    DWORD itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;
