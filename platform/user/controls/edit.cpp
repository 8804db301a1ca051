// EDIT: single-line and multi-line edit controls. The text, caret and selection live in an
// EditBuffer (edit_buffer.h) and fall into lines by edit_layout.h; this file handles the
// messages, keeps a copy of the text in a local-memory block (EM_GETHANDLE / EM_SETHANDLE)
// and paints.
#include <algorithm>
#include <cstring>

#include "platform/user/controls/clipboard.h"
#include "platform/user/controls/control_common.h"
#include "platform/user/controls/edit_buffer.h"
#include "platform/user/controls/edit_layout.h"
#include "platform/user/controls/procs.h"
#include "platform/user/controls/scroll_paint.h"
#include "platform/user/controls/window_bars.h"

namespace korva::user::controls {

namespace {

// ---- constants

constexpr int kMarginX = 2;            // pixels between the border and the text
constexpr int kDefaultTabUnits = 32;   // dialog units between default tab stops
constexpr int kDefaultLimit = 30000;
constexpr UINT kBlockSlack = 64;       // spare bytes when the text block grows
// Stops past this count are ignored.
constexpr WPARAM kMaxTabStops = 64;

// ---- state

struct Edit {
    // The text here is the one that counts; `lines`, the block in `hText` and the core's window
    // text are derived from it and refreshed by textChanged().
    EditBuffer buf;
    HFONT font;
    EditMetrics metrics;
    // Empty means the default interval, one entry sets the interval, and more are separate stops;
    // params() turns them into pixels.
    std::vector<int> tabUnits;  // EM_SETTABSTOPS, dialog units
    // Ranges of positions in buf.text, out of date after a change of text, font or width until
    // relayout() runs. Several functions index it directly, so it must hold at least one line by
    // then.
    std::vector<VisualLine> lines;
    int firstLine = 0;      // multi-line: first line shown
    int xOffset = 0;        // pixels scrolled to the left
    // In pixels, not characters; -1 while no column is being kept.
    int preferredX = -1;    // column kept by up and down
    // Freed with the control. EM_SETHANDLE puts the program's block here without freeing the one
    // before it, and from then on the control frees the new one.
    HLOCAL hText;           // the text's local-memory copy
    WindowBars bars;
    bool focused = false;
    bool selecting = false;  // the mouse button is held in the text

    void destroyed() {
        if (hText) LocalFree(hText);
    }
};

StateTable<Edit>& edits() {
    static StateTable<Edit> table;
    return table;
}

bool has(HWND hwnd, DWORD flag) { return (styleOf(hwnd) & flag) != 0; }

// ---- geometry

// Where the text goes: the client area less the bars and the margins.
RECT formatRect(HWND hwnd, const Edit& e) {
    RECT r = contentRect(e.bars, clientRectOf(hwnd));
    // Each side is held against the other, so a very narrow control gets an empty rectangle and
    // not one with its sides swapped.
    r.left = coord(std::min<int>(r.right, r.left + kMarginX));
    r.right = coord(std::max<int>(r.left, r.right - kMarginX));
    if (!e.buf.multiline) {
        // A single line is centred: 24 pixels of height with a 16-pixel font leave 8 spare, so the
        // text starts 4 down. With nothing spare it stays at the top.
        int spare = height(r) - e.metrics.height;
        if (spare > 0) r.top = coord(r.top + spare / 2);
    } else if (height(r) > e.metrics.height) {
        r.top = coord(r.top + 1);
    }
    r.bottom = coord(std::max<int>(r.top, r.bottom));
    return r;
}

// Counts whole lines, 100 pixels at 16 a line giving 6, and never less than 1, so that paging
// still moves in a control lower than one line.
int visibleLines(HWND hwnd, const Edit& e) {
    RECT f = formatRect(hwnd, e);
    return std::max(1, (f.bottom - f.top) / std::max(1, e.metrics.height));
}

bool wraps(HWND hwnd, const Edit& e) { return e.buf.multiline && !has(hwnd, ES_AUTOHSCROLL); }

// The result points into `e.metrics`, so it must not outlive the control's state. It also depends
// on style, bars and size, and is therefore made anew for each use.
EditLayoutParams params(HWND hwnd, const Edit& e) {
    int unitX = std::max(1, static_cast<int>(LOWORD(GetDialogBaseUnits())));
    EditLayoutParams p;
    p.metrics = &e.metrics;
    p.multiline = e.buf.multiline;
    // A dialog unit is a quarter of the base width: with a base of 8 pixels the default is 32 * 8
    // / 4 = 64 pixels.
    p.tabInterval = kDefaultTabUnits * unitX / 4;
    if (e.tabUnits.size() == 1) {
        p.tabInterval = std::max(1, e.tabUnits[0] * unitX / 4);
    } else {
        for (int du : e.tabUnits) p.tabStops.push_back(du * unitX / 4);
        // With several stops the gap between the last two becomes the interval: stops at 40, 100
        // and 180 pixels give 80. With no stops the loop adds nothing and the default stays.
        if (p.tabStops.size() >= 2) p.tabInterval = std::max(1, p.tabStops.back() - p.tabStops[p.tabStops.size() - 2]);
    }
    if (wraps(hwnd, e)) {
        RECT f = formatRect(hwnd, e);
        p.wrapWidth = std::max(1, f.right - f.left);
    }
    return p;
}

// ---- the text's lines, scrolling and bars

int caretLine(const Edit& e) { return lineOfPos(e.lines, e.buf.caret); }

// The vertical range counts lines and the horizontal one pixels. 20 lines with 6 visible give 0 to
// 14, the last first line that still fills the view. Every line is measured for the widest, so the
// cost grows with the text.
void updateBars(HWND hwnd, Edit& e) {
    int visible = visibleLines(hwnd, e);
    setRange(e.bars.vert.range, 0, std::max(0, static_cast<int>(e.lines.size()) - visible));
    setPosition(e.bars.vert.range, e.firstLine);
    int widest = 0;
    EditLayoutParams p = params(hwnd, e);
    for (const VisualLine& l : e.lines) widest = std::max(widest, lineWidth(e.buf.text, l, p));
    RECT f = formatRect(hwnd, e);
    setRange(e.bars.horz.range, 0, std::max(0, widest - (f.right - f.left)));
    setPosition(e.bars.horz.range, e.xOffset);
}

// The bars are settled first, since formatRect() takes their room from the text and the wrap width
// follows from it. Only then can the lines be made, the first line be clamped to their number and
// the ranges be set.
void relayout(HWND hwnd, Edit& e) {
    // The bars of an edit show whenever the style asks for them.
    e.bars.vert.shown = has(hwnd, WS_VSCROLL);
    e.bars.horz.shown = has(hwnd, WS_HSCROLL);
    e.lines = layoutLines(e.buf.text, params(hwnd, e));
    int maxFirst = std::max(0, static_cast<int>(e.lines.size()) - visibleLines(hwnd, e));
    e.firstLine = std::clamp(e.firstLine, 0, maxFirst);
    updateBars(hwnd, e);
}

// Scrolls so that the caret is in view: by lines in a multi-line edit, and sideways by a
// quarter of the width when the text does not wrap.
void showCaret(HWND hwnd, Edit& e) {
    int line = caretLine(e);
    int visible = visibleLines(hwnd, e);
    if (e.buf.multiline) {
        if (line < e.firstLine) e.firstLine = line;
        if (line >= e.firstLine + visible) e.firstLine = line - visible + 1;
    }
    if (!wraps(hwnd, e)) {
        RECT f = formatRect(hwnd, e);
        int width = std::max(1, f.right - f.left);
        // A pixel position in the unscrolled text. With a width of 100 and no offset, a caret at
        // 150 gives 150 - 100 + 25 + 1 = 76, which shows it at 74 with room to type on.
        int x = xOfPos(e.buf.text, e.lines[line], e.buf.caret, params(hwnd, e));
        if (x < e.xOffset) e.xOffset = std::max(0, x - width / 4);
        if (x >= e.xOffset + width) e.xOffset = x - width + width / 4 + 1;
    } else {
        e.xOffset = 0;
    }
    updateBars(hwnd, e);
}

// No erase is asked for, as paint() fills the background itself.
void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// ---- the local-memory copy of the text

// Writes the text into the block, growing it as needed. When memory cannot be had the
// copy stays behind and the control goes on with its own text.
void storeText(Edit& e) {
    // One byte more for the closing NUL. A text too long for a 16-bit size leaves the block as it
    // was.
    size_t need = e.buf.text.size() + 1;
    if (need > 0xFFFF) return;
    if (e.hText && !LocalSize(e.hText)) e.hText = HLOCAL();  // freed behind the control's back
    // The slack saves a reallocation for each typed character: 10 characters need 11 bytes and get
    // 75. The block is not shrunk when the text gets shorter.
    if (!e.hText) e.hText = LocalAlloc(LHND, static_cast<UINT>(std::min<size_t>(0xFFFF, need + kBlockSlack)));
    if (!e.hText) return;
    if (LocalSize(e.hText) < need) {
        HLOCAL grown = LocalReAlloc(e.hText, static_cast<UINT>(std::min<size_t>(0xFFFF, need + kBlockSlack)), LMEM_MOVEABLE);
        // A failed reallocation leaves the old block valid, so its handle is kept.
        if (!grown) return;
        e.hText = grown;
    }
    char* p = LocalLock(e.hText);
    if (!p) return;
    std::memcpy(p, e.buf.text.c_str(), need);
    LocalUnlock(e.hText);
}

// The text of a block, up to its first NUL or its end.
bool readBlock(HLOCAL h, std::string& out) {
    UINT size = LocalSize(h);
    char* p = LocalLock(h);
    if (!p) return false;
    out.assign(p, strnlen(p, size));
    LocalUnlock(h);
    return true;
}

// ---- changes

// After the text changed: the block, the core's copy of the window text, the lines and
// the view; then EN_CHANGE when the user or EM_REPLACESEL made the change.
void textChanged(HWND hwnd, Edit& e, bool notify) {
    // All copies and the view are brought up to date before the parent hears EN_CHANGE, so a
    // handler that reads the text or the lines gets the new ones. relayout() goes before
    // showCaret(), which looks the caret up in the new lines.
    storeText(e);
    // Straight to DefWindowProc: sending WM_SETTEXT to the window would come back through
    // setWholeText().
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.buf.text.c_str()));
    relayout(hwnd, e);
    showCaret(hwnd, e);
    redraw(hwnd);
    if (notify) notifyParent(hwnd, EN_CHANGE);
}

// The path for changes by the user, which ES_READONLY stops. Whether the text changed is found by
// comparing it with a copy, so an edit that leaves it the same repaints but sends no EN_CHANGE.
template <class Op>
void userEdit(HWND hwnd, Edit& e, Op&& op) {
    if (has(hwnd, ES_READONLY)) return;
    std::string before = e.buf.text;
    EditResult r = op(e.buf);
    e.preferredX = -1;
    if (e.buf.text != before)
        textChanged(hwnd, e, true);
    else {
        showCaret(hwnd, e);
        redraw(hwnd);
    }
    // Tested apart from the comparison above, so one edit can send both EN_CHANGE and EN_MAXTEXT,
    // in that order.
    if (r == EditResult::full) notifyParent(hwnd, EN_MAXTEXT);
}

// WM_SETTEXT. As on Windows, a single-line edit reports the change with EN_CHANGE and a
// multi-line one does not.
void setWholeText(HWND hwnd, Edit& e, std::string_view text) {
    // ES_READONLY is not asked here: it holds back the user, not the program. The view goes back
    // to the start before textChanged() scrolls to the caret from there.
    setText(e.buf, text);
    e.firstLine = 0;
    e.xOffset = 0;
    e.preferredX = -1;
    textChanged(hwnd, e, !e.buf.multiline);
}

// ---- clipboard

void copy(const Edit& e) {
    if (hasSelection(e.buf)) setClipboardText(std::string(selectedText(e.buf)));
}

void cut(HWND hwnd, Edit& e) {
    // Read-only is tested here as well as in userEdit(), because otherwise a refused cut would
    // still replace the clipboard's text.
    if (!hasSelection(e.buf) || has(hwnd, ES_READONLY)) return;
    copy(e);
    userEdit(hwnd, e, [](EditBuffer& b) { return deleteSelection(b); });
}

void paste(HWND hwnd, Edit& e) {
    if (!clipboardHasText()) return;
    std::string text = clipboardText();
    userEdit(hwnd, e, [&](EditBuffer& b) { return insertFromUser(b, text); });
}

// ---- hit test

// The character position nearest to a client point.
int posAtPoint(HWND hwnd, const Edit& e, POINT p) {
    RECT f = formatRect(hwnd, e);
    // Above the text the row is -1, so a drag over the top edge picks the line before the first
    // one shown and showCaret() scrolls up by one. Below, the row runs on past the visible lines
    // until the clamp stops it at the last line.
    int row = p.y < f.top ? -1 : (p.y - f.top) / std::max(1, e.metrics.height);
    int line = std::clamp(e.firstLine + row, 0, static_cast<int>(e.lines.size()) - 1);
    return posAtX(e.buf.text, e.lines[line], p.x - f.left + e.xOffset, params(hwnd, e));
}

// ---- handlers

void moveTo(HWND hwnd, Edit& e, int pos, bool extend, bool keepColumn = false) {
    // Up, down and the page keys keep the column; every other move through here forgets it.
    if (!keepColumn) e.preferredX = -1;
    moveCaret(e.buf, pos, extend);
    showCaret(hwnd, e);
    redraw(hwnd);
}

void onKeyDown(HWND hwnd, Edit& e, WPARAM vk) {
    // GetKeyState() sets the top bit of a key that is down, which makes the value negative.
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    const std::string& t = e.buf.text;
    int caret = e.buf.caret;
    int line = caretLine(e);
    EditLayoutParams p = params(hwnd, e);
    auto lineMove = [&](int delta) {
        if (e.preferredX < 0) e.preferredX = xOfPos(t, e.lines[line], caret, p);
        int target = std::clamp(line + delta, 0, static_cast<int>(e.lines.size()) - 1);
        moveTo(hwnd, e, posAtX(t, e.lines[target], e.preferredX, p), shift, true);
    };
    switch (vk) {
    case VK_LEFT:
        // Without Shift, an arrow key drops the selection and puts the caret at its edge on that
        // side, without moving a character further.
        if (!shift && hasSelection(e.buf)) return moveTo(hwnd, e, selStart(e.buf), false);
        return moveTo(hwnd, e, ctrl ? wordLeft(t, caret) : charLeft(t, caret), shift);
    case VK_RIGHT:
        if (!shift && hasSelection(e.buf)) return moveTo(hwnd, e, selEnd(e.buf), false);
        return moveTo(hwnd, e, ctrl ? wordRight(t, caret) : charRight(t, caret), shift);
    case VK_UP:
        if (e.buf.multiline) lineMove(-1);
        return;
    case VK_DOWN:
        if (e.buf.multiline) lineMove(1);
        return;
    case VK_PRIOR:
        if (e.buf.multiline) lineMove(-visibleLines(hwnd, e));
        return;
    case VK_NEXT:
        if (e.buf.multiline) lineMove(visibleLines(hwnd, e));
        return;
    // Start and end are those of the line as shown, so in wrapped text Home goes to the start of
    // the row and not of the paragraph.
    case VK_HOME: return moveTo(hwnd, e, ctrl ? 0 : e.lines[line].start, shift);
    case VK_END: return moveTo(hwnd, e, ctrl ? static_cast<int>(t.size()) : e.lines[line].end, shift);
    case VK_DELETE:
        // Shift+Delete, Ctrl+Insert and Shift+Insert are the older keys for cut, copy and paste.
        if (shift) return cut(hwnd, e);
        return userEdit(hwnd, e, [](EditBuffer& b) { return deleteForward(b); });
    case VK_INSERT:
        if (ctrl) return copy(e);
        if (shift) return paste(hwnd, e);
        return;
    case VK_TAB:
        // The Tab key types its character here, not in WM_CHAR, so that a subclass that
        // takes the key also keeps the character out.
        if (e.buf.multiline && !ctrl) userEdit(hwnd, e, [](EditBuffer& b) { return insertFromUser(b, "\t"); });
        return;
    }
}

void onChar(HWND hwnd, Edit& e, WPARAM ch) {
    // Ctrl with a letter arrives as a control character: 0x03 is Ctrl+C, 0x16 Ctrl+V and 0x18
    // Ctrl+X; 0x08 is Backspace. A tab is dropped, as onKeyDown() has already inserted it.
    switch (ch) {
    case 0x08: return userEdit(hwnd, e, [](EditBuffer& b) { return backspace(b); });
    case 0x03: return copy(e);
    case 0x16: return paste(hwnd, e);
    case 0x18: return cut(hwnd, e);
    case '\t': return;
    }
    // Other control characters type nothing, but Enter goes on to typeChar().
    if (ch < 32 && ch != '\r') return;
    userEdit(hwnd, e, [&](EditBuffer& b) { return typeChar(b, static_cast<unsigned char>(ch)); });
}

void onMouseDown(HWND hwnd, Edit& e, POINT p, bool doubleClick) {
    if (barsMouseDown(hwnd, e.bars, p)) return;
    // The focus is taken before the position is worked out, since the parent may select or scroll
    // in its answer to EN_SETFOCUS.
    if (GetFocus() != hwnd) SetFocus(hwnd);
    int pos = posAtPoint(hwnd, e, p);
    if (doubleClick) {
        auto [s, t] = wordAround(e.buf.text, pos);
        setSelection(e.buf, s, t);
        e.preferredX = -1;
        showCaret(hwnd, e);
        redraw(hwnd);
    } else {
        moveTo(hwnd, e, pos, GetKeyState(VK_SHIFT) < 0);
    }
    e.selecting = true;
    // With the capture, moves and the release still arrive when the pointer leaves the control.
    SetCapture(hwnd);
}

void onMouseMove(HWND hwnd, Edit& e, POINT p) {
    if (barsMouseMove(hwnd, e.bars, p) || !e.selecting) return;
    int pos = posAtPoint(hwnd, e, p);
    // Moves within the same character are skipped, which saves a repaint for each.
    if (pos != e.buf.caret) moveTo(hwnd, e, pos, true);
}

// The release leaves the selection as it is (a subclass may just have set it).
void onMouseUp(HWND hwnd, Edit& e) {
    if (barsMouseUp(hwnd, e.bars) || !e.selecting) return;
    e.selecting = false;
    if (GetCapture() == hwnd) ReleaseCapture();
}

void onFocus(HWND hwnd, Edit& e, bool focused) {
    e.focused = focused;
    if (!focused) {
        // A press on a bar and a drag in the text both end here; the drag ends like a release, so
        // the selection stays.
        barsCancel(hwnd, e.bars);
        onMouseUp(hwnd, e);
    }
    // The caret, and the selection without ES_NOHIDESEL, show only with the focus.
    redraw(hwnd);
    notifyParent(hwnd, focused ? EN_SETFOCUS : EN_KILLFOCUS);
}

// Moves the view but not the caret, which may go out of sight until the next showCaret(). The
// sideways limit is the range last set by updateBars(). When nothing moves, nothing is repainted.
void scrollLines(HWND hwnd, Edit& e, int first, int x) {
    int maxFirst = std::max(0, static_cast<int>(e.lines.size()) - visibleLines(hwnd, e));
    first = std::clamp(first, 0, maxFirst);
    x = std::clamp(x, 0, e.bars.horz.range.max);
    if (first == e.firstLine && x == e.xOffset) return;
    e.firstLine = first;
    e.xOffset = x;
    updateBars(hwnd, e);
    redraw(hwnd);
}

void onVScroll(HWND hwnd, Edit& e, WPARAM code, LPARAM lParam) {
    int visible = visibleLines(hwnd, e);
    int first = e.firstLine;
    switch (code) {
    case SB_LINEUP: --first; break;
    case SB_LINEDOWN: ++first; break;
    case SB_PAGEUP: first -= visible; break;
    case SB_PAGEDOWN: first += visible; break;
    case SB_THUMBTRACK:
    // The thumb's position comes in the low word of lParam, as 16-bit Windows packs it.
    case SB_THUMBPOSITION: first = static_cast<int16_t>(LOWORD(lParam)); break;
    case SB_TOP: first = 0; break;
    // One past the last line; scrollLines() clamps it to the last full view.
    case SB_BOTTOM: first = static_cast<int>(e.lines.size()); break;
    default: return;
    }
    scrollLines(hwnd, e, first, e.xOffset);
}

void onHScroll(HWND hwnd, Edit& e, WPARAM code, LPARAM lParam) {
    RECT f = formatRect(hwnd, e);
    // A line step sideways is the width of an "x", and a page is the width of the text area.
    int width = f.right - f.left, avg = std::max<int>(1, e.metrics.widths['x']);
    int x = e.xOffset;
    switch (code) {
    case SB_LINELEFT: x -= avg; break;
    case SB_LINERIGHT: x += avg; break;
    case SB_PAGELEFT: x -= width; break;
    case SB_PAGERIGHT: x += width; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = static_cast<int16_t>(LOWORD(lParam)); break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = e.bars.horz.range.max; break;
    default: return;
    }
    scrollLines(hwnd, e, e.firstLine, std::clamp(x, 0, e.bars.horz.range.max));
}

// Measures the font once, so layout and hit tests need no DC. Without a DC the old metrics stay.
// The lines are made again in either case, as a new width for any character can move the wraps.
void onSetFont(HWND hwnd, Edit& e, HFONT font, bool repaint) {
    e.font = font;
    HDC dc = GetDC(hwnd);
    if (dc) {
        HGDIOBJ old = font ? SelectObject(dc, HGDIOBJ(font)) : HGDIOBJ();
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        e.metrics.height = tm.tmHeight > 0 ? tm.tmHeight : 16;
        for (int c = 0; c < 256; ++c) {
            char ch = static_cast<char>(c);
            // The low word of the extent is the width.
            e.metrics.widths[static_cast<size_t>(c)] = static_cast<int16_t>(LOWORD(GetTextExtent(dc, &ch, 1)));
        }
        if (old) SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
    }
    relayout(hwnd, e);
    showCaret(hwnd, e);
    if (repaint) redraw(hwnd);
}

LRESULT onGetText(const Edit& e, WPARAM max, LPARAM lParam) {
    char* out = reinterpret_cast<char*>(lParam);
    if (!out || max == 0) return 0;
    // Room is kept for the NUL, which the result does not count: "hello" with a `max` of 4 copies
    // "hel" and returns 3.
    size_t n = std::min<size_t>(e.buf.text.size(), max - 1u);
    std::memcpy(out, e.buf.text.data(), n);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

void onSetSel(HWND hwnd, Edit& e, LPARAM lParam) {
    WORD start = LOWORD(lParam), end = HIWORD(lParam);
    // A start of -1 drops the selection and leaves the caret where it is. The usual "select all"
    // of 0 and -1 reaches setSelection() as 0 and 65535.
    if (start == 0xFFFF)
        setSelection(e.buf, e.buf.caret, e.buf.caret);
    else
        setSelection(e.buf, start, end);
    e.preferredX = -1;
    showCaret(hwnd, e);
    redraw(hwnd);
}

void onSetTabStops(HWND hwnd, Edit& e, WPARAM count, LPARAM lParam) {
    const int* stops = reinterpret_cast<const int*>(lParam);
    // The list is emptied first, so a count of 0 or a null pointer brings back the default
    // interval.
    e.tabUnits.clear();
    if (stops)
        for (WPARAM i = 0; i < std::min<WPARAM>(count, kMaxTabStops); ++i) e.tabUnits.push_back(std::max(1, stops[i]));
    relayout(hwnd, e);
    redraw(hwnd);
}

void onSetHandle(HWND hwnd, Edit& e, WPARAM handle) {
    HLOCAL h(handle);
    std::string text;
    // A null handle, or a block that cannot be locked, leaves the text and the old block in place.
    if (!h || !readBlock(h, text)) return;
    e.hText = h;
    setText(e.buf, text);
    e.firstLine = 0;
    e.xOffset = 0;
    // Done step by step and not by textChanged(), which would write the text back into the block
    // just read.
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.buf.text.c_str()));
    relayout(hwnd, e);
    showCaret(hwnd, e);
    redraw(hwnd);
}

// A negative number, -1 by convention, means the line with the caret.
int lineArg(const Edit& e, WPARAM w) {
    int16_t v = static_cast<int16_t>(w);
    return v < 0 ? caretLine(e) : v;
}

// A negative number means the caret itself; others are held to the length of the text.
int charArg(const Edit& e, WPARAM w) {
    int16_t v = static_cast<int16_t>(w);
    return v < 0 ? e.buf.caret : std::min<int>(v, static_cast<int>(e.buf.text.size()));
}

LRESULT onEditMessage(HWND hwnd, Edit& e, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case EM_GETSEL:
        return MAKELRESULT(std::min(selStart(e.buf), 0xFFFF), std::min(selEnd(e.buf), 0xFFFF));
    case EM_SETSEL: onSetSel(hwnd, e, lParam); return TRUE;
    case EM_GETRECT:
        if (RECT* r = reinterpret_cast<RECT*>(lParam)) *r = formatRect(hwnd, e);
        return 0;
    // The low word counts lines and the high word characters, both signed. Characters become
    // pixels by the width of an "x": 3 at 8 pixels scroll by 24.
    case EM_LINESCROLL: {
        int avg = std::max<int>(1, e.metrics.widths['x']);
        scrollLines(hwnd, e, e.firstLine + static_cast<int16_t>(LOWORD(lParam)),
                    std::clamp(e.xOffset + static_cast<int16_t>(HIWORD(lParam)) * avg, 0, e.bars.horz.range.max));
        return TRUE;
    }
    case EM_GETMODIFY: return e.buf.modified ? TRUE : FALSE;
    case EM_SETMODIFY: e.buf.modified = wParam != 0; return 0;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(e.lines.size());
    case EM_LINEINDEX: {
        int line = lineArg(e, wParam);
        // A line past the end answers -1.
        return line < static_cast<int>(e.lines.size()) ? e.lines[line].start : -1;
    }
    case EM_SETHANDLE: onSetHandle(hwnd, e, wParam); return 0;
    case EM_GETHANDLE:
        // Stored again first, so the program gets the current text even if an earlier store found
        // no memory.
        storeText(e);
        return e.hText.value;
    case EM_LINELENGTH: {
        // wParam is a character position here, not a line number; the answer is the length of the
        // line that holds it.
        const VisualLine& l = e.lines[lineOfPos(e.lines, charArg(e, wParam))];
        return l.end - l.start;
    }
    case EM_REPLACESEL: {
        const char* text = reinterpret_cast<const char*>(lParam);
        // Does not go through userEdit(), so ES_READONLY does not stop the program's own
        // replacement.
        if (replaceSelection(e.buf, text ? text : "") == EditResult::changed) textChanged(hwnd, e, true);
        return 0;
    }
    case EM_GETLINE: {
        int line = static_cast<int16_t>(wParam);
        char* out = reinterpret_cast<char*>(lParam);
        if (!out || line < 0 || line >= static_cast<int>(e.lines.size())) return 0;
        WORD max;
        // On entry the first word of the buffer holds its size. It is copied out before the text
        // overwrites it, and by memcpy as the buffer need not be aligned. No NUL is added.
        std::memcpy(&max, out, sizeof max);
        const VisualLine& l = e.lines[line];
        int n = std::min<int>(l.end - l.start, max);
        std::memcpy(out, e.buf.text.data() + l.start, static_cast<size_t>(n));
        return n;
    }
    // 0 asks for the largest limit. Text already in the control is not cut.
    case EM_LIMITTEXT: e.buf.limit = wParam ? wParam : 0xFFFF; return 0;
    case EM_CANUNDO:
    case EM_UNDO: return FALSE;
    case EM_LINEFROMCHAR: return lineOfPos(e.lines, charArg(e, wParam));
    case EM_SETTABSTOPS: onSetTabStops(hwnd, e, wParam, lParam); return TRUE;
    case EM_GETFIRSTVISIBLELINE: return e.firstLine;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- paint

// Draws characters [from, to) of a line, one run between tabs at a time.
void drawRange(HDC dc, const Edit& e, const EditLayoutParams& p, const VisualLine& l, int from, int to, int x0, int y) {
    const std::string& t = e.buf.text;
    int i = from;
    while (i < to) {
        int j = i;
        if (e.buf.multiline)
            while (j < to && t[j] != '\t') ++j;
        else
            j = to;
        // Each run is placed by xOfPos(), as the selection and the caret are, so all three agree
        // on tab widths. A single-line edit draws a tab like any other character.
        if (j > i) TextOut(dc, x0 + xOfPos(t, l, i, p), y, t.data() + i, j - i);
        i = j < to ? j + 1 : j;
    }
}

void paint(HWND hwnd, HDC dc, const Edit& e) {
    RECT c = clientRectOf(hwnd);
    RECT content = contentRect(e.bars, c);
    HBRUSH brush = controlColors(hwnd, dc, CTLCOLOR_EDIT);
    // Read after controlColors(), in which the parent may have set the DC's text colour.
    COLORREF text = IsWindowEnabled(hwnd) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    FillRect(dc, &content, brush);
    RECT f = formatRect(hwnd, e);
    // RestoreDC() below undoes the clip, font and colours together, so the bars are painted
    // without the text's clip.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, content.left, content.top, content.right, content.bottom);
    if (e.font) SelectObject(dc, HGDIOBJ(e.font));
    SetBkMode(dc, TRANSPARENT);
    EditLayoutParams p = params(hwnd, e);
    bool showSel = (e.focused || has(hwnd, ES_NOHIDESEL)) && hasSelection(e.buf);
    int s = selStart(e.buf), t = selEnd(e.buf);
    int x0 = f.left - e.xOffset;
    int h = e.metrics.height;
    int last = e.buf.multiline ? static_cast<int>(e.lines.size()) : 1;
    for (int i = e.buf.multiline ? e.firstLine : 0, y = f.top; i < last && y < content.bottom; ++i, y += h) {
        const VisualLine& l = e.lines[i];
        SetTextColor(dc, text);
        drawRange(dc, e, p, l, l.start, l.end, x0, y);
        // The line is already drawn whole; its selected part is drawn again over the highlight.
        // Ends are exclusive: a selection of 5 to 12 on a line of 10 to 20 gives 10 to 12.
        if (showSel && s < l.end && t > l.start) {
            int a = std::max(s, l.start), b = std::min(t, l.end);
            RECT sel = rectOf(x0 + xOfPos(e.buf.text, l, a, p), y, x0 + xOfPos(e.buf.text, l, b, p), y + h);
            fillSys(dc, sel, COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            drawRange(dc, e, p, l, a, b, x0, y);
        }
    }
    // The caret: a line as high as the text, shown while the control has the focus and
    // nothing is selected.
    if (e.focused && !hasSelection(e.buf)) {
        int line = caretLine(e);
        int y = f.top + (e.buf.multiline ? (line - e.firstLine) * h : 0);
        int x = x0 + xOfPos(e.buf.text, e.lines[line], e.buf.caret, p);
        // A caret scrolled out above or below is not drawn.
        if (y >= content.top && y < content.bottom) fillColor(dc, rectXYWH(x, y, 1, h), text);
    }
    RestoreDC(dc, saved);
    paintBars(dc, e.bars, c);
}

void onCreate(HWND hwnd, Edit& e, const CREATESTRUCT* cs) {
    DWORD style = cs ? static_cast<DWORD>(cs->style) : styleOf(hwnd);
    e.buf.multiline = style & ES_MULTILINE;
    e.buf.limit = kDefaultLimit;
    // With both styles set, upper case wins.
    e.buf.fold = (style & ES_UPPERCASE) ? CaseFold::upper : (style & ES_LOWERCASE) ? CaseFold::lower : CaseFold::none;
    setText(e.buf, cs && cs->lpszName ? cs->lpszName : "");
    // Needs the text in the buffer, as it makes the first lines from it. textChanged() is not
    // used, so the parent hears no EN_CHANGE while the control is being created.
    onSetFont(hwnd, e, HFONT(), false);
    storeText(e);
}

LRESULT handle(HWND hwnd, Edit& e, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The bars see each message first, and what they answer goes no further.
    if (barsMessage(hwnd, e.bars, msg, wParam, lParam, result)) return result;
    switch (msg) {
    case WM_CREATE: onCreate(hwnd, e, reinterpret_cast<const CREATESTRUCT*>(lParam)); return 0;
    case WM_SIZE:
        // A new width can move the wraps, and a new height changes how many lines fit.
        relayout(hwnd, e);
        showCaret(hwnd, e);
        return 0;
    case WM_KEYDOWN: onKeyDown(hwnd, e, wParam); return 0;
    case WM_CHAR: onChar(hwnd, e, wParam); return 0;
    case WM_LBUTTONDOWN: onMouseDown(hwnd, e, MAKEPOINT(lParam), false); return 0;
    case WM_LBUTTONDBLCLK: onMouseDown(hwnd, e, MAKEPOINT(lParam), true); return 0;
    case WM_MOUSEMOVE: onMouseMove(hwnd, e, MAKEPOINT(lParam)); return 0;
    case WM_LBUTTONUP: onMouseUp(hwnd, e); return 0;
    case WM_TIMER: barsTimer(hwnd, e.bars, wParam); return 0;
    case WM_VSCROLL: onVScroll(hwnd, e, wParam, lParam); return 0;
    case WM_HSCROLL: onHScroll(hwnd, e, wParam, lParam); return 0;
    case WM_SETFOCUS: onFocus(hwnd, e, true); return 0;
    case WM_KILLFOCUS: onFocus(hwnd, e, false); return 0;
    case WM_ENABLE:
        if (!wParam) {
            // A control disabled in the middle of a press must let go of the bar and the capture.
            barsCancel(hwnd, e.bars);
            onMouseUp(hwnd, e);
        }
        redraw(hwnd);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // A multi-line edit keeps Enter and Tab for itself.
        if (e.buf.multiline) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        setWholeText(hwnd, e, text ? text : "");
        return TRUE;
    }
    case WM_GETTEXT: return onGetText(e, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e.buf.text.size());
    case WM_SETFONT: onSetFont(hwnd, e, HFONT(wParam), LOWORD(lParam) != 0); return 0;
    case WM_GETFONT: return e.font.value;
    case WM_CUT: cut(hwnd, e); return 0;
    case WM_COPY: copy(e); return 0;
    case WM_PASTE: paste(hwnd, e); return 0;
    case WM_CLEAR: userEdit(hwnd, e, [](EditBuffer& b) { return deleteSelection(b); }); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paintClient(hwnd, [&](HDC dc) { paint(hwnd, dc, e); }); return 0;
    }
    // Takes the edit messages as one run of numbers; those without a case end in DefWindowProc.
    if (msg >= EM_GETSEL && msg <= EM_GETFIRSTVISIBLELINE) return onEditMessage(hwnd, e, msg, wParam, lParam);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

LRESULT editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return controlProc(edits(), handle, hwnd, msg, wParam, lParam);
}

}  // namespace korva::user::controls
