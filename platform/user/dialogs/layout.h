// Dialog units and pixels: base units from the dialog font, and the conversion of a
// template's rectangles with MulDiv rounding.
#pragma once

#include "platform/win16/types.h"

namespace korva::dlg {

struct BaseUnits {
    int x = 8;   // average character width in pixels
    int y = 16;  // character height in pixels
};

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
int mulDivRounded(int a, int b, int c);

// Horizontal units are quarters of the base width, vertical units eighths of the height.
int unitsToPixelsX(int units, BaseUnits base);
int unitsToPixelsY(int units, BaseUnits base);
// The rectangle (left, top, right, bottom) in pixels of a template rectangle x, y, cx, cy.
RECT unitsToPixels(int x, int y, int cx, int cy, BaseUnits base);

// Base units from the width of "A".."Z""a".."z" drawn in the font and the font's height:
// the average is the extent over 26, halved and rounded.
BaseUnits baseUnitsFromExtent(int alphabetExtent, int height);

// The base units of a font, measured with GDI.
BaseUnits fontBaseUnits(HFONT font);

// Character height in pixels (negative lfHeight) of a point size on the 96-dpi screen.
int pointsToFontHeight(int points);

}  // namespace korva::dlg
