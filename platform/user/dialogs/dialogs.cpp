// The dialog manager: dialogs from templates, DefDlgProc, modal loops and EndDialog.
#include <algorithm>
#include <unordered_map>

#include "platform/user/dialogs/dialog_data.h"
#include "platform/user/window.h"

namespace korva::dlg {
namespace {

// The well-known Windows dialog class, used when a template names no class of its own.
const char kDialogClass[] = "#32770";

// Records are keyed by the 16-bit handle value. Adding a record leaves pointers to the others
// valid, but erasing one ends the pointers to it, so code that runs a dialog's messages fetches
// its pointer again through data().
std::unordered_map<uint16_t, DialogData>& records() {
    static std::unordered_map<uint16_t, DialogData> map;
    return map;
}

LRESULT dialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefDlgProc(hwnd, msg, wParam, lParam);
}

void registerDialogClass() {
    WNDCLASS wc{};
    // A class that is already there is kept, so this can run before every dialog is created.
    if (GetClassInfo(0, kDialogClass, &wc)) return;
    wc.lpfnWndProc = dialogClassProc;
    // Room for the DWL_ slots that hasDialogBytes looks for.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    RegisterClass(&wc);
}

// A template may name a class registered without the dialog's extra bytes. The DWL_ slots don't
// exist in such a window, so callers test here first and use the DialogData record instead.
bool hasDialogBytes(HWND hwnd) {
    korva::user::Window* w = korva::user::win(hwnd);
    return w && w->extra.size() >= DLGWINDOWEXTRA;
}

// Messages whose answer is the dialog procedure's return value itself, not DWL_MSGRESULT.
bool returnsDirectly(UINT msg) {
    return msg == WM_CTLCOLOR || msg == WM_INITDIALOG || msg == 0x0039 /* WM_COMPAREITEM */ ||
           msg == 0x002E /* WM_VKEYTOITEM */ || msg == 0x002F /* WM_CHARTOITEM */ || msg == 0x0037 /* WM_QUERYDRAGICON */;
}

// The control itself is asked, by message, so other button kinds and other controls drop out
// without a check of their class.
bool isPushButton(HWND control) {
    UINT code = static_cast<UINT>(SendMessage(control, WM_GETDLGCODE, 0, 0));
    return code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
}

// The 1 in the low word of lParam asks the button to redraw. Null handles and controls that aren't
// push buttons are ignored, so callers pass what they have.
void setButtonKind(HWND button, long kind) {
    if (button && isPushButton(button)) SendMessage(button, BM_SETSTYLE, static_cast<WPARAM>(kind), MAKELPARAM(1, 0));
}

// The default push button is the focused push button, else the dialog's default id.
void updateDefaultButton(HWND dialog, HWND oldFocus, HWND newFocus) {
    DialogData* d = data(dialog);
    if (!d) return;
    // A defId of 0 means the dialog has no default button.
    HWND def = d->defId ? GetDlgItem(dialog, d->defId) : HWND(0);
    bool newIsPush = newFocus && IsChild(dialog, newFocus) && isPushButton(newFocus);
    // The default button is left out here because the branches below settle it. With OK as the
    // default, moving the focus from Cancel to an edit control makes Cancel plain here and OK the
    // default again below.
    if (oldFocus && oldFocus != newFocus && IsWindow(oldFocus) && IsChild(dialog, oldFocus) && oldFocus != def)
        setButtonKind(oldFocus, BS_PUSHBUTTON);
    if (newIsPush) {
        if (def && def != newFocus) setButtonKind(def, BS_PUSHBUTTON);
        setButtonKind(newFocus, BS_DEFPUSHBUTTON);
    } else if (def) {
        setButtonKind(def, BS_DEFPUSHBUTTON);
    }
}

HWND firstFocusable(HWND dialog) { return GetNextDlgTabItem(dialog, 0, FALSE); }

// Gives the focus back to the remembered control. That handle may have been destroyed or moved to
// another parent since, and then the first tab stop is used.
void restoreFocus(HWND dialog) {
    DialogData* d = data(dialog);
    if (!d || IsIconic(dialog)) return;
    HWND target = (d->focusSave && IsWindow(d->focusSave) && IsChild(dialog, d->focusSave)) ? d->focusSave
                                                                                           : firstFocusable(dialog);
    // A disabled target can't take input, so the focus is then left where it is.
    if (target && IsWindowEnabled(target)) focusControl(dialog, target);
}

}  // namespace

// Finds a dialog's record, or null when the window isn't a dialog. A record whose window is gone
// is erased on the way, so callers can also take null as the sign that the dialog was destroyed
// under them.
DialogData* data(HWND hwnd) {
    auto it = records().find(hwnd.value);
    if (it == records().end()) return nullptr;
    if (!IsWindow(hwnd)) {
        records().erase(it);
        return nullptr;
    }
    return &it->second;
}

bool isDialog(HWND hwnd) { return data(hwnd) != nullptr; }

DLGPROC procFrom(FARPROC proc) {
    // A dialog may have no procedure; askDialogProc then lets each message fall through to the
    // defaults.
    if (!proc) return nullptr;
    // The token holds the procedure as it was given; void (*)() is the neutral type between.
    return reinterpret_cast<DLGPROC>(reinterpret_cast<void (*)()>(korva::user::procFromToken(proc.token)));
}

void focusControl(HWND dialog, HWND control) {
    // Read before SetFocus, since updateDefaultButton needs the control that is losing the focus.
    HWND old = GetFocus();
    if (DialogData* d = data(dialog)) d->focusSave = control;
    SetFocus(control);
    updateDefaultButton(dialog, old, control);
    // An edit control that gets the focus from the keyboard shows its text selected.
    if (control && (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
}

// Builds the window hidden, attaches its record, adds the controls, sends WM_INITDIALOG and only
// then shows it. The record comes after CreateWindow, so messages sent during creation find none
// and don't reach the dialog procedure. Returns 0 when the window can't be made or is destroyed
// while it is being set up.
HWND createIndirect(HINSTANCE instance, const res::DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param,
                    bool messageBox) {
    registerDialogClass();
    DWORD style = t.style;
    HFONT font;
    bool ownsFont = false;
    if ((style & DS_SETFONT) && t.fontName) {
        LOGFONT lf{};
        // A negative lfHeight asks for character height rather than cell height: 12 points become
        // 12 * 96 / 72 = 16, stored as -16.
        lf.lfHeight = static_cast<int16_t>(-pointsToFontHeight(t.pointSize));
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = ANSI_CHARSET;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", t.fontName);
        font = CreateFontIndirect(&lf);
        // Only a font made here is deleted with the dialog; the stock font below is not ours to
        // delete.
        ownsFont = static_cast<bool>(font);
    }
    if (!font) font = HFONT(GetStockObject(SYSTEM_FONT));
    BaseUnits units = fontBaseUnits(font);

    RECT client = unitsToPixels(t.x, t.y, t.cx, t.cy, units);
    // The template gives the size of the client area, so the frame and caption are added to it.
    RECT in = korva::user::nonClientInsets(style, false);
    int x = client.left, y = client.top;
    int width = client.right - client.left + in.left + in.right;
    int height = client.bottom - client.top + in.top + in.bottom;
    bool child = style & WS_CHILD;
    if (!child) {
        // Template positions count from the owner's client area unless DS_ABSALIGN makes them
        // screen positions. A child dialog keeps them relative to its parent.
        if (owner && !(style & DS_ABSALIGN)) {
            POINT o{0, 0};
            ClientToScreen(owner, &o);
            x += o.x;
            y += o.y;
        }
        // A dialog is kept on the screen where it can be.
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        // On a 640-pixel screen, x = 500 with width 200 moves to 440. A dialog wider than the
        // screen starts at 0, so its left edge stays in view.
        if (x + width > sw) x = std::max(0, sw - width);
        if (y + height > sh) y = std::max(0, sh - height);
    }
    const char* cls = (t.className && *t.className) ? t.className : kDialogClass;
    HWND hwnd = CreateWindow(cls, t.caption ? t.caption : "", style & ~WS_VISIBLE, x, y, width, height, owner, 0,
                             instance, nullptr);
    if (!hwnd) {
        // No record owns the font yet, so it has to be deleted here.
        if (ownsFont) DeleteObject(font);
        return 0;
    }
    DialogData& d = records()[hwnd.value];
    // Handle values are reused, so an old record may still sit under this one; it is reset before
    // it is filled.
    d = DialogData{};
    d.proc = proc;
    d.font = font;
    d.ownsFont = ownsFont;
    d.units = units;
    d.messageBox = messageBox;
    if (hasDialogBytes(hwnd)) SetWindowLong(hwnd, DWL_DLGPROC, proc ? static_cast<LONG>(FARPROC(proc)) : 0);

    if (style & DS_SETFONT) SendMessage(hwnd, WM_SETFONT, font.value, 0);
    for (const res::DialogItem& item : t.items) {
        // Creating or setting up a control sends messages, and their handlers may destroy the
        // dialog, so it is tested again for each item.
        if (!IsWindow(hwnd)) return 0;
        RECT r = unitsToPixels(item.x, item.y, item.cx, item.cy, units);
        HWND c = CreateWindow(item.className, item.text, item.style | WS_CHILD, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, hwnd, HMENU(item.id), instance, nullptr);
        if (!c) continue;
        // Controls stack in template order, the first on top, which is also the tab order.
        SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        if (style & DS_SETFONT) SendMessage(c, WM_SETFONT, font.value, 0);
        if (!data(hwnd)) return 0;
        // The first control that reports itself as the default push button sets the default id;
        // later ones don't replace it.
        if (!data(hwnd)->defId && (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            data(hwnd)->defId = item.id;
    }
    if (!IsWindow(hwnd)) return 0;
    HWND first = firstFocusable(hwnd);
    // wParam names the control about to get the focus. A nonzero answer accepts that; zero means
    // the procedure has placed the focus itself.
    LRESULT setFocus = SendMessage(hwnd, WM_INITDIALOG, first.value, param);
    if (!IsWindow(hwnd)) return 0;
    if (DialogData* dd = data(hwnd); dd && setFocus) {
        // Looked up again, because WM_INITDIALOG may have enabled, disabled or hidden controls.
        first = firstFocusable(hwnd);
        dd->focusSave = first;
        // A dialog that stays hidden doesn't take the focus now; focusSave keeps the control for
        // restoreFocus.
        if (first && (style & WS_VISIBLE)) focusControl(hwnd, first);
    } else if (dd) {
        HWND f = GetFocus();
        if (f && IsChild(hwnd, f)) dd->focusSave = f;
    }
    if (style & WS_VISIBLE) {
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
    }
    return hwnd;
}

// Disables the owner's top-level window, runs messages until EndDialog marks the record or the
// dialog vanishes, then destroys the dialog. Returns the EndDialog result, or -1 when no record is
// left to read it from.
int runModal(HWND dialog, HWND owner) {
    if (!IsWindow(dialog)) return -1;
    HWND top = owner ? korva::user::topLevelOf(owner) : HWND(0);
    // Only a window that was enabled is disabled and later enabled again, so a nested dialog
    // doesn't wake a window that an outer one has disabled.
    bool disabled = top && IsWindowEnabled(top) && top != dialog;
    if (disabled) EnableWindow(top, FALSE);
    if (DialogData* d = data(dialog)) d->modal = disabled;
    if (!IsWindowVisible(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
    SetActiveWindow(dialog);
    UpdateWindow(dialog);
    bool quit = false;
    int quitCode = 0;
    for (;;) {
        DialogData* d = data(dialog);
        // Tested before waiting for a message, so an EndDialog called from WM_INITDIALOG ends the
        // loop without further input.
        if (!d || d->ended) break;
        MSG m;
        if (!GetMessage(&m, 0, 0, 0)) {
            quit = true;
            quitCode = static_cast<int>(m.wParam);
            break;
        }
        if (!IsDialogMessage(dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    DialogData* d = data(dialog);
    // Read before DestroyWindow, which leads to forget() and the end of the record.
    int result = d ? d->result : -1;
    // The owner is enabled before the dialog is hidden, as Windows passes over a disabled window
    // when it picks the next one to activate.
    if (disabled && IsWindow(top)) EnableWindow(top, TRUE);
    if (IsWindow(dialog)) {
        ShowWindow(dialog, SW_HIDE);
        if (top && IsWindow(top) && IsWindowVisible(top)) SetActiveWindow(top);
        DestroyWindow(dialog);
    }
    // This loop has used up WM_QUIT, so it is posted again for the loop outside.
    if (quit) PostQuitMessage(quitCode);
    return result;
}

}  // namespace korva::dlg

using namespace korva::dlg;

// Modeless: returns once the dialog is set up, and the caller's own message loop has to serve it.
// An unknown template gives 0.
HWND CreateDialog(HINSTANCE hInstance, LPCSTR templateName, HWND parent, FARPROC dialogProc) {
    const korva::res::DialogTemplate* t = korva::res::findDialog(templateName);
    if (!t) return 0;
    return createIndirect(hInstance, *t, parent, procFrom(dialogProc), 0);
}

int DialogBox(HINSTANCE hInstance, LPCSTR templateName, HWND owner, FARPROC dialogProc) {
    const korva::res::DialogTemplate* t = korva::res::findDialog(templateName);
    // -1 reports a missing template or a dialog that could not be set up, as distinct from a
    // result of 0.
    if (!t) return -1;
    HWND dialog = createIndirect(hInstance, *t, owner, procFrom(dialogProc), 0);
    if (!dialog) return -1;
    return runModal(dialog, owner);
}

// Only marks, stores and hides; runModal destroys the window when it next looks at the record. A
// modeless dialog is hidden but still exists, and its owner has to destroy it.
void EndDialog(HWND dialog, int result) {
    DialogData* d = data(dialog);
    if (!d) return;
    d->ended = true;
    d->result = result;
    // The owner a modal loop disabled comes back at once, as the dialog goes away when its
    // loop sees the end.
    if (HWND owner = GetWindow(dialog, GW_OWNER); d->modal && owner && !IsWindowEnabled(owner)) EnableWindow(owner, TRUE);
    ShowWindow(dialog, SW_HIDE);
}

namespace {

// The dialog's own procedure hears the message first; true when it answered, with its
// answer in `result`. `d` is read again, as the procedure may have ended the dialog.
bool askDialogProc(HWND hwnd, DialogData*& d, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (!d || !d->proc) return false;
    // Copied and cleared before the call, since the record may be gone afterwards and an answer
    // left from an earlier message must not be taken for this one's.
    DLGPROC proc = d->proc;
    d->msgResult = 0;
    if (hasDialogBytes(hwnd)) SetWindowLong(hwnd, DWL_MSGRESULT, 0);
    BOOL handled = proc(hwnd, msg, wParam, lParam);
    d = data(hwnd);
    // FALSE from WM_INITDIALOG means the procedure set the focus itself.
    if (msg == WM_INITDIALOG) {
        result = handled;
        return true;
    }
    if (handled) {
        // WM_CTLCOLOR, for one, answers with a brush handle in the return value. Other messages
        // return just TRUE and leave their answer in DWL_MSGRESULT, or in the record when the
        // window has no such slot.
        if (returnsDirectly(msg)) result = handled;
        else if (!IsWindow(hwnd)) result = 0;
        else result = hasDialogBytes(hwnd) ? GetWindowLong(hwnd, DWL_MSGRESULT) : (d ? d->msgResult : 0);
        return true;
    }
    // Even an unanswered message stops here once the window is gone, so no default handling runs
    // on a dead handle.
    if (!IsWindow(hwnd)) {
        result = 0;
        return true;
    }
    return false;
}

// The background in the brush the dialog answers to its own WM_CTLCOLOR.
LRESULT eraseBackground(HWND hwnd, const DialogData* d, WPARAM wParam) {
    HDC dc = HDC(wParam);
    int type = d && d->messageBox ? CTLCOLOR_MSGBOX : CTLCOLOR_DLG;
    // Sent to the dialog itself so that its procedure can choose the brush; otherwise
    // controlColors answers. A null brush falls back to the window colour.
    HBRUSH brush(static_cast<WORD>(SendMessage(hwnd, WM_CTLCOLOR, wParam, MAKELPARAM(hwnd.value, type))));
    if (!brush) brush = GetSysColorBrush(COLOR_WINDOW);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, brush);
    return 1;
}

// Scroll bars of a dialog get the scroll-bar colour; the rest the window's.
LRESULT controlColors(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    HDC dc = HDC(wParam);
    if (HIWORD(lParam) == CTLCOLOR_SCROLLBAR) {
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, RGB(0, 0, 0));
        return static_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR).value);
    }
    return DefWindowProc(hwnd, WM_CTLCOLOR, wParam, lParam);
}

LRESULT onSetFocus(HWND hwnd, const DialogData* d) {
    // The dialog window doesn't keep the focus for itself but hands it on to a control.
    if (d) restoreFocus(hwnd);
    return 0;
}

// Deactivated, the dialog remembers its focused control; activated, gives it back.
LRESULT onActivate(HWND hwnd, DialogData& d, WPARAM active) {
    if (active == 0) {
        HWND f = GetFocus();
        if (f && IsChild(hwnd, f)) d.focusSave = f;
    } else {
        restoreFocus(hwnd);
    }
    return 0;
}

// Closing is Cancel, unless the dialog has a Cancel button that is disabled.
LRESULT onClose(HWND hwnd) {
    HWND cancel = GetDlgItem(hwnd, IDCANCEL);
    // Posted rather than sent, and the window isn't destroyed here: the dialog procedure decides
    // what IDCANCEL does. Without a Cancel button the handle in lParam is 0.
    if (!cancel || IsWindowEnabled(cancel))
        PostMessage(hwnd, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel.value, BN_CLICKED));
    return 0;
}

LRESULT onNextDlgCtl(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // A nonzero lParam means wParam is the control's handle. Otherwise wParam is a direction: 0
    // for the next tab stop, nonzero for the previous one.
    HWND target = lParam ? HWND(wParam) : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
    if (target && IsChild(hwnd, target)) focusControl(hwnd, target);
    return 0;
}

// DC_HASDEFID in the high word tells a real id from the plain 0 of a dialog without a default.
LRESULT onGetDefId(const DialogData& d) { return d.defId ? MAKELRESULT(d.defId, DC_HASDEFID) : 0; }

// The old default button goes back to a plain push button (unless it has the focus).
LRESULT onSetDefId(HWND hwnd, DialogData& d, WPARAM id) {
    if (HWND old = d.defId ? GetDlgItem(hwnd, d.defId) : HWND(0); old && old != GetFocus())
        setButtonKind(old, BS_PUSHBUTTON);
    d.defId = id;
    if (HWND now = GetDlgItem(hwnd, id)) setButtonKind(now, BS_DEFPUSHBUTTON);
    return TRUE;
}

void forget(HWND hwnd, const DialogData* d) {
    if (!d) return;
    // The font goes first, because `d` points into the record erased on the next line.
    if (d->ownsFont) DeleteObject(d->font);
    records().erase(hwnd.value);
}

}  // namespace

// The dialog procedure gets each message first and the cases below are the defaults. askDialogProc
// takes `d` by reference and refreshes it, so it may be null from here on even if it was found
// above.
LRESULT DefDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DialogData* d = data(hwnd);
    if (LRESULT answer = 0; askDialogProc(hwnd, d, msg, wParam, lParam, answer)) return answer;
    auto byDefault = [&] { return DefWindowProc(hwnd, msg, wParam, lParam); };
    switch (msg) {
        // Reached only when there is no procedure to ask; TRUE lets createIndirect set the focus.
        case WM_INITDIALOG: return TRUE;
        case WM_ERASEBKGND: return eraseBackground(hwnd, d, wParam);
        case WM_CTLCOLOR: return controlColors(hwnd, wParam, lParam);
        case WM_GETFONT: return d ? static_cast<LRESULT>(d->font.value) : 0;
        case WM_SETFOCUS: return onSetFocus(hwnd, d);
        case WM_ACTIVATE: return d ? onActivate(hwnd, *d, wParam) : byDefault();
        case WM_CLOSE: return d ? onClose(hwnd) : byDefault();
        case WM_NEXTDLGCTL: return d ? onNextDlgCtl(hwnd, wParam, lParam) : byDefault();
        case DM_GETDEFID: return d ? onGetDefId(*d) : byDefault();
        case DM_SETDEFID: return d ? onSetDefId(hwnd, *d, wParam) : byDefault();
        case WM_NCDESTROY: forget(hwnd, d); break;
    }
    return byDefault();
}
