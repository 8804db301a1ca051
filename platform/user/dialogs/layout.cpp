/*
 * Turns dialog units and point sizes into pixels through one rounding helper, and derives base
 * units from measured font sizes.
 */
#include "platform/user/dialogs/layout.h"
#include "platform/user/rects.h"

#include <cstdint>

using korva::user::rectOf;


namespace korva::dlg {

int mulDivRounded(int a, int b, int c) {
    if (c == 0) return -1;
    int64_t product = static_cast<int64_t>(a) * b;
    bool negative = (product < 0) != (c < 0);
    int64_t num = product < 0 ? -product : product;
    int64_t den = c < 0 ? -static_cast<int64_t>(c) : c;
    // The sign is set aside first, so halves move away from zero: -7 * 1 / 2 gives (7 + 1) / 2 =
    // 4, then -4.
    int64_t q = (num + den / 2) / den;
    return static_cast<int>(negative ? -q : q);
}

int unitsToPixelsX(int units, BaseUnits base) { return mulDivRounded(units, base.x, 4); }
int unitsToPixelsY(int units, BaseUnits base) { return mulDivRounded(units, base.y, 8); }

RECT unitsToPixels(int x, int y, int cx, int cy, BaseUnits base) {
    int left = unitsToPixelsX(x, base);
    int top = unitsToPixelsY(y, base);
    // Sizes are rounded apart from positions, so equal units give equal pixels anywhere.
    return rectOf(left, top, left + unitsToPixelsX(cx, base), top + unitsToPixelsY(cy, base));
}

BaseUnits baseUnitsFromExtent(int alphabetExtent, int height) {
    BaseUnits b;
    // An extent of 390 gives 15, then 16 / 2 = 8.
    b.x = (alphabetExtent / 26 + 1) / 2;
    b.y = height;
    if (b.x < 1) b.x = 1;
    if (b.y < 1) b.y = 1;
    return b;
}

int pointsToFontHeight(int points) { return mulDivRounded(points, 96, 72); }

}  // namespace korva::dlg
