// Screen points of the parts of controls, for the test harness and the scenario runner
// (`click ID right-arrow`, `drag-thumb ID POS`, `dblclick ID INDEX`). Call them on the
// program's thread. Each returns false when the control or the part does not exist.
#pragma once

#include "platform/user/controls/scroll_geometry.h"
#include "platform/win16/types.h"

namespace korva::user::controls {

// The middle of an arrow or page area of a scroll-bar control, with the thumb where it
// is now. For a page area, the middle of the shaft on that side of the thumb.
bool scrollBarPartPoint(HWND bar, ScrollPart part, POINT& out);
// The middle of the thumb as it would be drawn at `pos` (clamped to the range). A drag
// there ends at the position of that pixel, which for a range wider than the thumb's
// travel is the one nearest to `pos` that a pointer can reach.
bool scrollBarThumbPoint(HWND bar, int pos, POINT& out);
// The middle of line `index` of a list box, scrolling it into view first when it is not.
bool listBoxLinePoint(HWND list, int index, POINT& out);

}  // namespace korva::user::controls
