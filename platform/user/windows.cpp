// Window classes and windows: creation, destruction, the tree, z-order, geometry, text.
#include <algorithm>
#include <cstring>
#include <list>
#include <strings.h>

#include "platform/display/screen.h"
#include "platform/display/top_levels.h"
#include "platform/user/window.h"
#include "platform/win16.h"

namespace korva::user {
namespace {

// A list, so that a window's class pointer stays valid when more classes are registered.
std::list<WindowClass>& classes() {
    static std::list<WindowClass> list;
    return list;
}

// Scans in order of registration and takes the first name that matches without regard to case.
// RegisterClass relies on this to refuse "nativelog" once "NativeLog" exists.
WindowClass* findClass(LPCSTR name) {
    if (!name) return nullptr;
    for (WindowClass& c : classes())
        if (strcasecmp(c.name.c_str(), name) == 0) return &c;
    return nullptr;
}

HWND desktopHandle;

LRESULT desktopProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

constexpr int kIconSize = 36;
constexpr int kIconSpacing = 75;

// The next free icon slot along the bottom of the desktop, from the left.
POINT iconSlot(HWND self) {
    // Slot 0 of a work area starting at 0 puts the icon at x = (75 - 36) / 2 = 19, slot 1 at 94.
    // The 22 pixels kept free below the icon hold the title that desktopProc draws.
    RECT work = display::workArea();
    for (int slot = 0;; ++slot) {
        int16_t x = static_cast<int16_t>(work.left + slot * kIconSpacing + (kIconSpacing - kIconSize) / 2);
        int16_t y = static_cast<int16_t>(work.bottom - kIconSize - 22);
        bool taken = false;
        for (HWND h : win(desktopHandle)->children) {
            Window* o = win(h);
            // An icon takes a slot by standing exactly on it, so one that was moved away leaves
            // its slot free. Hidden icons count too, since visibility is not looked at.
            if (h != self && o && o->iconic && o->rect.left == x && o->rect.top == y) taken = true;
        }
        if (!taken) return POINT{x, y};
    }
}

// A window owned by a top-most window is top-most too, so that the dialogs and message
// boxes of an always-on-top window show above it.
bool isTopmost(const Window& w) {
    // Follows owners, not parents. The walk ends when an owner is 0 or gone, as win() then gives
    // nullptr.
    for (const Window* x = &w; x; x = win(x->owner))
        if (x->topmost) return true;
    return false;
}

void insertInZOrder(Window& parent, Window& w, HWND after) {
    auto& kids = parent.children;
    // Taken out first, so that a window already in the list does not appear twice and the
    // positions below are counted without it. An `after` naming the window itself is then not
    // found and puts it in front.
    kids.erase(std::remove(kids.begin(), kids.end(), w.self), kids.end());
    size_t pos = 0;
    if (after == HWND_BOTTOM) {
        pos = kids.size();
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !after) {
        // With children T1, T2, A, of which the T's are top-most, a plain window raised to the top
        // lands at position 2, just above A; a top-most one lands at 0.
        pos = 0;
        // Windows that are not top-most stay below every top-most one.
        if (!isTopmost(w))
            while (pos < kids.size() && win(kids[pos]) && isTopmost(*win(kids[pos]))) ++pos;
    } else {
        // A sibling puts the window directly below itself; a handle that is not in the list puts
        // it in front.
        auto it = std::find(kids.begin(), kids.end(), after);
        pos = it == kids.end() ? 0 : static_cast<size_t>(it - kids.begin()) + 1;
    }
    kids.insert(kids.begin() + static_cast<long>(pos), w.self);
}

// Paints nothing itself: it replaces the update region with the whole client area, from 0,0, and
// sets the flags for a later paint. Visibility is not checked here.
void markAllForPaint(HWND h) {
    Window* w = win(h);
    if (!w) return;
    RECT c = clientRectOnScreen(*w);
    w->update = gdi::Region::of(RECT{0, 0, static_cast<int16_t>(c.right - c.left),
                                     static_cast<int16_t>(c.bottom - c.top)});
    w->eraseNeeded = true;
    w->ncPaintNeeded = true;
    for (HWND k : w->children) markAllForPaint(k);
}

// Sends the farewell messages and removes nothing; DestroyWindow takes the windows out of the
// tables afterwards. A parent hears WM_DESTROY before its children and WM_NCDESTROY after them.
void destroyTree(HWND h, bool first = true) {
    Window* w = win(h);
    // A window already on its way out (its own DestroyWindow is running) hears no second
    // WM_DESTROY.
    if (!w || (w->destroying && !first)) return;
    w->destroying = true;
    send(h, WM_DESTROY, 0, 0);
    // The handler may have removed the window, so the old pointer cannot be used.
    w = win(h);
    if (!w) return;
    // A copy, because the handlers run below may change the child list.
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) destroyTree(k, false);
    send(h, WM_NCDESTROY, 0, 0);
}

}  // namespace

HandleTable<Window>& windows() {
    static HandleTable<Window> table;
    return table;
}

// The pointer is good only while the window lives. Code that sends a message looks the handle up
// again afterwards, as the handler may have destroyed the window.
Window* win(HWND h) { return h ? windows().get(h.value) : nullptr; }
HWND desktop() { return desktopHandle; }
bool isDesktop(HWND h) { return h && h == desktopHandle; }

// A popup with WS_CAPTION gets 1 at the sides and bottom and 1 + 19 = 20 at the top; with
// WS_THICKFRAME added it gets 4 and 23.
RECT nonClientInsets(DWORD style, bool iconic) {
    // An icon is all client area, and so is a child without border or frame.
    if (iconic || (style & WS_CHILD && !(style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME))))
        return RECT{0, 0, 0, 0};
    int16_t frame = 0;
    // 0x80 is the modal dialog frame style of dialog templates; in a child's style the
    // low word is the control's own (ES_AUTOHSCROLL, SS_NOPREFIX).
    DWORD modalFrame = (style & WS_CHILD) ? 0 : 0x80L;
    if (style & (WS_THICKFRAME | WS_DLGFRAME | modalFrame))
        frame = 4;
    else if (style & WS_BORDER)
        frame = 1;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; either one
    // alone is a frame without a title bar.
    int16_t caption = ((style & WS_CAPTION) == WS_CAPTION) ? 19 : 0;
    // The WS_DLGFRAME bit inside WS_CAPTION has just made the frame 4; a captioned window that is
    // neither sizeable nor modal goes back to a thin one.
    if ((style & WS_CAPTION) == WS_CAPTION && !(style & (WS_THICKFRAME | modalFrame))) frame = 1;
    return RECT{frame, static_cast<int16_t>(frame + caption), frame, frame};
}

// Works with clientRectOnScreen in turns up the tree: each child adds its parent's client origin.
// A top-level rectangle is in screen coordinates already, so the climb stops below the desktop.
RECT windowRectOnScreen(const Window& w) {
    RECT r = w.rect;
    if (w.parent && !isDesktop(w.parent)) {
        if (Window* p = win(w.parent)) {
            RECT pc = clientRectOnScreen(*p);
            OffsetRect(&r, pc.left, pc.top);
        }
    }
    return r;
}

RECT clientRectOnScreen(const Window& w) {
    RECT r = windowRectOnScreen(w);
    RECT in = nonClientInsets(w.style, w.iconic);
    // A window smaller than its frame gets an empty client area, not an inverted one: 10 high with
    // insets 23 and 4, the bottom would be at 6, and the maximum lifts it to 23.
    return RECT{static_cast<int16_t>(r.left + in.left), static_cast<int16_t>(r.top + in.top),
                static_cast<int16_t>(std::max<int>(r.left + in.left, r.right - in.right)),
                static_cast<int16_t>(std::max<int>(r.top + in.top, r.bottom - in.bottom))};
}

// A window that is top-level already, the desktop, or an unknown handle comes back unchanged.
HWND topLevelOf(HWND h) {
    Window* w = win(h);
    while (w && w->parent && !isDesktop(w->parent)) {
        h = w->parent;
        w = win(h);
    }
    return h;
}

bool isVisibleOnScreen(HWND h) {
    if (isDesktop(h)) return true;
    Window* w = win(h);
    while (w && !isDesktop(w->self)) {
        // One hidden ancestor hides everything in it, whatever the child's own style says.
        if (!(w->style & WS_VISIBLE)) return false;
        Window* p = win(w->parent);
        // Only the parent's icon state counts: a minimised window hides its children but is itself
        // still visible as an icon.
        if (p && p->iconic) return false;
        w = p;
    }
    // Null here means that the chain broke before the desktop, so the window is not on the screen.
    return w != nullptr;
}

void layerStart() {
    // Later calls do nothing, so CreateWindow, GetDesktopWindow and layerReset can each call this
    // first.
    if (desktopHandle) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = desktopProc;
    wc.lpszClassName = "#32769";
    RegisterClass(&wc);
    // The desktop is built by hand because CreateWindow needs it as the parent of top-level
    // windows. It hears no creation messages and has no parent, which is where the walks up the
    // tree end.
    Window d;
    d.cls = findClass("#32769");
    d.proc = desktopProc;
    d.style = WS_VISIBLE;
    auto& s = display::screen();
    d.rect = RECT{0, 0, static_cast<int16_t>(s.width), static_cast<int16_t>(s.height)};
    // The handle is known only once the table has taken the record, so `self` is filled in
    // afterwards.
    uint16_t v = windows().add(std::move(d));
    desktopHandle = HWND(v);
    win(desktopHandle)->self = desktopHandle;
    markAllForPaint(desktopHandle);
    registerControlClasses();
}

namespace {

LRESULT desktopProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_BACKGROUND));
        FillRect(HDC(wp), &r, b);
        DeleteObject(b);
        // Nonzero tells the sender that the background has been erased.
        return 1;
    }
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // Titles of minimised windows sit under their icons.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        for (HWND h : win(hwnd)->children) {
            Window* w = win(h);
            if (!w || !w->iconic || !(w->style & WS_VISIBLE)) continue;
            // The title is 36 + 2 * 19 = 74 pixels wide, one less than the slot spacing, so titles
            // of neighbouring slots do not overlap. It ends 20 pixels below the icon, within the
            // 22 that iconSlot leaves.
            RECT t{static_cast<int16_t>(w->rect.left - 19), static_cast<int16_t>(w->rect.bottom + 2),
                   static_cast<int16_t>(w->rect.right + 19), static_cast<int16_t>(w->rect.bottom + 20)};
            DrawText(dc, w->text.c_str(), -1, &t, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace
}  // namespace korva::user

using namespace korva::user;

// Refuses a class without name or procedure and a name already taken, built-in ones included. The
// caller's structure is copied and need not outlive the call.
BOOL RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return FALSE;
    if (findClass(wc->lpszClassName)) return FALSE;
    WindowClass c;
    c.name = wc->lpszClassName;
    c.wc = *wc;
    c.wc.lpszClassName = nullptr;  // the name lives in c.name
    // Extra bytes start at zero, and a negative count means none.
    c.extra.assign(static_cast<size_t>(std::max(0, wc->cbClsExtra)), 0);
    classes().push_back(std::move(c));
    return TRUE;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    auto& list = classes();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (strcasecmp(it->name.c_str(), className) == 0) {
            // Erasing from a list leaves the pointers that windows hold to the other classes
            // valid.
            list.erase(it);
            return TRUE;
        }
    return FALSE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* out) {
    WindowClass* c = findClass(className);
    if (!c || !out) return FALSE;
    *out = c->wc;
    // The name handed out is the class's own string, so it lasts as long as the class stays
    // registered.
    out->lpszClassName = c->name.c_str();
    return TRUE;
}

WORD GetClassWord(HWND hwnd, int index) {
    Window* w = win(hwnd);
    if (!w || !w->cls) return 0;
    if (index == GCW_HICON) return w->cls->wc.hIcon.value;
    if (index == GCW_HCURSOR) return w->cls->wc.hCursor.value;
    // The whole word must fit: with 4 extra bytes, indexes 0 to 2 can be read and 3 gives 0.
    // memcpy allows odd indexes.
    if (index >= 0 && static_cast<size_t>(index) + 2 <= w->cls->extra.size()) {
        WORD v;
        std::memcpy(&v, &w->cls->extra[static_cast<size_t>(index)], 2);
        return v;
    }
    return 0;
}

// The window is put in the table and the tree while hidden, then hears WM_NCCREATE and WM_CREATE,
// and is shown last. Returns 0 when the class or a child's parent is unknown, or when a handler
// refuses.
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menuOrId, HINSTANCE hInstance, LPVOID param) {
    layerStart();
    WindowClass* cls = findClass(className);
    if (!cls) return 0;
    bool child = style & WS_CHILD;
    if (child && !win(parent)) return 0;
    Window w;
    w.cls = cls;
    w.proc = cls->wc.lpfnWndProc;
    // Kept hidden until the end, so that ShowWindow sees a real change and sends WM_SHOWWINDOW.
    // The CREATESTRUCT still carries the style as asked for.
    w.style = style & ~WS_VISIBLE;
    w.instance = hInstance;
    w.text = windowName ? windowName : "";
    w.extra.assign(static_cast<size_t>(std::max(0, cls->wc.cbWndExtra)), 0);
    // The default in x replaces y as well, and the default in width replaces height.
    if (x == CW_USEDEFAULT) x = 40, y = 40;
    if (width == CW_USEDEFAULT) width = 400, height = 300;
    w.rect = RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width),
                  static_cast<int16_t>(y + height)};
    if (child) {
        // For a child the menu argument is its control id and `parent` its place in the tree; for
        // other windows `parent` names an owner.
        w.parent = parent;
        w.id = menuOrId.value;
    } else {
        w.parent = desktop();
        // A control given as owner is replaced by its top-level window, so DestroyWindow finds the
        // popup when that window goes.
        w.owner = parent ? topLevelOf(parent) : HWND(0);
    }
    uint16_t v = windows().add(std::move(w));
    if (!v) return 0;
    HWND h(v);
    Window* nw = win(h);
    nw->self = h;
    // In the tree before the first message, so that a creation handler can already find the window
    // and its siblings.
    insertInZOrder(*win(nw->parent), *nw, HWND_TOP);

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = hInstance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.x = static_cast<int16_t>(x);
    cs.y = static_cast<int16_t>(y);
    cs.cx = static_cast<int16_t>(width);
    cs.cy = static_cast<int16_t>(height);
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    // WM_CREATE is sent only if WM_NCCREATE was accepted. `cs` lives on this stack, so its address
    // is good only during the two calls.
    if (!send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return 0;
    }
    // A handler may report success and still have destroyed the window.
    if (!IsWindow(h)) return 0;
    // A visible top-level window is activated as it shows; children and disabled popups
    // (menus) are not.
    if (style & WS_VISIBLE) ShowWindow(h, (child || (style & WS_DISABLED)) ? SW_SHOWNA : SW_SHOW);
    return h;
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w || isDesktop(hwnd)) return FALSE;
    // A handler calling DestroyWindow again on the window that is going ends here, while the outer
    // call finishes the work.
    if (w->destroying) return TRUE;
    // Owned popups go first, as their owner goes.
    std::vector<HWND> owned;
    // Collected first and destroyed afterwards, because each destruction changes the desktop's
    // child list.
    for (HWND h : win(desktop())->children)
        if (Window* o = win(h); o && o->owner == hwnd) owned.push_back(h);
    for (HWND h : owned) DestroyWindow(h);
    w = win(hwnd);
    if (!w) return FALSE;
    // Taken now, since neither can be worked out once the window has left the tables.
    bool wasVisible = isVisibleOnScreen(hwnd);
    RECT old = windowRectOnScreen(*w);
    // The messages go out while the handles still work, so handlers can read texts and children
    // for the last time.
    destroyTree(hwnd);
    // Remove the whole subtree from the tables.
    std::vector<HWND> all{hwnd};
    // The list grows as it is walked: the window, then its children, then theirs. The index stays
    // good where an iterator would not survive the vector's growth.
    for (size_t i = 0; i < all.size(); ++i)
        if (Window* x = win(all[i])) all.insert(all.end(), x->children.begin(), x->children.end());
    // A WM_DESTROY handler may have destroyed an ancestor, and this window with it.
    if (!win(hwnd)) {
        if (wasVisible) invalidateScreenRect(old);
        return TRUE;
    }
    if (Window* p = win(win(hwnd)->parent)) {
        auto& kids = p->children;
        kids.erase(std::remove(kids.begin(), kids.end(), hwnd), kids.end());
    }
    for (HWND h : all) {
        // Capture, focus and timers let go of the handle before the table gives it up.
        forgetWindowInput(h);
        killWindowTimers(h);
        windows().remove(h.value);
    }
    if (wasVisible) invalidateScreenRect(old);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return win(hwnd) != nullptr; }
BOOL IsWindowVisible(HWND hwnd) { return win(hwnd) && isVisibleOnScreen(hwnd); }
// Looks at the window's own style bit; a disabled parent does not make its children report
// disabled.
BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = win(hwnd);
    return w && !(w->style & WS_DISABLED);
}
// True at any depth, but not for the window itself, and not for the desktop, where the walk stops.
BOOL IsChild(HWND parent, HWND hwnd) {
    Window* w = win(hwnd);
    while (w && w->parent && !isDesktop(w->parent)) {
        if (w->parent == parent) return TRUE;
        w = win(w->parent);
    }
    return FALSE;
}
// A popup reports its owner here, though its place in the tree is under the desktop.
HWND GetParent(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w) return 0;
    if (w->style & WS_CHILD) return w->parent;
    return w->owner;
}
HWND GetDesktopWindow() {
    layerStart();
    return desktop();
}
HWND GetTopWindow(HWND hwnd) {
    Window* w = win(hwnd ? hwnd : desktop());
    return (w && !w->children.empty()) ? w->children.front() : HWND(0);
}
HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = win(hwnd);
    if (!w) return 0;
    if (cmd == GW_CHILD) return w->children.empty() ? HWND(0) : w->children.front();
    if (cmd == GW_OWNER) return w->owner;
    Window* p = win(w->parent);
    if (!p) return 0;
    auto& k = p->children;
    auto it = std::find(k.begin(), k.end(), hwnd);
    // The desktop has no siblings and has left at the missing parent above; this catches a window
    // that is not in its parent's list.
    if (it == k.end()) return 0;
    switch (cmd) {
        case GW_HWNDFIRST: return k.front();
        case GW_HWNDLAST: return k.back();
        case GW_HWNDNEXT: return (it + 1 == k.end()) ? HWND(0) : *(it + 1);
        case GW_HWNDPREV: return (it == k.begin()) ? HWND(0) : *(it - 1);
    }
    return 0;
}

// Returns whether the window was visible before, not whether the call worked. Minimise, maximise
// and restore act on top-level windows; for a child these commands just show it.
BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = win(hwnd);
    if (!w || isDesktop(hwnd)) return FALSE;
    bool wasVisible = w->style & WS_VISIBLE;
    bool topLevel = !(w->style & WS_CHILD);
    bool wasIconic = w->iconic;
    bool wasActive = GetActiveWindow() == hwnd;
    RECT before = windowRectOnScreen(*w);
    switch (cmd) {
        case SW_HIDE:
            if (!wasVisible) return FALSE;
            // The bit goes before the repaint is asked for, so that the window no longer counts as
            // visible when its area is redrawn.
            w->style &= ~WS_VISIBLE;
            invalidateScreenRect(before);
            send(hwnd, WM_SHOWWINDOW, FALSE, 0);
            return TRUE;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            if (topLevel && !w->iconic) {
                // The place to come back to, which SW_RESTORE and GetWindowPlacement read.
                w->normal = w->rect;
                POINT p = iconSlot(hwnd);
                w->iconic = true;
                w->style |= WS_MINIMIZE;
                w->rect = RECT{p.x, p.y, static_cast<int16_t>(p.x + kIconSize), static_cast<int16_t>(p.y + kIconSize)};
                if (wasVisible) invalidateScreenRect(before);
                // An icon keeps no keyboard focus, neither on itself nor on a control inside it.
                if (GetFocus() && (GetFocus() == hwnd || IsChild(hwnd, GetFocus()))) SetFocus(0);
                send(hwnd, WM_SIZE, 1 /* SIZE_MINIMIZED */, 0);
            }
            break;
        case SW_SHOWMAXIMIZED:
            if (topLevel && !(w->style & WS_MAXIMIZE)) {
                // Coming from an icon, `normal` already holds the restored place, and `rect` is
                // just the icon's.
                if (!w->iconic) w->normal = w->rect;
                w->iconic = false;
                w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
                auto& s = korva::display::screen();
                w->rect = RECT{0, 0, static_cast<int16_t>(s.width), static_cast<int16_t>(s.height)};
                invalidateScreenRect(before);
                send(hwnd, WM_SIZE, 2 /* SIZE_MAXIMIZED */, MAKELPARAM(s.width, s.height));
            }
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            if (topLevel && (w->iconic || (w->style & WS_MAXIMIZE))) {
                w->rect = w->normal;
                w->iconic = false;
                w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                invalidateScreenRect(before);
                send(hwnd, WM_SIZE, 0, MAKELPARAM(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top));
            }
            break;
        default:
            break;
    }
    // The WM_SIZE handler may have destroyed the window.
    w = win(hwnd);
    if (!w) return FALSE;
    // Sent before WS_VISIBLE is set, and only when the window was hidden.
    if (!wasVisible) send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    w = win(hwnd);
    if (!w) return FALSE;
    w->style |= WS_VISIBLE;
    markAllForPaint(hwnd);
    // The commands that do not activate leave the z-order alone too. SW_MINIMIZE passes, so its
    // icon is raised, but the check below keeps it from being activated.
    if (topLevel && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE) {
        insertInZOrder(*win(desktop()), *w, HWND_TOP);
        if (!w->iconic) {
            SetActiveWindow(hwnd);
            // A window that stayed active while minimised hears no activation as it comes
            // back, so it gets the focus it lost with its icon here.
            if (wasIconic && wasActive && !GetFocus()) SetFocus(hwnd);
        }
    }
    // The system draws an icon as it shows, so that a face the program draws over it
    // right away (GetWindowDC) stays.
    w = win(hwnd);
    if (w && w->iconic && isVisibleOnScreen(hwnd)) paintIconic(*w);
    return wasVisible ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = win(hwnd);
    if (!w || isDesktop(hwnd)) return FALSE;
    RECT before = windowRectOnScreen(*w);
    bool visible = isVisibleOnScreen(hwnd);
    bool changed = false;
    if (!(flags & SWP_NOZORDER)) {
        // The flag must be set before the window is inserted, since insertInZOrder reads it to
        // choose the position.
        if (insertAfter == HWND_TOPMOST) w->topmost = true;
        if (insertAfter == HWND_NOTOPMOST) w->topmost = false;
        insertInZOrder(*win(w->parent), *w, insertAfter);
        changed = true;
    }
    RECT& r = w->rect;
    int16_t width = static_cast<int16_t>(r.right - r.left), height = static_cast<int16_t>(r.bottom - r.top);
    bool moved = false, sized = false;
    // Asking for the place it already has is no move, so no WM_MOVE follows; the same goes for the
    // size.
    if (!(flags & SWP_NOMOVE) && (x != r.left || y != r.top)) {
        r.left = static_cast<int16_t>(x);
        r.top = static_cast<int16_t>(y);
        moved = true;
    }
    if (!(flags & SWP_NOSIZE) && (cx != width || cy != height)) {
        width = static_cast<int16_t>(std::max(0, cx));
        height = static_cast<int16_t>(std::max(0, cy));
        sized = true;
    }
    // Rebuilt from the corner and the size, so a plain move keeps the size: a window from 400 to
    // 600 moved to 420 ends at 620.
    r.right = static_cast<int16_t>(r.left + width);
    r.bottom = static_cast<int16_t>(r.top + height);
    if (flags & SWP_HIDEWINDOW) {
        ShowWindow(hwnd, SW_HIDE);
        return TRUE;
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    w = win(hwnd);
    if (!w) return FALSE;
    // `visible` is the state before the call; a window shown just now has been marked for painting
    // by ShowWindow.
    if (visible && (changed || moved || sized)) {
        if (!(flags & SWP_NOREDRAW)) {
            invalidateScreenRect(before);
            markAllForPaint(hwnd);
            // An icon's title lies on the desktop under it and goes with it.
            if (w->iconic)
                for (const RECT& r : {before, windowRectOnScreen(*w)})
                    invalidateScreenRect(RECT{static_cast<int16_t>(r.left - 40), r.bottom,
                                              static_cast<int16_t>(r.right + 40), static_cast<int16_t>(r.bottom + 22)});
        }
    }
    if (moved && !w->iconic) {
        // WM_MOVE carries the client area's corner, not the window's: a popup with a thin frame
        // and caption moved to 420,130 hears 421,150. A child hears it relative to its parent's
        // client area.
        RECT c = clientRectOnScreen(*w);
        POINT p{c.left, c.top};
        if (Window* pw = win(w->parent); pw && !isDesktop(w->parent)) ScreenToClient(w->parent, &p);
        send(hwnd, WM_MOVE, 0, MAKELPARAM(p.x, p.y));
        // The window may have gone while it heard of its move.
        w = win(hwnd);
        if (!w) return TRUE;
    }
    if (sized && !w->iconic) {
        // WM_SIZE carries the client size, without frame and caption.
        RECT c;
        GetClientRect(hwnd, &c);
        send(hwnd, WM_SIZE, 0, MAKELPARAM(c.right, c.bottom));
    }
    return TRUE;
}

// Place in the z-order and activation stay as they are; without `repaint` the painting is left to
// the caller.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = win(hwnd);
    if (!w || !rect) {
        // An unknown window gives an empty rectangle, so the caller does not read leftovers.
        if (rect) *rect = RECT{0, 0, 0, 0};
        return;
    }
    *rect = windowRectOnScreen(*w);
}

void GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = win(hwnd);
    if (!w || !rect) {
        if (rect) *rect = RECT{0, 0, 0, 0};
        return;
    }
    RECT c = clientRectOnScreen(*w);
    *rect = RECT{0, 0, static_cast<int16_t>(c.right - c.left), static_cast<int16_t>(c.bottom - c.top)};
}

// Subtracts the client origin: for a frameless window at 100,100 the screen point 150,170 becomes
// 50,70. An unknown window leaves the point as it was.
void ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* w = win(hwnd);
    if (!w || !point) return;
    RECT c = clientRectOnScreen(*w);
    point->x = static_cast<int16_t>(point->x - c.left);
    point->y = static_cast<int16_t>(point->y - c.top);
}

void ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* w = win(hwnd);
    if (!w || !point) return;
    RECT c = clientRectOnScreen(*w);
    point->x = static_cast<int16_t>(point->x + c.left);
    point->y = static_cast<int16_t>(point->y + c.top);
}

void SetWindowText(HWND hwnd, LPCSTR text) {
    Window* w = win(hwnd);
    if (!w) return;
    // Goes through the window procedure, so a control can keep its text in its own way. A null
    // text is sent as an empty one.
    send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int GetWindowText(HWND hwnd, LPSTR buffer, int max) {
    if (!buffer || max <= 0) return 0;
    // Ended first, so that an unknown window leaves an empty string in the buffer.
    buffer[0] = 0;
    if (!win(hwnd)) return 0;
    return static_cast<int>(send(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    if (!win(hwnd)) return 0;
    return static_cast<int>(send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Returns whether the window was disabled before. WM_ENABLE is sent only on a real change.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = win(hwnd);
    if (!w) return FALSE;
    bool wasDisabled = w->style & WS_DISABLED;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        send(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        w->style |= WS_DISABLED;
        // A disabled window gives up focus and capture if it holds them itself; one held by a
        // child stays.
        if (GetFocus() == hwnd) SetFocus(0);
        if (GetCapture() == hwnd) ReleaseCapture();
        send(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = win(hwnd);
    return w && w->iconic;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = win(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
    Window* w = win(hwnd);
    if (!w || !p) return FALSE;
    p->length = sizeof(WINDOWPLACEMENT);
    p->flags = 0;
    p->showCmd = w->iconic ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    p->ptMinPosition = w->iconic ? POINT{w->rect.left, w->rect.top} : POINT{-1, -1};
    p->ptMaxPosition = POINT{-1, -1};
    // For an icon or a maximised window `rect` is not the restored place, so the saved one is
    // given.
    p->rcNormalPosition = (w->iconic || (w->style & WS_MAXIMIZE)) ? w->normal : w->rect;
    return TRUE;
}

int GetSystemMetrics(int index) {
    auto& s = korva::display::screen();
    switch (index) {
        case SM_CXSCREEN: return s.width;
        case SM_CYSCREEN: return s.height;
        case SM_CXICON:
        case SM_CYICON: return 32;
        case SM_CXDOUBLECLK: return 4;
        case SM_CYDOUBLECLK: return 4;
    }
    return 0;
}

LONG GetWindowLong(HWND hwnd, int index) {
    Window* w = win(hwnd);
    if (!w) return 0;
    // A procedure travels as a 32-bit token, which fits a LONG; SetWindowLong turns it back.
    if (index == GWL_WNDPROC) return static_cast<LONG>(tokenFromProc(w->proc));
    if (index == GWL_STYLE) return static_cast<LONG>(w->style);
    if (index >= 0 && static_cast<size_t>(index) + 4 <= w->extra.size()) {
        LONG v;
        std::memcpy(&v, &w->extra[static_cast<size_t>(index)], 4);
        return v;
    }
    return 0;
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    Window* w = win(hwnd);
    if (!w) return 0;
    // Read before the change, as the caller gets the old value, such as the previous procedure
    // when subclassing.
    LONG old = GetWindowLong(hwnd, index);
    if (index == GWL_WNDPROC) {
        // A token that names no procedure leaves the present one in place.
        if (WNDPROC p = procFromToken(static_cast<uint32_t>(value))) w->proc = p;
    } else if (index == GWL_STYLE) {
        // Replaces the bits and nothing more: no message is sent and no repaint asked for.
        w->style = static_cast<DWORD>(value);
    } else if (index >= 0 && static_cast<size_t>(index) + 4 <= w->extra.size()) {
        std::memcpy(&w->extra[static_cast<size_t>(index)], &value, 4);
    }
    return old;
}

WORD GetWindowWord(HWND hwnd, int index) {
    Window* w = win(hwnd);
    if (!w) return 0;
    if (index == GWW_ID) return w->id;
    if (index == GWW_HINSTANCE) return w->instance.value;
    if (index == GWW_HWNDPARENT) return GetParent(hwnd).value;
    if (index >= 0 && static_cast<size_t>(index) + 2 <= w->extra.size()) {
        WORD v;
        std::memcpy(&v, &w->extra[static_cast<size_t>(index)], 2);
        return v;
    }
    return 0;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
    Window* w = win(hwnd);
    if (!w) return 0;
    // The id and the extra bytes can be written; for another index the old value is returned and
    // nothing changes.
    WORD old = GetWindowWord(hwnd, index);
    if (index == GWW_ID)
        w->id = value;
    else if (index >= 0 && static_cast<size_t>(index) + 2 <= w->extra.size())
        std::memcpy(&w->extra[static_cast<size_t>(index)], &value, 2);
    return old;
}

void korva::user::layerReset(int screenWidth, int screenHeight) {
    layerStart();
    // A copy, since destroying changes the list. A popup that already went with its owner is met
    // again here, and DestroyWindow just returns FALSE for it.
    std::vector<HWND> tops = win(desktop())->children;
    for (HWND h : tops) DestroyWindow(h);
    // Cleared after the windows are gone, so that timers and messages left by their last handlers
    // go too.
    clearTimers();
    clearQueue();
    clearInputState();
    korva::display::resetScreen(screenWidth, screenHeight);
    // The desktop window and the registered classes survive a reset. Its rectangle is set before
    // it is marked, because the update region is computed from it.
    Window* d = win(desktop());
    d->rect = RECT{0, 0, static_cast<int16_t>(screenWidth), static_cast<int16_t>(screenHeight)};
    markAllForPaint(desktop());
}
