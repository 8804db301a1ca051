// The dialog manager, menus, accelerators, message boxes and the help viewer.
#pragma once

#include "platform/win16/types.h"
#include "platform/win16/user.h"

// Dialog template styles (the low word of a dialog's style).
#define DS_ABSALIGN 0x01L    // position relative to the screen, not to the owner
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L     // the template names a font
#define DS_MODALFRAME 0x80L  // a dialog frame (with WS_CAPTION: a caption too)
#define DS_NOIDLEMSG 0x100L

// Window extra bytes a class must reserve when it backs a dialog template, and the
// dialog manager's words in them.
#define DLGWINDOWEXTRA 30
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8

// Command ids of the standard buttons, and MessageBox results.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// MessageBox buttons and modality (MB_OK and the icons are in user.h).
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_TYPEMASK 0x000F
#define MB_ICONMASK 0x00F0
#define MB_DEFMASK 0x0F00

// WM_CTLCOLOR: wParam is the control's DC, lParam MAKELONG(control, CTLCOLOR_ type).
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// Dialog manager messages.
#define WM_NEXTDLGCTL 0x0028  // wParam: control (lParam 1) or direction 0 next / 1 previous
#define WM_GETDLGCODE 0x0087
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B  // high word of DM_GETDEFID's result when there is a default

// WM_GETDLGCODE answers of the controls.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Dialogs. A template that names a window class and no dialog procedure makes a window
// of that class; its class procedure gets every message and passes the rest to
// DefDlgProc. `dialogProc` may be a plain function or a MakeProcInstance token.
HWND CreateDialog(HINSTANCE hInstance, LPCSTR templateName, HWND parent, FARPROC dialogProc);
// Runs the dialog modally (owner disabled meanwhile); returns EndDialog's result, or -1
// when the dialog could not be created.
int DialogBox(HINSTANCE hInstance, LPCSTR templateName, HWND owner, FARPROC dialogProc);
void EndDialog(HWND dialog, int result);
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Carries out the keyboard interface for `dialog` and dispatches every other message of
// the dialog and its controls; FALSE for messages of other windows.
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int max);
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Dialog units to pixels, with the dialog's own font.
void MapDialogRect(HWND dialog, LPRECT rect);
// The system font's base units: width in the low word, height in the high word.
LONG GetDialogBaseUnits();

// Menu item flags.
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_STRING 0x0000
#define MF_SEPARATOR 0x0800
#define MF_POPUP 0x0010
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008

// TrackPopupMenu flags.
#define TPM_LEFTALIGN 0x0000
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008

// System commands (WM_SYSCOMMAND's wParam; the low four bits are the system's own).
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_ICON SC_MINIMIZE
#define SC_ZOOM SC_MAXIMIZE

// Menus. A menu loaded from the resources lives until DestroyMenu; a window's system
// menu until the window goes.
HMENU LoadMenu(HINSTANCE hInstance, LPCSTR name);
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
HMENU GetSubMenu(HMENU menu, int position);
// The window's own copy of the system menu (made on first use); `revert` TRUE restores
// the standard items and returns NULL.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// MF_POPUP items take the popup's handle as `id`: (UINT)(WORD)hPopup.
BOOL AppendMenu(HMENU menu, UINT flags, UINT id, LPCSTR text);
// The item's previous check state (MF_CHECKED or MF_UNCHECKED), -1 when there is none.
int CheckMenuItem(HMENU menu, UINT item, UINT flags);
// The previous MF_GRAYED / MF_DISABLED bits, -1 when there is no such item.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);
// MF_ flags of the item (for a popup the count of its items in the high byte), or
// (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int max, UINT flags);
int GetMenuItemCount(HMENU menu);
// The item's command id; (UINT)-1 for a popup or a bad position.
UINT GetMenuItemID(HMENU menu, int position);
// Shows the popup at x, y (screen) and runs it modally with mouse and keyboard; the chosen
// item is posted to `owner` as WM_COMMAND, or WM_SYSCOMMAND for its system menu.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// Accelerators. TranslateAccelerator sends WM_COMMAND (lParam high word 1) to `hwnd` and
// returns TRUE when `msg` matches an entry of the table.
HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR name);
int TranslateAccelerator(HWND hwnd, HACCEL accel, LPMSG msg);

// Message boxes: modal, owner disabled while open. A null caption shows "Error".
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Help: the index of a help file (our own text format) in the program's directory.
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data);
