// LISTBOX: a single-selection list of text lines, sorted (LBS_SORT) or in insertion order,
// with its own scroll bars. With LBS_NOTIFY it tells its parent of selection changes by
// the user (LBN_SELCHANGE) and of double clicks (LBN_DBLCLK).
#include "platform/user/controls/control_common.h"
#include "platform/user/controls/listbox_model.h"
#include "platform/user/controls/procs.h"
#include "platform/user/controls/scroll_paint.h"
#include "platform/user/controls/window_bars.h"

#include <algorithm>
#include <cstring>

namespace korva::user::controls {

namespace {

// ---- constants

constexpr int kTextMargin = 2;  // pixels between the left edge and a line's text

// ---- state

struct ListBox {
    ListModel model;
    HFONT font;
    int itemHeight = 16;
    int avgWidth = 8;
    // Nothing here measures the text; how far the list scrolls to the right depends on this value
    // alone, and layout() compares it with the visible width.
    int extent = 0;   // LB_SETHORIZONTALEXTENT
    int hOffset = 0;  // pixels scrolled to the left
    // The bars hold copies: layout() derives their ranges and positions from model.top, hOffset
    // and extent. Change those and call changed() instead of writing to the bars.
    WindowBars bars;
    bool selecting = false;  // the mouse button is held on the lines
    bool focused = false;

    // The style bit is read once; afterwards addItem() goes by the model's flag, not by the window
    // style.
    void created(const CREATESTRUCT* cs) { model.sorted = cs && (cs->style & LBS_SORT); }
};

// Built on the first call and kept for the life of the program; listBoxProc() passes it on, and
// handle() receives the entry for its window.
StateTable<ListBox>& listBoxes() {
    static StateTable<ListBox> table;
    return table;
}

bool notifies(HWND hwnd) { return (styleOf(hwnd) & LBS_NOTIFY) != 0; }

// ---- geometry

RECT linesRect(HWND hwnd, const ListBox& lb) { return contentRect(lb.bars, clientRectOf(hwnd)); }

// Counts whole lines: 40 pixels at 16 per line give 2. The result is at least 1, so paging and
// clamping still work in a window lower than one line, and the inner max avoids a division by
// zero.
int visibleLines(const RECT& lines, const ListBox& lb) {
    return std::max(1, (lines.bottom - lines.top) / std::max(1, lb.itemHeight));
}

int count(const ListBox& lb) { return static_cast<int>(lb.model.items.size()); }

// Shows a bar while the lines do not fit, and brings the scroll positions into range.
void layout(HWND hwnd, ListBox& lb) {
    DWORD style = styleOf(hwnd);
    RECT c = clientRectOf(hwnd);
    // Two passes, because showing one bar takes room from the other. With 80 pixels for five
    // 16-pixel lines no vertical bar is needed, but if the first pass shows the horizontal bar, 63
    // pixels remain, 3 lines fit, and the second pass shows the vertical bar too.
    for (int pass = 0; pass < 2; ++pass) {
        RECT r = contentRect(lb.bars, c);
        lb.bars.vert.shown = (style & WS_VSCROLL) && count(lb) > visibleLines(r, lb);
        lb.bars.horz.shown = (style & WS_HSCROLL) && lb.extent > r.right - r.left;
    }
    RECT r = contentRect(lb.bars, c);
    int visible = visibleLines(r, lb);
    // Clamped only after the bars have settled, since they decide how many lines fit.
    lb.model.top = clampTop(lb.model, lb.model.top, visible);
    int hMax = std::max(0, lb.extent - (r.right - r.left));
    lb.hOffset = std::clamp(lb.hOffset, 0, hMax);
    // The top line is the scroll position, so 10 lines with 4 visible give the range 0 to 6, the
    // same limit as clampTop(). The range goes first because setPosition() clamps to the range in
    // force.
    setRange(lb.bars.vert.range, 0, std::max(0, count(lb) - visible));
    setPosition(lb.bars.vert.range, lb.model.top);
    setRange(lb.bars.horz.range, 0, hMax);
    setPosition(lb.bars.horz.range, lb.hOffset);
}

// To be called after a change to the lines, the selection or a scroll position. Layout comes first
// so that the repaint finds a valid top line and offset; no erase is asked for because paint()
// fills the whole area itself.
void changed(HWND hwnd, ListBox& lb) {
    layout(hwnd, lb);
    InvalidateRect(hwnd, nullptr, FALSE);
}

// ---- hit test

enum class Hit { none, line, above, below };

// The line under a client point; `index` is -1 past the last line.
Hit hitTest(HWND hwnd, const ListBox& lb, POINT p, int& index) {
    RECT r = linesRect(hwnd, lb);
    index = -1;
    // The vertical tests come before the horizontal ones, so a captured drag that leaves by a
    // corner still counts as above or below and keeps scrolling.
    if (p.y < r.top) return Hit::above;
    if (p.y >= r.bottom) return Hit::below;
    if (p.x < r.left || p.x >= r.right) return Hit::none;
    int i = lb.model.top + (p.y - r.top) / std::max(1, lb.itemHeight);
    if (i < count(lb)) index = i;
    return Hit::line;
}

// ---- selection

void select(HWND hwnd, ListBox& lb, int index, bool byUser) {
    // Choosing the selected line again does nothing, so the parent hears of real changes only. The
    // range test also lets callers pass targets computed for an empty list, such as 0 or -1.
    if (index == lb.model.selection || index < 0 || index >= count(lb)) return;
    selectItem(lb.model, index);
    lb.model.top = topToShow(lb.model, index, visibleLines(linesRect(hwnd, lb), lb));
    changed(hwnd, lb);
    // Sent last, so a parent that answers with LB_GETCURSEL or LB_GETTOPINDEX already reads the
    // new state.
    if (byUser && notifies(hwnd)) notifyParent(hwnd, LBN_SELCHANGE);
}

// ---- handlers

void onMouseDown(HWND hwnd, ListBox& lb, POINT p, bool doubleClick) {
    // The bars get the press first; one that they take neither moves the focus nor starts a
    // selection.
    if (barsMouseDown(hwnd, lb.bars, p)) return;
    if (GetFocus() != hwnd) SetFocus(hwnd);
    int index;
    if (hitTest(hwnd, lb, p, index) == Hit::line && index >= 0) select(hwnd, lb, index, true);
    // Set even when the press hit the empty area below the last line, so a drag from there can
    // still move onto a line. The capture keeps the moves coming once the mouse leaves the window.
    lb.selecting = true;
    SetCapture(hwnd);
    // A double click reports whatever is selected then, also nothing.
    if (doubleClick && notifies(hwnd)) notifyParent(hwnd, LBN_DBLCLK);
}

// Drags the selection along with the mouse, unless a bar uses the move or no button press began on
// the lines.
void onMouseMove(HWND hwnd, ListBox& lb, POINT p) {
    if (barsMouseMove(hwnd, lb.bars, p) || !lb.selecting) return;
    int index;
    switch (hitTest(hwnd, lb, p, index)) {
    // Each move above the list selects the line just before the top one, which makes select()
    // scroll up by one.
    case Hit::above: select(hwnd, lb, std::max(0, lb.model.top - 1), true); break;
    case Hit::below:
        // The first line past the whole visible ones: with top 3 and 5 visible it is 8, and
        // topToShow() then makes 4 the top. The min stops at the last line and gives -1 for an
        // empty list, which select() ignores.
        select(hwnd, lb, std::min(count(lb) - 1, lb.model.top + visibleLines(linesRect(hwnd, lb), lb)), true);
        break;
    case Hit::line:
        if (index >= 0) select(hwnd, lb, index, true);
        break;
    case Hit::none: break;
    }
}

// Ends a drag, also when the focus is lost or the window is disabled. Without a drag in progress
// it leaves the capture alone.
void onMouseUp(HWND hwnd, ListBox& lb) {
    if (barsMouseUp(hwnd, lb.bars)) return;
    if (!lb.selecting) return;
    lb.selecting = false;
    if (GetCapture() == hwnd) ReleaseCapture();
}

// At either end of the list keyTarget() returns the line already selected, so select() sends no
// notification.
void onKeyDown(HWND hwnd, ListBox& lb, WPARAM vk) {
    int target = keyTarget(lb.model, static_cast<int>(vk), visibleLines(linesRect(hwnd, lb), lb));
    if (target >= 0) select(hwnd, lb, target, true);
}

// Jumps to the next line beginning with the typed character. The search starts after the
// selection, so typing the same letter again steps through the matches and wraps round. Codes
// below 32, such as Enter and Tab, are ignored.
void onChar(HWND hwnd, ListBox& lb, WPARAM ch) {
    if (ch < 32) return;
    char c = static_cast<char>(ch);
    int found = findPrefix(lb.model, lb.model.selection, std::string_view(&c, 1));
    if (found >= 0) select(hwnd, lb, found, true);
}

void onVScroll(HWND hwnd, ListBox& lb, WPARAM code, LPARAM lParam) {
    int visible = visibleLines(linesRect(hwnd, lb), lb);
    int top = lb.model.top;
    switch (code) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    // A page keeps one line of the old view for orientation, but moves by at least one line.
    case SB_PAGEUP: top -= std::max(1, visible - 1); break;
    case SB_PAGEDOWN: top += std::max(1, visible - 1); break;
    case SB_THUMBTRACK:
    // The thumb position travels in the low word of lParam and is read as signed.
    case SB_THUMBPOSITION: top = static_cast<int16_t>(LOWORD(lParam)); break;
    case SB_TOP: top = 0; break;
    // Deliberately past the end; clampTop() below turns it into the top line of the last full
    // page.
    case SB_BOTTOM: top = count(lb); break;
    default: return;
    }
    top = clampTop(lb.model, top, visible);
    if (top == lb.model.top) return;
    lb.model.top = top;
    changed(hwnd, lb);
}

// Works like onVScroll() but in pixels: an arrow moves by the average character width, a page by
// the full visible width.
void onHScroll(HWND hwnd, ListBox& lb, WPARAM code, LPARAM lParam) {
    RECT r = linesRect(hwnd, lb);
    int width = r.right - r.left;
    int x = lb.hOffset;
    switch (code) {
    case SB_LINELEFT: x -= lb.avgWidth; break;
    case SB_LINERIGHT: x += lb.avgWidth; break;
    case SB_PAGELEFT: x -= width; break;
    case SB_PAGERIGHT: x += width; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = static_cast<int16_t>(LOWORD(lParam)); break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = lb.extent; break;
    default: return;
    }
    // The offset stops where the right edge of the extent meets the right edge of the view, or at
    // 0 when everything fits.
    x = std::clamp(x, 0, std::max(0, lb.extent - width));
    if (x == lb.hOffset) return;
    lb.hOffset = x;
    changed(hwnd, lb);
}

// Line height and arrow step come from the font, so the layout is redone even when no redraw is
// asked for. WM_CREATE also comes through here, with font 0, to replace the default sizes.
void onSetFont(HWND hwnd, ListBox& lb, WPARAM font, LPARAM redraw) {
    lb.font = HFONT(font);
    TEXTMETRIC tm = fontMetrics(hwnd, lb.font);
    lb.itemHeight = tm.tmHeight;
    lb.avgWidth = tm.tmAveCharWidth;
    layout(hwnd, lb);
    if (LOWORD(redraw)) InvalidateRect(hwnd, nullptr, TRUE);
}

// The focus rectangle depends on this flag, hence the repaint. Losing the focus also ends a drag
// on the bars or the lines, which might otherwise never see its button release.
void onFocus(HWND hwnd, ListBox& lb, bool focused) {
    lb.focused = focused;
    if (!focused) {
        barsCancel(hwnd, lb.bars);
        onMouseUp(hwnd, lb);
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

const char* textArg(LPARAM lParam) {
    const char* t = reinterpret_cast<const char*>(lParam);
    return t ? t : "";
}

LRESULT onMessage(HWND hwnd, ListBox& lb, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only the low 16 bits count, as signed: 0xFFFF becomes -1, which the messages below take as
    // append, clear or search from the top.
    int index = static_cast<int16_t>(wParam);
    switch (msg) {
    case LB_ADDSTRING: {
        int at = addItem(lb.model, textArg(lParam));
        changed(hwnd, lb);
        return at;
    }
    case LB_INSERTSTRING: {
        int at = insertItem(lb.model, index, textArg(lParam));
        if (at >= 0) changed(hwnd, lb);
        return at < 0 ? LB_ERR : at;
    }
    case LB_DELETESTRING: {
        int left = deleteItem(lb.model, index);
        if (left >= 0) changed(hwnd, lb);
        return left < 0 ? LB_ERR : left;
    }
    case LB_RESETCONTENT:
        clearItems(lb.model);
        changed(hwnd, lb);
        return 0;
    case LB_SETCURSEL:
        // Clearing the selection returns LB_ERR although it succeeds, as Windows does.
        if (index == -1) {
            selectItem(lb.model, -1);
            changed(hwnd, lb);
            return LB_ERR;
        }
        if (index < 0 || index >= count(lb)) return LB_ERR;
        // Does not go through select(): a change by the program sends no LBN_SELCHANGE, and a line
        // that is already selected is still scrolled into view.
        selectItem(lb.model, index);
        lb.model.top = topToShow(lb.model, index, visibleLines(linesRect(hwnd, lb), lb));
        changed(hwnd, lb);
        return index;
    case LB_GETCURSEL: return lb.model.selection >= 0 ? lb.model.selection : LB_ERR;
    case LB_GETTEXT: {
        char* out = reinterpret_cast<char*>(lParam);
        if (index < 0 || index >= count(lb) || !out) return LB_ERR;
        const std::string& t = lb.model.items[index].text;
        // Copies the terminating zero too, so the caller's buffer needs LB_GETTEXTLEN + 1 bytes;
        // the returned length leaves the zero out.
        std::memcpy(out, t.c_str(), t.size() + 1);
        return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN:
        if (index < 0 || index >= count(lb)) return LB_ERR;
        return static_cast<LRESULT>(lb.model.items[index].text.size());
    case LB_GETCOUNT: return count(lb);
    case LB_FINDSTRING: {
        int found = findPrefix(lb.model, index, textArg(lParam));
        return found < 0 ? LB_ERR : found;
    }
    case LB_SETHORIZONTALEXTENT:
        lb.extent = wParam;
        changed(hwnd, lb);
        return 0;
    case LB_GETHORIZONTALEXTENT: return lb.extent;
    case LB_SETTOPINDEX:
        if (index < 0 || index >= count(lb)) return LB_ERR;
        // The line asked for need not end up on top: with 10 lines and 4 visible, index 8 gives
        // top 6.
        lb.model.top = clampTop(lb.model, index, visibleLines(linesRect(hwnd, lb), lb));
        changed(hwnd, lb);
        return 0;
    case LB_GETTOPINDEX: return lb.model.top;
    case LB_GETITEMDATA:
        if (index < 0 || index >= count(lb)) return LB_ERR;
        return static_cast<LRESULT>(lb.model.items[index].data);
    case LB_SETITEMDATA:
        if (index < 0 || index >= count(lb)) return LB_ERR;
        lb.model.items[index].data = static_cast<uint32_t>(lParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- paint

void paint(HWND hwnd, HDC dc, const ListBox& lb) {
    RECT c = clientRectOf(hwnd);
    RECT r = contentRect(lb.bars, c);
    HBRUSH brush = controlColors(hwnd, dc, CTLCOLOR_LISTBOX);
    // Read back after controlColors(), which receives the DC and may have set them.
    COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
    FillRect(dc, &r, brush);
    int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    if (lb.font) SelectObject(dc, HGDIOBJ(lb.font));
    SetBkMode(dc, TRANSPARENT);
    int y = r.top;
    // Runs until the bottom edge is passed, so a last line that fits only in part is drawn as well
    // and cut off by the clip rectangle.
    for (int i = lb.model.top; i < count(lb) && y < r.bottom; ++i, y += lb.itemHeight) {
        RECT line = rectOf(r.left, y, r.right, y + lb.itemHeight);
        bool selected = i == lb.model.selection;
        fillColor(dc, line, selected ? GetSysColor(COLOR_HIGHLIGHT) : back);
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        const std::string& t = lb.model.items[i].text;
        // Only the text moves with the horizontal offset; the highlight and the focus rectangle
        // span the visible width.
        TextOut(dc, r.left + kTextMargin - lb.hOffset, y, t.c_str(), static_cast<int>(t.size()));
        if (selected && lb.focused) DrawFocusRect(dc, &line);
    }
    // Lifts the clipping to the lines, which would otherwise cut off the bars.
    RestoreDC(dc, saved);
    paintBars(dc, lb.bars, c);
}

LRESULT handle(HWND hwnd, ListBox& lb, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The bars see each message first and may answer it, so the cases below get only what they
    // leave.
    if (barsMessage(hwnd, lb.bars, msg, wParam, lParam, result)) return result;
    switch (msg) {
    case WM_CREATE: onSetFont(hwnd, lb, 0, 0); return 0;
    case WM_SIZE: layout(hwnd, lb); return 0;
    case WM_LBUTTONDOWN: onMouseDown(hwnd, lb, MAKEPOINT(lParam), false); return 0;
    case WM_LBUTTONDBLCLK: onMouseDown(hwnd, lb, MAKEPOINT(lParam), true); return 0;
    case WM_MOUSEMOVE: onMouseMove(hwnd, lb, MAKEPOINT(lParam)); return 0;
    case WM_LBUTTONUP: onMouseUp(hwnd, lb); return 0;
    case WM_TIMER: barsTimer(hwnd, lb.bars, wParam); return 0;
    case WM_KEYDOWN: onKeyDown(hwnd, lb, wParam); return 0;
    case WM_CHAR: onChar(hwnd, lb, wParam); return 0;
    case WM_VSCROLL: onVScroll(hwnd, lb, wParam, lParam); return 0;
    case WM_HSCROLL: onHScroll(hwnd, lb, wParam, lParam); return 0;
    case WM_SETFOCUS: onFocus(hwnd, lb, true); return 0;
    case WM_KILLFOCUS: onFocus(hwnd, lb, false); return 0;
    case WM_ENABLE:
        // A disabled window gets no more mouse input, so a drag under way has to be ended here.
        if (!wParam) {
            barsCancel(hwnd, lb.bars);
            onMouseUp(hwnd, lb);
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    // Inside a dialog this keeps the arrow keys and typed characters coming to the list instead of
    // moving between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT: onSetFont(hwnd, lb, wParam, lParam); return 0;
    case WM_GETFONT: return lb.font.value;
    // Reports the background as erased; paint() covers it, which avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paintClient(hwnd, [&](HDC dc) { paint(hwnd, dc, lb); }); return 0;
    }
    if (msg >= LB_ADDSTRING && msg <= LB_SETITEMDATA) return onMessage(hwnd, lb, msg, wParam, lParam);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

LRESULT listBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return controlProc(listBoxes(), handle, hwnd, msg, wParam, lParam);
}

}  // namespace korva::user::controls
