// The dialog font's base units, measured with GDI.
#include "platform/user/dialogs/layout.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

namespace korva::dlg {

// Measures the 52 letters on a screen DC and passes their width and the font height to
// baseUnitsFromExtent. A null font measures the font already selected; without a DC the default 8
// by 16 is returned.
BaseUnits fontBaseUnits(HFONT font) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    HDC dc = GetDC(0);
    if (!dc) return BaseUnits{};
    HFONT old = font ? SelectObject(dc, font) : HFONT(0);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    DWORD extent = GetTextExtent(dc, alphabet, 52);
    if (old) SelectObject(dc, old);
    ReleaseDC(0, dc);
    return baseUnitsFromExtent(LOWORD(extent), tm.tmHeight);
}

}  // namespace korva::dlg
