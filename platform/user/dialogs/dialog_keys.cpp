// The keyboard interface of dialogs: IsDialogMessage, tab stops and groups, mnemonics.
#include <cctype>
#include <vector>

#include "platform/user/dialogs/dialog_data.h"
#include "platform/user/menus/menu_model.h"
#include "platform/user/menus/sysmenu.h"

namespace {

// Turns keys into focus moves and button presses for a dialog. IsDialogMessage first asks the
// control, through WM_GETDLGCODE, which keys it wants for itself; the others become Tab, arrow,
// Enter, Escape or mnemonic actions. All searches run over the dialog's direct children in
// z-order, so that order is also the tab order. Focus changes go through focusControl, which keeps
// the default push button in step, and presses reach the dialog as WM_COMMAND with BN_CLICKED.
std::vector<HWND> controlsOf(HWND dialog) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(dialog, GW_CHILD); c && out.size() < 4096; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

DWORD styleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }

bool canFocus(HWND h) {
    DWORD s = styleOf(h);
    return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// The message goes along so that a control can decide by the very key; null asks in general. A
// null handle gives 0, which claims no keys.
UINT dlgCode(HWND h, MSG* msg) {
    return h ? static_cast<UINT>(SendMessage(h, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(msg))) : 0;
}

// The control may be null, as for Escape in a dialog without a Cancel button; the dialog still
// gets the command with its id.
void sendClick(HWND dialog, HWND control, WORD id) {
    SendMessage(dialog, WM_COMMAND, id, MAKELPARAM(control.value, BN_CLICKED));
}

// Alt+character or a plain character: the control whose text underlines it. A label
// passes the focus to the next control that takes it; a push button is pressed.
bool mnemonic(HWND dialog, char ch) {
    char want = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (!want) return false;
    for (HWND c : controlsOf(dialog)) {
        // Hidden and disabled controls are passed over, so a later control with the same letter
        // can answer.
        if (!canFocus(c)) continue;
        char text[256];
        GetWindowText(c, text, sizeof text);
        // The typed character was lowered first, so Y and y find the same control. The first match
        // in z-order wins.
        if (korva::menu::mnemonicOf(text) != want) continue;
        UINT code = dlgCode(c, nullptr);
        if (code & DLGC_STATIC) {
            HWND next = GetNextDlgTabItem(dialog, c, FALSE);
            // GetNextDlgTabItem hands back the label itself when no control can take the focus;
            // the key then counts as used, but the focus stays.
            if (next && next != c) korva::dlg::focusControl(dialog, next);
        } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_BUTTON)) {
            korva::dlg::focusControl(dialog, c);
            sendClick(dialog, c, static_cast<WORD>(GetDlgCtrlID(c)));
        } else {
            korva::dlg::focusControl(dialog, c);
        }
        return true;
    }
    return false;
}

// A push button with the focus takes Enter itself. Otherwise the dialog's default id is pressed,
// or IDOK if it names none. A disabled target only beeps.
void pressEnter(HWND dialog) {
    HWND focus = GetFocus();
    bool inside = focus && IsChild(dialog, focus);
    HWND control;
    WORD id;
    if (inside && (dlgCode(focus, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        control = focus;
        id = static_cast<WORD>(GetDlgCtrlID(focus));
    } else {
        LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
        id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : static_cast<WORD>(IDOK);
        control = GetDlgItem(dialog, id);
    }
    if (control && !IsWindowEnabled(control)) {
        MessageBeep(0);
        return;
    }
    sendClick(dialog, control, id);
}

void pressEscape(HWND dialog) {
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return;
    }
    sendClick(dialog, cancel, IDCANCEL);
}

}  // namespace

// Returns the control passed in when no other qualifies, so callers have to compare before they
// treat the result as a move.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> all = controlsOf(dialog);
    int n = static_cast<int>(all.size());
    if (n == 0) return 0;
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (all[static_cast<size_t>(i)] == control) at = i;
    // An unknown control, such as one nested inside another, starts just outside the list. With n
    // = 3, going forward tries index 0 first and going back tries index 2.
    int i = at < 0 ? (previous ? n : -1) : at;
    for (int k = 0; k < n; ++k) {
        i = (i + (previous ? -1 : 1) + n) % n;
        HWND c = all[static_cast<size_t>(i)];
        if (c == control) break;
        if ((styleOf(c) & WS_TABSTOP) && canFocus(c)) return c;
    }
    return control;
}

// A group runs from a control with WS_GROUP up to, but not including, the next one. Arrows wrap
// inside it and, unlike Tab, ignore WS_TABSTOP.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> all = controlsOf(dialog);
    int n = static_cast<int>(all.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (all[static_cast<size_t>(i)] == control) at = i;
    if (at < 0) return control;
    int start = at;
    while (start > 0 && !(styleOf(all[static_cast<size_t>(start)]) & WS_GROUP)) --start;
    int end = at + 1;
    while (end < n && !(styleOf(all[static_cast<size_t>(end)]) & WS_GROUP)) ++end;
    int size = end - start;
    for (int k = 1; k < size; ++k) {
        // The second + size lifts a negative remainder: in a group of 3, one step back from offset
        // 0 gives -1, then 2, the last member.
        int i = start + ((at - start + (previous ? -k : k)) % size + size) % size;
        if (canFocus(all[static_cast<size_t>(i)])) return all[static_cast<size_t>(i)];
    }
    return control;
}

// TRUE means that the message was dealt with, dispatching included, so the caller's loop must not
// dispatch it again.
BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
    if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    switch (msg->message) {
        case WM_KEYDOWN: {
            // The Menu key is the dialog's, whichever control has the focus.
            if (msg->wParam == VK_APPS) {
                korva::user::openSystemMenu(dialog);
                return TRUE;
            }
            UINT code = dlgCode(msg->hwnd, msg);
            if (code & DLGC_WANTMESSAGE) break;
            bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            switch (msg->wParam) {
                case VK_TAB:
                    // This break leaves only the inner switch; the key then goes on to
                    // TranslateMessage and DispatchMessage below and reaches the control.
                    if (code & DLGC_WANTTAB) break;
                    if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), shift)) korva::dlg::focusControl(dialog, next);
                    return TRUE;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN:
                    if (code & DLGC_WANTARROWS) break;
                    if (HWND next = GetNextDlgGroupItem(dialog, GetFocus(), msg->wParam == VK_LEFT || msg->wParam == VK_UP);
                        next && next != GetFocus())
                        korva::dlg::focusControl(dialog, next);
                    return TRUE;
                case VK_RETURN: pressEnter(dialog); return TRUE;
                case VK_ESCAPE: pressEscape(dialog); return TRUE;
            }
            break;
        }
        case WM_CHAR: {
            UINT code = dlgCode(msg->hwnd, msg);
            if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
            WPARAM ch = msg->wParam;
            // The key-down already did the work of these three.
            if ((ch == '\t' && !(code & DLGC_WANTTAB)) || ch == '\r' || ch == 27) return TRUE;
            // Without Alt a letter works as a mnemonic only if the control wants no characters; in
            // an edit it is typed.
            if (mnemonic(dialog, static_cast<char>(ch))) return TRUE;
            break;
        }
        case WM_SYSCHAR:
            if (mnemonic(dialog, static_cast<char>(msg->wParam))) return TRUE;
            break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
