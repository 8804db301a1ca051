/*
 * Runs the modal disc editor, where the user edits a disc's title and track list and saves,
 * searches or deletes entries. EDITCDPROC hands each message to an onEdit function; those copy
 * text between the controls and fixed buffers and pass it to the title database calls. onEditInit
 * also puts editListFilter in front of the list's own window procedure, so that keys and
 * selections respect the field layout of the text, and onEditDestroy undoes this. The handles,
 * brushes and saved procedures are file globals, so only one editor can be open at a time.
 */
#include "editor/editor.h"

#include <cstring>

#include "app/state.h"
#include "editor/editor_text.h"
#include "skin/panels.h"
#include "skin/pointer.h"
#include "skin/readouts.h"
#include "titles/entries.h"
#include "titles/lookup.h"
#include "titles/messages.h"

namespace {

const char noMemoryText[] = "Can't allocate enough memory";
const char noMatchText[] = "NO MATCH FOUND !!!!!";

// The open editor; there is one at a time.
HWND hEditDlg;
// The list's own window procedure, saved by onEditInit. The filter's helpers call it directly, so
// their messages do not pass through editListFilter again.
FARPROC oldListEditProc;
FARPROC listFilterProc;
HBRUSH editLightBrush, editDarkBrush, editBlackBrush;
RECT editTitleFrame, editListFrame, editFaceFrame;
DialogDrag editDrag;

HWND listOf(HWND dialog) { return GetDlgItem(dialog, IDC_EDIT_LIST); }

// Gives the list `text` in a fresh local block of `size` bytes; false (the memory box
// shown) when the block cannot be had.
bool putListText(HWND dialog, const char* text, int size) {
    // LHND gives a zeroed block, and at most size - 1 bytes are copied, so the last byte stays
    // zero and a longer text is cut.
    HLOCAL block = LocalAlloc(LHND, static_cast<UINT>(size));
    if (!block) {
        MessageBox(dialog, noMemoryText, nullptr, MB_OK);
        return false;
    }
    char* p = LocalLock(block);
    std::strncpy(p, text, static_cast<size_t>(size) - 1);
    LocalUnlock(block);
    HWND list = listOf(dialog);
    // The old handle is fetched before EM_SETHANDLE replaces it and freed only afterwards, so the
    // control never holds a freed block. From then on the new block is the control's.
    HLOCAL old(static_cast<WORD>(SendMessage(list, EM_GETHANDLE, 0, 0)));
    SendMessage(list, EM_SETHANDLE, block.value, 0);
    if (old && old != block) LocalFree(old);
    return true;
}

// The title and the list of the disc as the player's texts hold them.
bool fillEditor(HWND dialog) {
    char title[sizeof state.discTitle];
    std::strcpy(title, textBehind(state.discTitle, "CD: "));
    toCapitals(title);
    SetDlgItemText(dialog, IDC_EDIT_TITLE, title);
    SendDlgItemMessage(dialog, IDC_EDIT_TITLE, EM_LIMITTEXT, editorTitleLimit, 0);

    char list[editorListSize];
    // numTracks may exceed what the editor handles, so the count is capped at maxTracks before the
    // list is built.
    int tracks = state.numTracks > maxTracks ? maxTracks : state.numTracks;
    buildTrackList(state.trackInfo, tracks, list, sizeof list);
    return putListText(dialog, list, editorListSize);
}

// Search and Delete switch both buttons off, since the list then no longer shows the current
// disc's texts; only onEditCurrent switches them on again.
void enableSaving(HWND dialog, BOOL enable) {
    EnableWindow(GetDlgItem(dialog, IDC_EDIT_SAVE), enable);
    EnableWindow(GetDlgItem(dialog, IDC_EDIT_SINGLE), enable);
}

// The caller's buffer must hold editorTakenTitle + 1 bytes, the terminator included; takeList asks
// the same with editorTakenList.
void takeTitle(HWND dialog, char* title) { GetDlgItemText(dialog, IDC_EDIT_TITLE, title, editorTakenTitle + 1); }

void takeList(HWND dialog, char* list) { GetDlgItemText(dialog, IDC_EDIT_LIST, list, editorTakenList + 1); }

BOOL onEditInit(HWND dialog) {
    GetControlRect(dialog, IDC_EDIT_FRAME_TITLE, &editTitleFrame);
    GetControlRect(dialog, IDC_EDIT_FRAME_LIST, &editListFrame);
    GetControlRect(dialog, IDC_EDIT_FRAME_FACE, &editFaceFrame);
    editLightBrush = CreateSolidBrush(RGB(192, 192, 192));
    editDarkBrush = CreateSolidBrush(RGB(128, 128, 128));
    editBlackBrush = CreateSolidBrush(RGB(0, 0, 0));
    editDrag = DialogDrag{};
    // Comes before fillEditor, which reads the title and tracks out of state.
    lookupDisc(dialog);
    hEditDlg = dialog;
    // Leaving here means the list has not been subclassed; onEditDestroy copes, as both procedure
    // globals are still null.
    if (!fillEditor(dialog)) return FALSE;

    // The list never holds more than its buffer, whatever is pasted into it.
    SendDlgItemMessage(dialog, IDC_EDIT_LIST, EM_LIMITTEXT, editorListSize - 1, 0);
    int baseWidth = LOWORD(GetDialogBaseUnits());
    int quarter = baseWidth / 4 > 0 ? baseWidth / 4 : 1;
    // Tab stops are set in dialog units, each a quarter of the base width. A base width of 8 gives
    // quarter 2 and a stop at 2 * (180 / 2) = 180 units, which is 360 pixels. The floor of 1 above
    // prevents a division by zero.
    int tabStop = 2 * (180 / quarter);
    SendDlgItemMessage(dialog, IDC_EDIT_LIST, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));

    HWND list = listOf(dialog);
    listFilterProc = MakeProcInstance(FARPROC(editListFilter), state.hInst);
    // The old procedure is saved before the filter is installed, because editListFilter forwards
    // to it from the first message on.
    oldListEditProc = FARPROC(GetWindowLong(list, GWL_WNDPROC));
    SetWindowLong(list, GWL_WNDPROC, static_cast<LONG>(listFilterProc));

    SetFocus(GetDlgItem(dialog, IDC_EDIT_TITLE));
    SendDlgItemMessage(dialog, IDC_EDIT_TITLE, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    // FALSE tells the dialog manager to leave the focus where SetFocus put it, on the title.
    return FALSE;
}

BOOL onEditPaint(HWND dialog) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    RECT client;
    GetClientRect(dialog, &client);
    // The fill covers the whole client area, so it has to come before the frames and the groove.
    FillRect(dc, &client, editLightBrush);
    DrawPanelFrame(dc, &editFaceFrame, editLightBrush);
    DrawPanelFrame(dc, &editListFrame, editBlackBrush);
    DrawPanelFrame(dc, &editTitleFrame, editBlackBrush);
    DrawDialogGroove(dc, &client, editDarkBrush);
    EndPaint(dialog, &ps);
    return TRUE;
}

BOOL onEditCtlColor(HDC dc, LPARAM lParam) {
    // The low word of lParam is the control's handle and the high word its type. The result is the
    // background brush's handle passed as a BOOL; FALSE leaves the colours to the default
    // handling.
    HWND control(LOWORD(lParam));
    int id = GetDlgCtrlID(control);
    if (HIWORD(lParam) == CTLCOLOR_MSGBOX) return static_cast<BOOL>(editBlackBrush.value);
    if (id == IDC_EDIT_LABEL_TITLE || id == IDC_EDIT_LABEL_LIST) {
        SetTextColor(dc, RGB(0, 0, 192));
        SetBkColor(dc, RGB(192, 192, 192));
        return static_cast<BOOL>(editLightBrush.value);
    }
    if (HIWORD(lParam) == CTLCOLOR_EDIT) {
        SetTextColor(dc, RGB(0, 192, 0));
        SetBkColor(dc, RGB(0, 0, 0));
        return static_cast<BOOL>(editBlackBrush.value);
    }
    return FALSE;
}

void onEditSave(HWND dialog) {
    char title[editorTakenTitle + 1];
    char list[editorTakenList + 1];
    takeTitle(dialog, title);
    takeList(dialog, list);
    // With no device nothing is stored and the dialog just closes.
    if (!state.noDevice) {
        DbResult result = saveEntry(title, list);
        if (result.code != dbOk) {
            // The files are as they were: the editor stays open with what was typed.
            showDbFailure(dialog, result);
            return;
        }
    }
    EndDialog(dialog, 0);
    refreshInfoLine();
}

void onEditSingleArtist(HWND dialog) {
    char list[editorTakenList + 1];
    takeList(dialog, list);
    char rebuilt[singleArtistSize];
    int tracks = state.numTracks > maxTracks ? maxTracks : state.numTracks;
    buildSingleArtistList(list, tracks, rebuilt, sizeof rebuilt);
    // The rebuilt text gets a block of singleArtistSize bytes, matching its buffer, instead of the
    // usual editorListSize.
    putListText(dialog, rebuilt, singleArtistSize);
}

void onEditSearch(HWND dialog) {
    char title[editorTakenTitle + 1];
    takeTitle(dialog, title);
    if (state.noDevice) return;
    char result[editorTakenList + 1];
    DbResult r = searchEntry(title, result, sizeof result);
    if (r.code != dbOk) {
        showDbFailure(dialog, r);
        return;
    }
    // An empty result counts as no match and shows noMatchText in the list. If the block cannot be
    // had, the old list stays and so do the buttons.
    if (!putListText(dialog, result[0] ? result : noMatchText, editorListSize)) return;
    enableSaving(dialog, FALSE);
}

void onEditDelete(HWND dialog) {
    char title[editorTakenTitle + 1];
    takeTitle(dialog, title);
    if (state.noDevice) return;
    DbResult r = deleteEntry(title);
    if (r.code != dbOk) {
        showDbFailure(dialog, r);
        return;
    }
    SetDlgItemText(dialog, IDC_EDIT_TITLE, "");
    if (!putListText(dialog, "", editorListSize)) return;
    enableSaving(dialog, FALSE);
}

void onEditCurrent(HWND dialog) {
    if (state.noDevice) return;
    lookupDisc(dialog);
    if (!fillEditor(dialog)) return;
    enableSaving(dialog, TRUE);
}

BOOL onEditCommand(HWND dialog, WPARAM id) {
    switch (id) {
        case IDC_EDIT_SAVE: onEditSave(dialog); return TRUE;
        case IDC_EDIT_CANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_EDIT_SINGLE: onEditSingleArtist(dialog); return TRUE;
        case IDC_EDIT_SEARCH: onEditSearch(dialog); return TRUE;
        case IDC_EDIT_DELETE: onEditDelete(dialog); return TRUE;
        case IDC_EDIT_CURRENT: onEditCurrent(dialog); return TRUE;
    }
    return FALSE;
}

BOOL onEditDestroy() {
    // WM_DESTROY reaches the dialog while its list still exists. The old procedure goes back
    // before the filter's instance is freed; otherwise the list's last messages would go to a
    // freed address.
    if (hEditDlg && oldListEditProc) SetWindowLong(listOf(hEditDlg), GWL_WNDPROC, static_cast<LONG>(oldListEditProc));
    if (listFilterProc) FreeProcInstance(listFilterProc);
    oldListEditProc = FARPROC();
    listFilterProc = FARPROC();
    hEditDlg = HWND();
    DeleteObject(editLightBrush);
    DeleteObject(editDarkBrush);
    DeleteObject(editBlackBrush);
    return TRUE;
}

// ---- The key filter of the track list ----

struct ListView {
    char text[editorListSize];
    int length;
    // Offsets into text; they are equal when there is only a caret.
    int selStart, selEnd;
};

void readList(HWND list, ListView* view) {
    CallWindowProc(oldListEditProc, list, WM_GETTEXT, sizeof view->text, reinterpret_cast<LPARAM>(view->text));
    view->length = static_cast<int>(std::strlen(view->text));
    LRESULT sel = CallWindowProc(oldListEditProc, list, EM_GETSEL, 0, 0);
    // Both ends are clamped to the length, so callers can index text with them; an offset equal to
    // the length lands on the terminator.
    view->selStart = LOWORD(sel) <= view->length ? LOWORD(sel) : view->length;
    view->selEnd = HIWORD(sel) <= view->length ? HIWORD(sel) : view->length;
}

// True when the character is kept out of the list.
bool refuseChar(HWND list, WPARAM ch) {
    ListView view;
    readList(list, &view);
    bool noSelection = view.selStart == view.selEnd;
    // Backspace is judged only at a bare caret, where it could erase a separator and join two
    // fields.
    if (ch == 0x08) return noSelection && backspaceErasesSeparator(view.text, view.selStart);
    // Typing over a selection replaces it, so the full-field check applies only to printable ASCII
    // typed at a bare caret.
    if (ch < 32 || ch > 126 || !noSelection) return false;
    return fieldIsFull(view.text, view.length, view.selStart);
}

// True when the key is consumed.
bool takeKeyDown(HWND list, WPARAM vk) {
    if (vk != VK_DELETE && vk != VK_TAB) return false;
    ListView view;
    readList(list, &view);
    if (vk == VK_DELETE) {
        bool noSelection = view.selStart == view.selEnd;
        bool shift = GetKeyState(VK_SHIFT) < 0;
        if (shift || !noSelection || view.selStart >= view.length) return false;
        char c = view.text[view.selStart];
        // Delete is swallowed when the caret stands before a separator: in "Morning\tThe Demo
        // Band" with the caret at 7, the next character is the tab, so it stays. Shift+Delete, a
        // selection or the end of the text go on to the control.
        return c == '\t' || c == '\r';
    }
    int start, end;
    // Tab looks for the next field from the end of the selection and selects it in place of moving
    // the focus.
    nextField(view.text, view.length, view.selEnd, &start, &end);
    CallWindowProc(oldListEditProc, list, EM_SETSEL, 0, MAKELPARAM(start, end));
    return true;
}

// Cuts a selection made by key or mouse down to the first field it touches; when firstTouchedField
// finds none, it stays as it is.
void narrowSelection(HWND list) {
    ListView view;
    readList(list, &view);
    int start, end;
    if (firstTouchedField(view.text, view.length, view.selStart, view.selEnd, &start, &end))
        CallWindowProc(oldListEditProc, list, EM_SETSEL, 0, MAKELPARAM(start, end));
}

}  // namespace

void openDiscEditor(HWND owner) { DialogBox(state.hInst, "EditCd", owner, EDITCDPROC); }

LRESULT editListFilter(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CHAR:
            if (refuseChar(list, wParam)) return 0;
            break;
        case WM_KEYDOWN:
            if (takeKeyDown(list, wParam)) return 0;
            break;
        case WM_KEYUP:
        case WM_LBUTTONUP:
            narrowSelection(list);
            break;
    }
    // Whatever was not swallowed goes on to the control, including the key and button releases,
    // after the selection has been narrowed.
    return CallWindowProc(oldListEditProc, list, msg, wParam, lParam);
}

BOOL EDITCDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return onEditInit(dialog);
        case WM_PAINT: return onEditPaint(dialog);
        case WM_CTLCOLOR: return onEditCtlColor(HDC(wParam), lParam);
        case WM_COMMAND: return onEditCommand(dialog, wParam);
        case WM_LBUTTONDOWN: beginDialogDrag(dialog, &editDrag, lParam); return FALSE;
        case WM_MOUSEMOVE: moveDialogDrag(&editDrag, lParam); return FALSE;
        case WM_LBUTTONUP: endDialogDrag(dialog, &editDrag); return FALSE;
        case WM_DESTROY: return onEditDestroy();
    }
    return FALSE;
}
