// Dialog items by id, their texts and numbers, and dialog units.
#include <cstdio>
#include <cstdlib>

#include "platform/user/dialogs/dialog_data.h"
#include "platform/user/rects.h"

using korva::user::rectOf;

HWND GetDlgItem(HWND dialog, int id) {
    // Searches direct children only, and the first match wins when ids repeat. Ids compare as
    // 16-bit words, so -1 finds a control whose id is 0xFFFF.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowWord(c, GWW_ID) == static_cast<WORD>(id)) return c;
    return 0;
}

int GetDlgCtrlID(HWND control) { return IsWindow(control) ? GetWindowWord(control, GWW_ID) : 0; }

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    if (HWND c = GetDlgItem(dialog, id)) SetWindowText(c, text ? text : "");
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int max) {
    // Cleared first, so that a missing control leaves an empty string in the buffer.
    if (buffer && max > 0) buffer[0] = 0;
    HWND c = GetDlgItem(dialog, id);
    return c ? GetWindowText(c, buffer, max) : 0;
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    char text[8];
    // The value is read as a signed 16-bit number: 65535 is written as "-1".
    if (isSigned) std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<int16_t>(value)));
    else std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    SetDlgItemText(dialog, id, text);
}

// A result of 0 may be a real zero or a failure; only translated tells them apart. Spaces around
// the number are accepted, so " 42 " gives 42, while "42x" and an empty text fail.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    char text[32];
    if (!GetDlgItem(dialog, id)) return 0;
    GetDlgItemText(dialog, id, text, sizeof text);
    const char* p = text;
    while (*p == ' ') ++p;
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    // strtol leaves end at p when it found no digits.
    if (end == p) return 0;
    while (*end == ' ') ++end;
    if (*end) return 0;
    // The limits are those of a 16-bit integer, so 40000 passes unsigned and fails signed.
    if (isSigned ? (v < -32768 || v > 32767) : (v < 0 || v > 65535)) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(v);
}

void MapDialogRect(HWND dialog, LPRECT rect) {
    korva::dlg::DialogData* d = korva::dlg::data(dialog);
    // For a window that is not a dialog the rectangle stays unchanged.
    if (!d || !rect) return;
    *rect = rectOf(korva::dlg::unitsToPixelsX(rect->left, d->units), korva::dlg::unitsToPixelsY(rect->top, d->units),
                   korva::dlg::unitsToPixelsX(rect->right, d->units), korva::dlg::unitsToPixelsY(rect->bottom, d->units));
}

LONG GetDialogBaseUnits() {
    // These are the system font's units; a dialog with its own font is converted by MapDialogRect
    // with the units in its record.
    korva::dlg::BaseUnits b = korva::dlg::fontBaseUnits(HFONT(GetStockObject(SYSTEM_FONT)));
    return MAKELONG(b.x, b.y);
}
