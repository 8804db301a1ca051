/*
 * Runs popup menus in a modal message loop. track opens the first popup, gives it the mouse
 * capture and reads messages until an item is chosen or the menu is dismissed. Submenus are pushed
 * on `stack` and popped by closeLevelsAbove; as mouse input arrives at the outermost popup, hit()
 * works out the level from screen positions. Changes to the stack and to the selection hold
 * stateLock, which painting and openPopup take to read them. The choice is posted to the owner
 * once the popups are gone.
 */
#include "platform/user/dialogs/menu_track.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>

#include "platform/user/dialogs/menu_model.h"

namespace korva::menu {
namespace {

constexpr int kCheckColumn = 18;
// Wide enough to keep text clear of the submenu arrow, which starts 10 pixels from the item's
// right edge.
constexpr int kRightMargin = 16;
constexpr int kAccelGap = 16;
const char kClassName[] = "KorvaMenuPopup";

struct Metrics {
    int itemHeight = 18;
    int separatorHeight = 9;
    int ascent = 13;
};

// One open level. `rects` runs parallel to the menu's items by index, and `selected` is -1 while
// nothing is highlighted.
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
std::mutex stateLock;  // guards `stack` against the harness's reads

HFONT menuFont() { return HFONT(GetStockObject(SYSTEM_FONT)); }

// The pointer leads into `stack`, so it holds only until a level is pushed or popped.
Popup* popupOf(HWND hwnd) {
    for (Popup& p : stack)
        if (p.window == hwnd) return &p;
    return nullptr;
}

void drawCheck(HDC dc, int x, int midY, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HPEN old = SelectObject(dc, pen);
    // The same stroke is drawn twice, one pixel lower the second time, for a two-pixel line.
    for (int t = 0; t < 2; ++t) {
        MoveTo(dc, x, midY - 1 + t);
        LineTo(dc, x + 3, midY + 2 + t);
        LineTo(dc, x + 10, midY - 5 + t);
    }
    // The old pen goes back first, as GDI can't properly delete an object still selected into a
    // device context.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void drawArrow(HDC dc, int right, int midY, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HPEN old = SelectObject(dc, pen);
    // LineTo leaves out its end point, so the four columns are 7, 5, 3 and 1 pixels high and form
    // a triangle pointing right.
    for (int i = 0; i < 4; ++i) {
        MoveTo(dc, right - 10 + i, midY - 3 + i);
        LineTo(dc, right - 10 + i, midY + 4 - i);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void paintPopup(HWND hwnd) {
    PAINTSTRUCT ps;
    // BeginPaint comes before the lock because it can send messages to this window, and it must be
    // matched by EndPaint on the early return too.
    HDC dc = BeginPaint(hwnd, &ps);
    std::lock_guard<std::mutex> lock(stateLock);
    Popup* p = popupOf(hwnd);
    Menu* m = p ? find(p->menu) : nullptr;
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
    // Both bounds are tested, since the menu may have gained or lost items after its rectangles
    // were laid out.
    for (size_t i = 0; i < m->items.size() && i < p->rects.size(); ++i) {
        const Item& it = m->items[i];
        RECT r = p->rects[i];
        if (it.flags & MF_SEPARATOR) {
            RECT line{r.left, static_cast<int16_t>((r.top + r.bottom) / 2), r.right,
                      static_cast<int16_t>((r.top + r.bottom) / 2 + 1)};
            FillRect(dc, &line, frame);
            continue;
        }
        bool sel = static_cast<int>(i) == p->selected;
        if (sel) FillRect(dc, &r, highlight);
        // Grey wins over the highlight colour, so a disabled item under the selection still reads
        // as disabled.
        COLORREF color = (it.flags & (MF_GRAYED | MF_DISABLED)) ? GetSysColor(COLOR_GRAYTEXT)
                         : sel                                  ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                                : GetSysColor(COLOR_MENUTEXT);
        SetTextColor(dc, color);
        int textY = r.top + (r.bottom - r.top - p->metrics.itemHeight) / 2 + 1;
        int underline = -1;
        std::string label = displayText(labelPart(it.text), &underline);
        int x = r.left + kCheckColumn;
        TextOut(dc, x, textY, label.c_str(), static_cast<int>(label.size()));
        if (underline >= 0) {
            // The widths of the text before the mnemonic and up to its end give the left and right
            // ends of the underline.
            int from = LOWORD(GetTextExtent(dc, label.c_str(), underline));
            int to = LOWORD(GetTextExtent(dc, label.c_str(), underline + 1));
            RECT u{static_cast<int16_t>(x + from), static_cast<int16_t>(textY + p->metrics.ascent + 1),
                   static_cast<int16_t>(x + to), static_cast<int16_t>(textY + p->metrics.ascent + 2)};
            HBRUSH ub = CreateSolidBrush(color);
            FillRect(dc, &u, ub);
            DeleteObject(ub);
        }
        std::string accel = displayText(acceleratorPart(it.text), nullptr);
        if (!accel.empty())
            TextOut(dc, x + p->labelWidth + kAccelGap, textY, accel.c_str(), static_cast<int>(accel.size()));
        int mid = (r.top + r.bottom) / 2;
        if (it.flags & MF_CHECKED) drawCheck(dc, r.left + 3, mid, color);
        if (it.flags & MF_POPUP) drawArrow(dc, r.right, mid, color);
    }
    SelectObject(dc, oldFont);
    DeleteObject(back);
    DeleteObject(frame);
    DeleteObject(highlight);
    EndPaint(hwnd, &ps);
}

LRESULT popupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: paintPopup(hwnd); return 0;
        // paintPopup fills the whole client area, so erasing first would only add flicker.
        case WM_ERASEBKGND: return 1;
        case WM_MOUSEACTIVATE: return 3;  // MA_NOACTIVATE: a menu never takes the activation
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void registerClass() {
    static bool done = false;
    if (done) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = popupProc;
    wc.lpszClassName = kClassName;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // Set only on success, so a failed registration is tried again with the next popup.
    done = RegisterClass(&wc) != 0;
}

// Lays the popup out and shows it with its top-left at x, y (or bottom-left, `above`),
// kept on the screen.
bool openLevel(HMENU menu, int x, int y, HWND owner, TrackOptions opt, int index) {
    // Nothing is opened for an unknown or empty menu, and the owner gets no message about it.
    Menu* m = find(menu);
    if (!m || m->items.empty()) return false;
    SendMessage(owner, WM_INITMENUPOPUP, menu.value, MAKELPARAM(index, opt.system ? 1 : 0));
    // The owner may change or destroy the menu while handling WM_INITMENUPOPUP, so the earlier
    // pointer can't be used any more.
    m = find(menu);
    if (!m) return false;
    Popup p;
    p.menu = menu;
    HDC dc = GetDC(0);
    // Measured in the font paintPopup draws with; otherwise the columns and the underline would
    // not fit the text.
    HFONT old = SelectObject(dc, menuFont());
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    p.metrics.itemHeight = tm.tmHeight + 2;
    p.metrics.separatorHeight = p.metrics.itemHeight / 2;
    p.metrics.ascent = tm.tmAscent;
    int accelWidth = 0;
    for (const Item& it : m->items) {
        std::string label = displayText(labelPart(it.text), nullptr);
        std::string accel = displayText(acceleratorPart(it.text), nullptr);
        p.labelWidth = std::max<int>(p.labelWidth, LOWORD(GetTextExtent(dc, label.c_str(), static_cast<int>(label.size()))));
        if (!accel.empty())
            accelWidth = std::max<int>(accelWidth, LOWORD(GetTextExtent(dc, accel.c_str(), static_cast<int>(accel.size()))));
    }
    SelectObject(dc, old);
    ReleaseDC(0, dc);
    // The outer ones are the frame. A label of 60 and an accelerator of 40 give 1 + 18 + 60 + 56 +
    // 16 + 1 = 152; without accelerators the gap is left out as well.
    int width = 1 + kCheckColumn + p.labelWidth + (accelWidth ? kAccelGap + accelWidth : 0) + kRightMargin + 1;
    int top = 1;
    for (const Item& it : m->items) {
        int h = (it.flags & MF_SEPARATOR) ? p.metrics.separatorHeight : p.metrics.itemHeight;
        // With items 18 and separators 9 high, an item, a separator and an item take 1 to 19, 19
        // to 28 and 28 to 46, and the popup is 47 high.
        p.rects.push_back(RECT{1, static_cast<int16_t>(top), static_cast<int16_t>(width - 1), static_cast<int16_t>(top + h)});
        top += h;
    }
    int height = top + 1;
    if (opt.align & TPM_RIGHTALIGN) x -= width;
    else if (opt.align & TPM_CENTERALIGN) x -= width / 2;
    if (opt.above) y -= height;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    x = std::clamp(x, 0, std::max(0, sw - width));
    // A popup that would run off the bottom opens upwards from the same point: on a 480-line
    // screen, y = 460 with height 100 becomes 360. The line below keeps its top on the screen.
    if (y + height > sh) y = std::max(0, y - height);
    y = std::max(y, 0);
    registerClass();
    // Disabled, a click on the popup does not make it the active window; its input comes
    // through the capture.
    p.window = CreateWindow(kClassName, "", WS_POPUP | WS_DISABLED, x, y, width, height, owner, 0, 0, nullptr);
    if (!p.window) return false;
    // Copied out because `p` is moved into the stack before the window is shown. It is pushed
    // first so that painting finds its level.
    HWND wnd = p.window;
    {
        std::lock_guard<std::mutex> lock(stateLock);
        stack.push_back(std::move(p));
    }
    SetWindowPos(wnd, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return true;
}

// Closes the innermost levels until `keep` are left; 0 closes the whole menu.
void closeLevelsAbove(size_t keep) {
    while (stack.size() > keep) {
        HWND w = stack.back().window;
        {
            std::lock_guard<std::mutex> lock(stateLock);
            stack.pop_back();
        }
        // Destroyed after the lock is released: DestroyWindow sends messages, and a handler that
        // took stateLock on this thread would deadlock, as std::mutex isn't recursive.
        DestroyWindow(w);
    }
    // The capture stays with the outermost popup however many levels remain.
    if (!stack.empty()) SetCapture(stack.front().window);
}

void select(Popup& p, int index) {
    // Mouse moves within one item end here and cause no repaint.
    if (p.selected == index) return;
    std::lock_guard<std::mutex> lock(stateLock);
    auto invalidate = [&](int i) {
        if (i >= 0 && static_cast<size_t>(i) < p.rects.size()) InvalidateRect(p.window, &p.rects[static_cast<size_t>(i)], FALSE);
    };
    // Only the old and the new item are repainted; an index of -1 invalidates nothing.
    invalidate(p.selected);
    p.selected = index;
    invalidate(index);
}

// The level and item under a screen point; level -1 when outside every popup.
std::pair<int, int> hit(POINT screen) {
    // Innermost first, because a submenu overlaps its parent and lies on top of it.
    for (int l = static_cast<int>(stack.size()) - 1; l >= 0; --l) {
        RECT wr;
        GetWindowRect(stack[static_cast<size_t>(l)].window, &wr);
        if (!PtInRect(&wr, screen)) continue;
        // The popup has no border or caption of its own, so its window corner is also the origin
        // of its client area.
        POINT c{static_cast<int16_t>(screen.x - wr.left), static_cast<int16_t>(screen.y - wr.top)};
        const auto& rects = stack[static_cast<size_t>(l)].rects;
        for (size_t i = 0; i < rects.size(); ++i)
            if (PtInRect(&rects[i], c)) return {l, static_cast<int>(i)};
        // Inside the popup but on its frame: the level counts, the item doesn't.
        return {l, -1};
    }
    return {-1, -1};
}

const Item* itemAt(const Popup& p, int index) {
    Menu* m = find(p.menu);
    if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return nullptr;
    return &m->items[static_cast<size_t>(index)];
}

// The next item from `from` in direction `dir`, wrapping at the ends. Only separators are skipped,
// so disabled items can be selected too. With nothing but separators it gives back `from`.
int step(const Popup& p, int from, int dir) {
    Menu* m = find(p.menu);
    if (!m || m->items.empty()) return -1;
    int n = static_cast<int>(m->items.size());
    int i = from;
    for (int k = 0; k < n; ++k) {
        // From -1, forwards gives (-1 + 1 + n) % n = 0. Backwards the formula would give n - 2, so
        // the last item is named outright.
        i = (i < 0 && dir < 0) ? n - 1 : (i + dir + n) % n;
        if (!(m->items[static_cast<size_t>(i)].flags & MF_SEPARATOR)) return i;
    }
    return from;
}

bool isMouse(UINT m) {
    return (m >= WM_MOUSEMOVE && m <= WM_RBUTTONDBLCLK) || (m >= WM_NCMOUSEMOVE && m <= WM_NCLBUTTONDBLCLK) ||
           m == 0x00A4 || m == 0x00A5;  // WM_NCRBUTTONDOWN, WM_NCRBUTTONUP
}

}  // namespace

// Returns the chosen id, or 0 when nothing was chosen or the menu could not start. It doesn't
// return until the menu is closed, and refuses to start while another one is open.
UINT track(HMENU menu, int x, int y, HWND owner, TrackOptions opt) {
    if (!stack.empty() || !find(menu) || !IsWindow(owner)) return 0;
    if (!openLevel(menu, x, y, owner, opt, 0)) return 0;
    // Kept so that a capture held before the menu can be given back at the end.
    HWND oldCapture = GetCapture();
    SetCapture(stack.front().window);
    UINT chosen = 0;
    bool done = false, quit = false;
    int quitCode = 0;
    // Opens the popup of item `index` of the innermost level to its right.
    auto openSub = [&](int index) {
        Popup& p = stack.back();
        const Item* it = itemAt(p, index);
        if (!it || !(it->flags & MF_POPUP) || !selectable(*it)) return;
        RECT wr;
        GetWindowRect(p.window, &wr);
        RECT r = p.rects[static_cast<size_t>(index)];
        TrackOptions sub = opt;
        sub.above = false;
        sub.align = TPM_LEFTALIGN;
        // Two pixels over the parent's edge, and one above the item because the submenu's first
        // item starts at 1. With the parent at 100 and the item at 19, the submenu opens at 118
        // and its first item lines up at 119.
        if (openLevel(it->popup, wr.right - 2, wr.top + r.top - 1, owner, sub, index)) {
            // openLevel may have moved the stack's storage, so `p` is stale here and stack.back()
            // is read again. The submenu starts with its first item that isn't a separator
            // selected.
            select(stack.back(), step(stack.back(), -1, 1));
            SetCapture(stack.front().window);
        }
    };
    auto choose = [&](const Item* it, size_t level, int index) {
        if (!it) return;
        // A submenu item opens its popup and the menu goes on. Deeper levels close first, as
        // openSub works on the innermost one.
        if (it->flags & MF_POPUP) {
            closeLevelsAbove(level + 1);
            select(stack.back(), index);
            openSub(index);
            return;
        }
        if (it->flags & MF_SEPARATOR) return;
        // A disabled item closes the menu with `chosen` still 0, so no command is posted.
        if (selectable(*it)) chosen = it->id;
        done = true;
    };
    while (!done) {
        // The owner may be destroyed by a message dispatched below.
        if (!IsWindow(owner) || stack.empty()) break;
        MSG m;
        if (!GetMessage(&m, 0, 0, 0)) {
            quit = true;
            quitCode = static_cast<int>(m.wParam);
            break;
        }
        if (isMouse(m.message)) {
            POINT p = MAKEPOINT(m.lParam);
            // Client-area messages carry client coordinates and are converted; the non-client ones
            // between the two bounds are already in screen coordinates.
            if (m.message < WM_NCMOUSEMOVE || m.message > 0x00A5) ClientToScreen(m.hwnd, &p);
            auto [level, index] = hit(p);
            bool down = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_NCLBUTTONDOWN ||
                        m.message == 0x00A4 || m.message == WM_LBUTTONDBLCLK;
            bool up = m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP || m.message == WM_NCLBUTTONUP ||
                      m.message == 0x00A5;
            if (level < 0) {
                if (down) done = true;  // a press outside every popup closes the menu and is used up
                continue;
            }
            const Item* it = itemAt(stack[static_cast<size_t>(level)], index);
            if (m.message == WM_MOUSEMOVE || down) {
                // Moving to another item of an outer level closes the submenus that hang from the
                // old one. Staying on the item that opened them leaves them alone.
                if (index >= 0 && static_cast<size_t>(level) + 1 < stack.size() && stack[static_cast<size_t>(level)].selected != index)
                    closeLevelsAbove(static_cast<size_t>(level) + 1);
                select(stack[static_cast<size_t>(level)], it && !(it->flags & MF_SEPARATOR) ? index : -1);
                // Resting on a submenu item is enough to open it, but only from the innermost
                // level, so an open submenu isn't opened twice.
                if (it && (it->flags & MF_POPUP) && static_cast<size_t>(level) + 1 == stack.size()) openSub(index);
            } else if (up && it) {
                choose(it, static_cast<size_t>(level), index);
            }
            continue;
        }
        // Taken afresh for each message, since levels may have come and gone in between. The
        // keyboard works on the innermost level.
        Popup& inner = stack.back();
        switch (m.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                switch (m.wParam) {
                    case VK_ESCAPE:
                        // Escape steps back one level and closes the menu only at the outermost;
                        // Left steps back too but never closes it.
                        if (stack.size() > 1) closeLevelsAbove(stack.size() - 1);
                        else done = true;
                        break;
                    case VK_UP: select(inner, step(inner, inner.selected, -1)); break;
                    case VK_DOWN: select(inner, step(inner, inner.selected, 1)); break;
                    case VK_RIGHT: openSub(inner.selected); break;
                    case VK_LEFT:
                        if (stack.size() > 1) closeLevelsAbove(stack.size() - 1);
                        break;
                    case VK_RETURN:
                        if (const Item* it = itemAt(inner, inner.selected)) choose(it, stack.size() - 1, inner.selected);
                        else done = true;
                        break;
                    case VK_MENU:
                    case VK_F10: done = true; break;
                    default:
                        if (m.message == WM_SYSKEYDOWN) TranslateMessage(&m);
                }
                continue;
            case WM_CHAR:
            case WM_SYSCHAR: {
                // The mask keeps the value in the range tolower accepts, even for characters above
                // 127.
                char c = static_cast<char>(std::tolower(static_cast<int>(m.wParam & 0xFF)));
                Menu* mm = find(inner.menu);
                if (!mm) break;
                for (size_t i = 0; i < mm->items.size(); ++i) {
                    // The first match wins, and it is selected before it is chosen. A character of
                    // 0 is never a mnemonic.
                    if (mnemonicOf(mm->items[i].text) == c && c) {
                        select(inner, static_cast<int>(i));
                        choose(&mm->items[i], stack.size() - 1, static_cast<int>(i));
                        break;
                    }
                }
                continue;
            }
            // Key releases are used up here, so the owner doesn't see the end of a key press the
            // menu has taken.
            case WM_KEYUP:
            case WM_SYSKEYUP: continue;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    closeLevelsAbove(0);
    ReleaseCapture();
    // Given back only after the popups are destroyed, and only if that window still exists.
    if (oldCapture && IsWindow(oldCapture)) SetCapture(oldCapture);
    if (quit) PostQuitMessage(quitCode);
    // Posted, so the owner handles the command after track has returned and its modal loop has
    // ended.
    if (chosen && IsWindow(owner)) PostMessage(owner, opt.system ? WM_SYSCOMMAND : WM_COMMAND, static_cast<WPARAM>(chosen), 0);
    return chosen;
}

// A copy of the innermost popup's state, with item rectangles in screen coordinates, or nothing
// while no menu is open. The caller needs no lock to use it.
std::optional<OpenPopup> openPopup() {
    std::lock_guard<std::mutex> lock(stateLock);
    if (stack.empty()) return std::nullopt;
    const Popup& p = stack.back();
    OpenPopup out{p.menu, p.window, p.selected, {}};
    RECT wr;
    GetWindowRect(p.window, &wr);
    // Each rectangle is copied, so the offset doesn't touch the client coordinates kept for
    // painting and hit-testing.
    for (RECT r : p.rects) {
        OffsetRect(&r, wr.left, wr.top);
        out.itemRects.push_back(r);
    }
    return out;
}

}  // namespace korva::menu

// x and y are screen coordinates. TRUE means the menu and owner were valid, not that an item was
// chosen; the choice reaches the owner as WM_COMMAND. The unnamed int and rectangle have no
// effect.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (!korva::menu::find(menu) || !IsWindow(owner)) return FALSE;
    korva::menu::TrackOptions opt;
    opt.align = flags & (TPM_CENTERALIGN | TPM_RIGHTALIGN);
    korva::menu::track(menu, x, y, owner, opt);
    return TRUE;
}
