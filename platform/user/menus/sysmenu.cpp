// The system menu, the default system commands and the Alt keys.
#include "platform/user/menus/sysmenu.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "platform/user/dialogs/dialog_data.h"
#include "platform/user/menus/menu_model.h"
#include "platform/user/menus/menu_track.h"
#include "platform/user/window.h"
#include "platform/user/rects.h"

namespace korva::user {
namespace {

// Caches one system menu per window, keyed by the window handle's numeric value. An entry can
// outlive its window, so GetSystemMenu sweeps the map before each lookup.
std::unordered_map<uint16_t, HMENU>& systemMenus() {
    static std::unordered_map<uint16_t, HMENU> menus;
    return menus;
}

bool hasFullMenu(HWND hwnd) {
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    // Dialog frames get the short menu: Move and Close.
    if (dlg::isDialog(hwnd) && (style & DS_MODALFRAME) && !(style & WS_THICKFRAME)) return false;
    return true;
}

// An id of 0 appends a separator. The mark goes on the item just appended, and it is what lets
// updateStandardItems tell these items from the ones a program adds.
void addStandard(HMENU m, UINT id, const char* text) {
    AppendMenu(m, id ? MF_STRING : MF_SEPARATOR, id, text);
    if (menu::Menu* mm = menu::find(m)) mm->items.back().standard = true;
}

HMENU makeSystemMenu(HWND hwnd) {
    HMENU m = CreatePopupMenu();
    if (!m) return m;
    if (hasFullMenu(hwnd)) {
        addStandard(m, SC_RESTORE, "&Restore");
        addStandard(m, SC_MOVE, "&Move");
        addStandard(m, SC_SIZE, "&Size");
        addStandard(m, SC_MINIMIZE, "Mi&nimize");
        addStandard(m, SC_MAXIMIZE, "Ma&ximize");
        addStandard(m, 0, nullptr);
        addStandard(m, SC_CLOSE, "&Close\tAlt+F4");
    } else {
        addStandard(m, SC_MOVE, "&Move");
        addStandard(m, 0, nullptr);
        addStandard(m, SC_CLOSE, "&Close\tAlt+F4");
    }
    // GetSystemMenu's sweep destroys any cached menu whose systemOf is not its window. Without
    // this line the menu, and whatever the program had appended to it, would be lost at the next
    // call.
    if (menu::Menu* mm = menu::find(m)) mm->systemOf = hwnd;
    return m;
}

// Greys the standard items that do not apply to the window as it is now; the items a
// program appended keep the state it gave them.
void updateStandardItems(HWND hwnd, HMENU m) {
    menu::Menu* mm = menu::find(m);
    if (!mm) return;
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    bool iconic = IsIconic(hwnd), zoomed = IsZoomed(hwnd);
    bool topLevel = !(style & WS_CHILD);
    for (menu::Item& it : mm->items) {
        if (!it.standard || (it.flags & MF_SEPARATOR)) continue;
        // Items without a case below, such as SC_CLOSE, come out enabled.
        bool enabled = true;
        switch (it.id) {
            case SC_RESTORE: enabled = iconic || zoomed; break;
            case SC_MOVE: enabled = !zoomed; break;
            case SC_SIZE: enabled = (style & WS_THICKFRAME) && !iconic && !zoomed; break;
            case SC_MINIMIZE: enabled = topLevel && (style & WS_MINIMIZEBOX) && !iconic; break;
            case SC_MAXIMIZE: enabled = topLevel && (style & WS_MAXIMIZEBOX) && !zoomed; break;
        }
        // Enabling clears both MF_GRAYED and MF_DISABLED, while disabling sets only MF_GRAYED. The
        // other flags, such as a check mark, are kept.
        it.flags = enabled ? (it.flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) : (it.flags | MF_GRAYED);
    }
}

// The smallest window SC_SIZE leaves.
constexpr POINT kMinSize{160, 100};

// R2_NOT inverts the pixels, so a second call with the same rectangle takes the outline off again;
// callers must pair their calls exactly. The null brush leaves the inside alone, and two nested
// rectangles give a line two pixels wide.
void drawOutline(const RECT& r) {
    HDC dc = GetDC(0);
    if (!dc) return;
    int old = SetROP2(dc, R2_NOT);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    for (int i = 0; i < 2; ++i) Rectangle(dc, r.left + i, r.top + i, r.right - i, r.bottom - i);
    SelectObject(dc, oldBrush);
    SetROP2(dc, old);
    ReleaseDC(0, dc);
}

// SC_MOVE: an outline follows the arrow keys (8 pixels a press) and the pointer; Enter or
// a click puts the window there, Escape leaves it. From the caption (HTCAPTION in the low
// bits) the outline follows the pointer until the button goes up. SC_SIZE (`sizing`): the
// same with the outline's lower-right corner, from the frame with the button held.
void moveWithOutline(HWND hwnd, bool byMouse, bool sizing = false) {
    RECT start, r;
    GetWindowRect(hwnd, &start);
    r = start;
    POINT anchor;
    GetCursorPos(&anchor);
    // The corner is tracked apart from r because r is held to kMinSize. With left 0 and right 200,
    // a move of -80 puts the corner at 120 but r.right at 160. Moving back by 30 puts the corner
    // at 150 and the edge stays at 160, so it moves again only once the pointer has caught up with
    // it.
    POINT corner{r.right, r.bottom};
    HWND oldCapture = GetCapture();
    // With the capture set, mouse messages keep coming here when the pointer leaves the window.
    SetCapture(hwnd);
    drawOutline(r);
    bool commit = false, quit = false;
    int quitCode = 0;
    for (;;) {
        MSG m;
        // A message dispatched in the previous round may have destroyed the window.
        if (!IsWindow(hwnd)) break;
        // GetMessage returns 0 for WM_QUIT and takes it off the queue. The exit code is kept and
        // posted again at the end, so that the program's own loop also sees the quit.
        if (!GetMessage(&m, 0, 0, 0)) {
            quit = true;
            quitCode = static_cast<int>(m.wParam);
            break;
        }
        int dx = 0, dy = 0;
        bool handled = true, finish = false;
        switch (m.message) {
            case WM_MOUSEMOVE:
            case WM_LBUTTONUP:
            case WM_LBUTTONDOWN: {
                POINT p = MAKEPOINT(m.lParam);
                // Mouse messages carry client coordinates of their window, while the anchor and
                // the outline are in screen coordinates. Each move is the difference from the last
                // point, which then becomes the new anchor.
                ClientToScreen(m.hwnd, &p);
                dx = p.x - anchor.x;
                dy = p.y - anchor.y;
                anchor = p;
                // A drag starts with the button already down, so its release ends it. A move
                // started from the keyboard ends at a press instead, and a release then only moves
                // the outline.
                if (m.message == WM_LBUTTONUP && byMouse) finish = commit = true;
                if (m.message == WM_LBUTTONDOWN && !byMouse) finish = commit = true;
                break;
            }
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                switch (m.wParam) {
                    case VK_LEFT: dx = -8; break;
                    case VK_RIGHT: dx = 8; break;
                    case VK_UP: dy = -8; break;
                    case VK_DOWN: dy = 8; break;
                    case VK_RETURN: finish = commit = true; break;
                    // This ends the loop with commit still false, so the window is left as it was.
                    case VK_ESCAPE: finish = true; break;
                }
                break;
            // These are swallowed so that the window does not act on them during the move.
            // Messages not named in this switch, such as paints and timers, are dispatched as
            // usual.
            case WM_KEYUP:
            case WM_SYSKEYUP:
            case WM_CHAR:
            case WM_SYSCHAR:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP: break;
            default: handled = false;
        }
        if (!handled) {
            TranslateMessage(&m);
            DispatchMessage(&m);
            continue;
        }
        if (dx || dy) {
            // The old outline has to be inverted away before r changes, or it would stay on the
            // screen.
            drawOutline(r);
            if (sizing) {
                // The corner follows the pointer; the window keeps a size it can show.
                corner.x += dx;
                corner.y += dy;
                r.right = std::max<int>(r.left + kMinSize.x, corner.x);
                r.bottom = std::max<int>(r.top + kMinSize.y, corner.y);
            } else {
                OffsetRect(&r, dx, dy);
            }
            drawOutline(r);
        }
        if (finish) break;
    }
    if (IsWindow(hwnd)) drawOutline(r);
    ReleaseCapture();
    if (oldCapture && IsWindow(oldCapture)) SetCapture(oldCapture);
    if (sizing) {
        if (commit && IsWindow(hwnd) && (r.right != start.right || r.bottom != start.bottom))
            SetWindowPos(hwnd, 0, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    } else if (commit && IsWindow(hwnd) && (r.left != start.left || r.top != start.top)) {
        int x = r.left, y = r.top;
        // SetWindowPos places a child in its parent's client coordinates, so the screen position
        // is converted. The style is tested as well because GetParent also returns the owner of a
        // popup window.
        if (HWND parent = GetParent(hwnd); parent && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) {
            POINT p = pointOf(x, y);
            ScreenToClient(parent, &p);
            x = p.x;
            y = p.y;
        }
        SetWindowPos(hwnd, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    if (quit) PostQuitMessage(quitCode);
}

}  // namespace

LRESULT defSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // The low four bits carry where the command came from, not which command it is: SC_MOVE
    // (0xF010) with HTCAPTION (2) arrives as 0xF012 and is masked back to 0xF010.
    switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MOVE: moveWithOutline(hwnd, (wParam & 0x000F) == HTCAPTION); break;
        case SC_SIZE:
            // Any nonzero low bits mean the frame was grabbed with the button held.
            if (GetWindowLong(hwnd, GWL_STYLE) & WS_THICKFRAME) moveWithOutline(hwnd, (wParam & 0x000F) != 0, true);
            break;
        case SC_MOUSEMENU: openSystemMenu(hwnd); break;
        case SC_KEYMENU:
            if (lParam == ' ') openSystemMenu(hwnd);
            else if (lParam != 0) MessageBeep(0);
            break;
    }
    return 0;
}

LRESULT defSysKey(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Bit 29 of lParam is set while Alt is held. WM_SYSKEYDOWN can also arrive without it, as for
    // F10.
    bool alt = (lParam & (1L << 29)) != 0;
    HWND top = topLevelOf(hwnd);
    if (msg == WM_SYSKEYDOWN && wParam == 0x73 /* VK_F4 */ && alt) {
        SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (msg == WM_SYSKEYDOWN) {
        // F10 arrives as a system key, so Shift+F10 has to be passed on from here.
        defKeyDown(hwnd, wParam);
    } else if (msg == WM_SYSCHAR && alt) {
        SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam & 0xFF));
    }
    return 0;
}

LRESULT defKeyDown(HWND hwnd, WPARAM wParam) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    if (wParam == VK_APPS || (wParam == VK_F10 && shift)) openSystemMenu(hwnd);
    return 0;
}

LRESULT defRightButtonUp(HWND hwnd, LPARAM lParam) {
    if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) return 0;
    POINT p = MAKEPOINT(lParam);
    ClientToScreen(hwnd, &p);
    // Beside the pointer rather than under it, so that the pointer resting on the menu's
    // border does not take the selection the keys make.
    openSystemMenuAt(hwnd, p.x + 1, p.y + 1);
    return 0;
}

// INT_MIN as x stands for "no point given", and openSystemMenuAt then picks the place from the
// window.
void openSystemMenu(HWND hwnd) { openSystemMenuAt(hwnd, INT_MIN, INT_MIN); }

void openSystemMenuAt(HWND hwnd, int x, int y) {
    HWND top = topLevelOf(hwnd);
    if (!IsWindow(top) || !(GetWindowLong(top, GWL_STYLE) & WS_SYSMENU)) return;
    HMENU m = GetSystemMenu(top, FALSE);
    if (!m) return;
    // The window's state may have changed since the menu was last open, so the greying is worked
    // out before each showing.
    updateStandardItems(top, m);
    RECT r;
    GetWindowRect(top, &r);
    menu::TrackOptions opt;
    opt.system = true;
    if (x != INT_MIN) {
        menu::track(m, x, y, top, opt);
    } else if (IsIconic(top)) {
        opt.above = true;
        menu::track(m, r.left, r.top, top, opt);
    } else {
        RECT in = nonClientInsets(static_cast<DWORD>(GetWindowLong(top, GWL_STYLE)), false);
        menu::track(m, r.left + in.left, r.top + in.top, top, opt);
    }
}

}  // namespace korva::user

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    using namespace korva::user;
    if (!IsWindow(hwnd)) return 0;
    auto& menus = systemMenus();
    // Drop the menus of windows that have gone.
    for (auto it = menus.begin(); it != menus.end();) {
        korva::menu::Menu* m = korva::menu::find(it->second);
        // Handle values can be used again, so a live window is not proof enough: the menu must
        // also name that same window.
        if (!IsWindow(HWND(it->first)) || !m || m->systemOf != HWND(it->first)) {
            DestroyMenu(it->second);
            it = menus.erase(it);
        } else {
            ++it;
        }
    }
    auto found = menus.find(hwnd.value);
    if (revert) {
        // Reverting only drops the cached menu and returns 0. The next call with revert FALSE
        // builds a fresh standard one.
        if (found != menus.end()) {
            DestroyMenu(found->second);
            menus.erase(found);
        }
        return 0;
    }
    if (found != menus.end()) return found->second;
    HMENU m = makeSystemMenu(hwnd);
    // A failed creation is not stored, so the next call tries again.
    if (m) menus[hwnd.value] = m;
    return m;
}
