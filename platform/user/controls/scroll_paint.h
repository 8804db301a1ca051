// Drawing of a scroll bar (the control's or a window's own) and the private messages by
// which the scroll calls reach whichever window holds the bar.
#pragma once

#include "platform/user/controls/scroll_geometry.h"
#include "platform/win16/controls.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/gdi.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"

// wParam: SB_CTL, SB_HORZ or SB_VERT. Positions and range ends are 16-bit signed.
#define SBM_SETPOS 0x00E0    // lParam MAKELONG(pos, redraw); returns the old position
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2  // lParam MAKELONG(min, max); wParam bit 0x100: redraw
#define SBM_GETRANGE 0x00E3  // returns MAKELONG(min, max)

namespace korva::user::controls {

// Paints a bar into `r` of `dc`: arrows, the shaft with `shaft`, and the thumb at
// `thumbPos` (the dragged position while dragging). `pushed` shows pressed in.
void paintScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollRange& range, int thumbPos,
                    ScrollPart pushed, HBRUSH shaft);

// The position along the bar of a client point, for a bar drawn in `r`.
int alongBar(const RECT& r, bool vertical, POINT p);
int barLength(const RECT& r, bool vertical);

}  // namespace korva::user::controls
