/*
 * Runs a popup menu modally. Each open level is a window with its laid-out item rectangles, held
 * on one shared stack. track opens the first level, captures the pointer and pumps messages; feed
 * passes mouse and key messages to a MenuTracker, which calls back through PopupLevels to
 * hit-test, select, open and close levels. The window procedure paints from the same stack.
 * Changes to the stack are made under stateLock, in openLevel, selectItem and closeLevelsAbove,
 * and openPopup copies the innermost level out under the same lock.
 */
#include "platform/user/menus/menu_track.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/user/menus/menu_model.h"
#include "platform/user/menus/menu_tracker.h"
#include "platform/user/rects.h"

using korva::user::rectOf;
using korva::user::pointOf;

namespace korva::menu {
namespace {

// Pixel widths of a row's fixed parts. The label starts after the check column, and the submenu
// arrow is drawn inside the right margin.
constexpr int kCheckColumn = 18;
constexpr int kRightMargin = 16;
constexpr int kAccelGap = 16;
const char kClassName[] = "KorvaMenuPopup";

// The defaults are replaced in openLevel by values measured from the menu font.
struct Metrics {
    int itemHeight = 18;
    int separatorHeight = 9;
    int ascent = 13;
};

// One open level. rects runs parallel to the menu's items, so an index means the same row in both;
// selected is -1 when no row is highlighted, and labelWidth fixes where the accelerator column
// starts.
struct Popup {
    HMENU menu;
    HWND window;
    int selected = -1;
    int labelWidth = 0;
    Metrics metrics;
    std::vector<RECT> rects;  // client coordinates
};

// The stack of open popups, innermost last; one menu runs at a time.
std::vector<Popup> stack;
// The mutex is not recursive and paintPopup takes it, so popup windows are created, shown and
// destroyed outside the locked blocks.
std::mutex stateLock;  // guards `stack` against the harness's reads

// Layout and painting must use the same font, or the measured column widths would not fit the
// drawn text. It is a stock object, so nobody deletes it.
HFONT menuFont() { return HFONT(GetStockObject(SYSTEM_FONT)); }

// The pointer leads into the vector and holds only until a level is pushed or popped. A window
// that is not on the stack yet gives nullptr.
Popup* popupOf(HWND hwnd) {
    for (Popup& p : stack)
        if (p.window == hwnd) return &p;
    return nullptr;
}

// Two strokes one pixel apart make the mark two pixels thick. With x = 3 and midY = 10 the first
// runs from (3, 9) through (6, 12) towards (13, 5), the second one row lower.
void drawCheck(HDC dc, int x, int midY, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HPEN old = SelectObject(dc, pen);
    for (int t = 0; t < 2; ++t) {
        MoveTo(dc, x, midY - 1 + t);
        LineTo(dc, x + 3, midY + 2 + t);
        LineTo(dc, x + 10, midY - 5 + t);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Four vertical lines of 7, 5, 3 and 1 pixels, side by side, form a triangle pointing right.
// LineTo leaves out its end point, so the first covers midY - 3 to midY + 3.
void drawArrow(HDC dc, int right, int midY, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HPEN old = SelectObject(dc, pen);
    for (int i = 0; i < 4; ++i) {
        MoveTo(dc, right - 10 + i, midY - 3 + i);
        LineTo(dc, right - 10 + i, midY + 4 - i);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void paintPopup(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    std::lock_guard<std::mutex> lock(stateLock);
    Popup* p = popupOf(hwnd);
    Menu* m = p ? find(p->menu) : nullptr;
    // The popup may have left the stack or its menu may be destroyed. EndPaint still has to pair
    // with BeginPaint.
    if (!dc || !p || !m) {
        EndPaint(hwnd, &ps);
        return;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_MENU));
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    FillRect(dc, &client, back);
    FrameRect(dc, &client, frame);
    HFONT oldFont = SelectObject(dc, menuFont());
    SetBkMode(dc, TRANSPARENT);
    // Both bounds are needed: the program can add or delete items while the popup is open, and the
    // rectangles stay as they were laid out.
    for (size_t i = 0; i < m->items.size() && i < p->rects.size(); ++i) {
        const Item& it = m->items[i];
        RECT r = p->rects[i];
        if (it.flags & MF_SEPARATOR) {
            // A one-pixel line through the middle of the row: a row from 1 to 10 gets its line at
            // 5.
            RECT line = rectOf(r.left, (r.top + r.bottom) / 2, r.right, (r.top + r.bottom) / 2 + 1);
            FillRect(dc, &line, frame);
            continue;
        }
        bool sel = static_cast<int>(i) == p->selected;
        if (sel) FillRect(dc, &r, highlight);
        // Grey wins over the selection, so a disabled item under the highlight keeps its grey
        // text.
        COLORREF color = (it.flags & (MF_GRAYED | MF_DISABLED)) ? GetSysColor(COLOR_GRAYTEXT)
                         : sel                                  ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                                : GetSysColor(COLOR_MENUTEXT);
        SetTextColor(dc, color);
        // In a row of itemHeight the middle term is zero, so the text starts one pixel below the
        // top. That matches the two spare pixels openLevel adds to the font height.
        int textY = r.top + (r.bottom - r.top - p->metrics.itemHeight) / 2 + 1;
        int underline = -1;
        std::string label = displayText(labelPart(it.text), &underline);
        int x = r.left + kCheckColumn;
        TextOut(dc, x, textY, label.c_str(), static_cast<int>(label.size()));
        if (underline >= 0) {
            // The underline spans from the width of the text before the mnemonic to the width
            // including it. For index 2 those are the widths of the first two and the first three
            // characters. GetTextExtent returns the width in the low word.
            int from = LOWORD(GetTextExtent(dc, label.c_str(), underline));
            int to = LOWORD(GetTextExtent(dc, label.c_str(), underline + 1));
            RECT u = rectOf(x + from, textY + p->metrics.ascent + 1, x + to, textY + p->metrics.ascent + 2);
            HBRUSH ub = CreateSolidBrush(color);
            FillRect(dc, &u, ub);
            DeleteObject(ub);
        }
        // labelWidth is the widest label of the menu, so the accelerators of all rows line up in
        // one column.
        std::string accel = displayText(acceleratorPart(it.text), nullptr);
        if (!accel.empty())
            TextOut(dc, x + p->labelWidth + kAccelGap, textY, accel.c_str(), static_cast<int>(accel.size()));
        int mid = (r.top + r.bottom) / 2;
        if (it.flags & MF_CHECKED) drawCheck(dc, r.left + 3, mid, color);
        if (it.flags & MF_POPUP) drawArrow(dc, r.right, mid, color);
    }
    // The old font goes back first, so the device context is returned as it came; the brushes were
    // created for this paint and are deleted here.
    SelectObject(dc, oldFont);
    DeleteObject(back);
    DeleteObject(frame);
    DeleteObject(highlight);
    EndPaint(hwnd, &ps);
}

LRESULT popupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: paintPopup(hwnd); return 0;
        // Reports the background as erased, because paintPopup fills the whole client area itself;
        // a separate erase would only flicker.
        case WM_ERASEBKGND: return 1;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;  // a menu never takes the activation
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void registerClass() {
    // Set only when registration succeeds, so a failed attempt is repeated for the next popup.
    static bool done = false;
    if (done) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = popupProc;
    wc.lpszClassName = kClassName;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    done = RegisterClass(&wc) != 0;
}

// Lays the popup out and shows it with its top-left at x, y (or bottom-left, `above`),
// kept on the screen.
bool openLevel(HMENU menu, int x, int y, HWND owner, TrackOptions opt, int index) {
    Menu* m = find(menu);
    if (!m || m->items.empty()) return false;
    // The owner may change or even destroy the menu while handling this message, so the pointer
    // from before is not used again and the menu is looked up afresh. The low word carries the
    // item's index, the high word 1 for the system menu.
    SendMessage(owner, WM_INITMENUPOPUP, menu.value, MAKELPARAM(index, opt.system ? 1 : 0));
    m = find(menu);
    if (!m) return false;
    Popup p;
    p.menu = menu;
    HDC dc = GetDC(0);
    HFONT old = SelectObject(dc, menuFont());
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // A font 16 pixels high gives rows of 18 and separators of 9.
    p.metrics.itemHeight = tm.tmHeight + 2;
    p.metrics.separatorHeight = p.metrics.itemHeight / 2;
    p.metrics.ascent = tm.tmAscent;
    int accelWidth = 0;
    for (const Item& it : m->items) {
        std::string label = displayText(labelPart(it.text), nullptr);
        std::string accel = displayText(acceleratorPart(it.text), nullptr);
        // Labels and accelerators are measured apart, each column being as wide as its widest
        // text.
        p.labelWidth = std::max<int>(p.labelWidth, LOWORD(GetTextExtent(dc, label.c_str(), static_cast<int>(label.size()))));
        if (!accel.empty())
            accelWidth = std::max<int>(accelWidth, LOWORD(GetTextExtent(dc, accel.c_str(), static_cast<int>(accel.size()))));
    }
    SelectObject(dc, old);
    ReleaseDC(0, dc);
    // The outer ones are the frame. A label width of 60 and an accelerator width of 40 give 1 + 18
    // + 60 + 16 + 40 + 16 + 1 = 152; without accelerators the gap goes too, leaving 96.
    int width = 1 + kCheckColumn + p.labelWidth + (accelWidth ? kAccelGap + accelWidth : 0) + kRightMargin + 1;
    int top = 1;
    for (const Item& it : m->items) {
        int h = (it.flags & MF_SEPARATOR) ? p.metrics.separatorHeight : p.metrics.itemHeight;
        // Rows are stacked inside the one-pixel frame. Heights of 18, 9 and 18 start at 1, 19 and
        // 28 and end at 46, so the popup is 47 high.
        p.rects.push_back(rectOf(1, top, width - 1, top + h));
        top += h;
    }
    int height = top + 1;
    if (opt.align & TPM_RIGHTALIGN) x -= width;
    else if (opt.align & TPM_CENTERALIGN) x -= width / 2;
    if (opt.above) y -= height;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Alignment has already moved x, so the clamp sees the real left edge: 152 wide at x = 600 on
    // a 640-pixel screen moves to 488. The inner max keeps the upper bound from going below 0,
    // which std::clamp does not allow; a menu wider than the screen starts at 0.
    x = std::clamp(x, 0, std::max(0, sw - width));
    // A popup that would run off the bottom flips to end at y instead: y = 400 with height 200 on
    // 480 lines becomes 200.
    if (y + height > sh) y = std::max(0, y - height);
    y = std::max(y, 0);
    registerClass();
    // Disabled, a click on the popup does not make it the active window; its input comes
    // through the capture.
    p.window = CreateWindow(kClassName, "", WS_POPUP | WS_DISABLED, x, y, width, height, owner, 0, 0, nullptr);
    if (!p.window) return false;
    // The handle is kept because p is moved into the stack. The push comes before the window is
    // shown, so that its first WM_PAINT finds the level.
    HWND wnd = p.window;
    {
        std::lock_guard<std::mutex> lock(stateLock);
        stack.push_back(std::move(p));
    }
    SetWindowPos(wnd, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return true;
}

// Pops each level before destroying its window, so a message sent during destruction no longer
// finds it. The capture then returns to the outermost popup; with keep at 0 none is left and the
// caller releases it.
void closeLevelsAbove(size_t keep) {
    while (stack.size() > keep) {
        HWND w = stack.back().window;
        {
            std::lock_guard<std::mutex> lock(stateLock);
            stack.pop_back();
        }
        DestroyWindow(w);
    }
    if (!stack.empty()) SetCapture(stack.front().window);
}

// Repaints only the row that loses the highlight and the one that gains it. An index of -1 clears
// the selection and is skipped by the range check in the lambda.
void selectItem(Popup& p, int index) {
    if (p.selected == index) return;
    std::lock_guard<std::mutex> lock(stateLock);
    auto invalidate = [&](int i) {
        if (i >= 0 && static_cast<size_t>(i) < p.rects.size()) InvalidateRect(p.window, &p.rects[static_cast<size_t>(i)], FALSE);
    };
    invalidate(p.selected);
    p.selected = index;
    invalidate(index);
}

// The level and item under a screen point; level -1 when outside every popup.
std::pair<int, int> hitTest(POINT screen) {
    // The innermost level is tried first because a submenu overlaps the right edge of its parent.
    for (int l = static_cast<int>(stack.size()) - 1; l >= 0; --l) {
        RECT wr;
        GetWindowRect(stack[static_cast<size_t>(l)].window, &wr);
        if (!PtInRect(&wr, screen)) continue;
        // The popup has no border style, so its client origin is its window origin and a
        // subtraction is enough.
        POINT c = pointOf(screen.x - wr.left, screen.y - wr.top);
        const auto& rects = stack[static_cast<size_t>(l)].rects;
        for (size_t i = 0; i < rects.size(); ++i)
            if (PtInRect(&rects[i], c)) return {l, static_cast<int>(i)};
        // On the popup's own frame the level is known but no item is hit.
        return {l, -1};
    }
    return {-1, -1};
}

// The open popups as the tracker sees them.
class PopupLevels final : public MenuLevels {
public:
    // The options are kept so that submenus inherit the system flag.
    PopupLevels(HWND owner, TrackOptions options) : owner_(owner), options_(options) {}

    size_t count() override { return stack.size(); }
    MenuHit hit(POINT screen) override {
        auto [level, index] = hitTest(screen);
        return {level, index};
    }
    // The menu is looked up by handle on each call, so one destroyed in the meantime gives
    // nullptr. selected and select below do no such check: their level must be less than count().
    const Menu* menu(size_t level) override { return level < stack.size() ? find(stack[level].menu) : nullptr; }
    int selected(size_t level) override { return stack[level].selected; }
    void select(size_t level, int index) override { selectItem(stack[level], index); }
    void closeAbove(size_t keep) override { closeLevelsAbove(keep); }
    void holdPointer() override { SetCapture(stack.front().window); }

    // The submenu opens to the right of its item.
    bool openSubmenu(int index) override {
        // p and it are read only to form the arguments; openLevel pushes onto the stack, which can
        // move its elements.
        Popup& p = stack.back();
        const Item* it = itemOf(find(p.menu), index);
        if (!it) return false;
        RECT wr;
        GetWindowRect(p.window, &wr);
        RECT r = p.rects[static_cast<size_t>(index)];
        TrackOptions sub = options_;
        sub.above = false;
        sub.align = TPM_LEFTALIGN;
        // The submenu overlaps its parent by two pixels. Starting one pixel higher makes up for
        // its frame, so its first row is level with the item.
        return openLevel(it->popup, wr.right - 2, wr.top + r.top - 1, owner_, sub, index);
    }

private:
    HWND owner_;
    TrackOptions options_;
};

// The mouse messages of the client area carry client coordinates, those of the frame
// screen coordinates.
bool isClientMouse(UINT m) { return m >= WM_MOUSEMOVE && m <= WM_RBUTTONDBLCLK; }
bool isFrameMouse(UINT m) {
    return (m >= WM_NCMOUSEMOVE && m <= WM_NCLBUTTONDBLCLK) || m == WM_NCRBUTTONDOWN || m == WM_NCRBUTTONUP;
}

// A client point is relative to the window the message names, which under capture is the outermost
// popup even when the pointer is elsewhere.
POINT screenPointOf(const MSG& m) {
    POINT p = MAKEPOINT(m.lParam);
    if (isClientMouse(m.message)) ClientToScreen(m.hwnd, &p);
    return p;
}

// Hands a message of the menu's loop to the tracker; false when it goes on to its window
// as usual. Every mouse message is the menu's while it is open.
bool feed(MenuTracker& tracker, PopupLevels& levels, MSG& m) {
    switch (m.message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN: tracker.pointerDown(levels, screenPointOf(m)); return true;
        case WM_MOUSEMOVE: tracker.pointerMove(levels, screenPointOf(m)); return true;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_NCLBUTTONUP:
        case WM_NCRBUTTONUP: tracker.pointerUp(levels, screenPointOf(m)); return true;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Alt with a key the menu does not use becomes a WM_SYSCHAR, a mnemonic.
            if (!tracker.key(levels, static_cast<UINT>(m.wParam)) && m.message == WM_SYSKEYDOWN) TranslateMessage(&m);
            return true;
        case WM_CHAR:
        case WM_SYSCHAR: return tracker.character(levels, static_cast<char>(m.wParam & 0xFF));
        case WM_KEYUP:
        case WM_SYSKEYUP: return true;
    }
    // The remaining mouse messages are swallowed too. Others, such as paints and timers, return
    // false and are dispatched by track, so windows keep working behind the menu.
    return isClientMouse(m.message) || isFrameMouse(m.message);
}

}  // namespace

// Refuses to nest: a call while another menu is open returns 0, just as a cancel does.
UINT track(HMENU menu, int x, int y, HWND owner, TrackOptions opt) {
    if (!stack.empty() || !find(menu) || !IsWindow(owner)) return 0;
    if (!openLevel(menu, x, y, owner, opt, 0)) return 0;
    HWND oldCapture = GetCapture();
    SetCapture(stack.front().window);
    MenuTracker tracker;
    PopupLevels levels(owner, opt);
    bool quit = false;
    int quitCode = 0;
    while (!tracker.done()) {
        // A dispatched message may have destroyed the owner or emptied the stack; the loop then
        // ends with nothing chosen.
        if (!IsWindow(owner) || stack.empty()) break;
        MSG m;
        // GetMessage returns 0 for WM_QUIT, which is thereby used up. Its code is kept and posted
        // again after the popups are closed, so the program's own loop also ends.
        if (!GetMessage(&m, 0, 0, 0)) {
            quit = true;
            quitCode = static_cast<int>(m.wParam);
            break;
        }
        if (feed(tracker, levels, m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    UINT chosen = tracker.chosen();
    closeLevelsAbove(0);
    ReleaseCapture();
    if (oldCapture && IsWindow(oldCapture)) SetCapture(oldCapture);
    if (quit) PostQuitMessage(quitCode);
    // The choice is posted, not sent, so the owner handles it after the popups are gone and track
    // has returned.
    if (chosen && IsWindow(owner)) PostMessage(owner, opt.system ? WM_SYSCOMMAND : WM_COMMAND, static_cast<WPARAM>(chosen), 0);
    return chosen;
}

std::optional<OpenPopup> openPopup() {
    std::lock_guard<std::mutex> lock(stateLock);
    if (stack.empty()) return std::nullopt;
    const Popup& p = stack.back();
    // Copies the level under the lock, so the result stays usable after the menu has changed. The
    // rectangles are shifted from client to screen coordinates by the window's corner.
    OpenPopup out{p.menu, p.window, p.selected, {}};
    RECT wr;
    GetWindowRect(p.window, &wr);
    for (RECT r : p.rects) {
        OffsetRect(&r, wr.left, wr.top);
        out.itemRects.push_back(r);
    }
    return out;
}

}  // namespace korva::menu

// TRUE means the menu was shown or tried, not that something was chosen; the choice reaches the
// owner as WM_COMMAND.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (!korva::menu::find(menu) || !IsWindow(owner)) return FALSE;
    korva::menu::TrackOptions opt;
    opt.align = flags & (TPM_CENTERALIGN | TPM_RIGHTALIGN);
    korva::menu::track(menu, x, y, owner, opt);
    return TRUE;
}
