// The window tree: the desktop, creation and destruction, parents, owners and z-order.
#include <algorithm>
#include <vector>

#include "platform/display/input.h"
#include "platform/display/screen.h"
#include "platform/user/loop.h"
#include "platform/user/rects.h"
#include "platform/user/session_end.h"
#include "platform/user/surface.h"
#include "platform/user/window.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

namespace korva::user {
namespace {

// Null until layerStart has run, which is how layerStart knows whether there is work to do.
HWND desktopHandle;

LRESULT desktopProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// A window owned by a top-most window is top-most too, so that the dialogs and message
// boxes of an always-on-top window show above it.
bool isTopmost(const Window& w) {
    // Follows owners, not parents, so a message box owned by a dialog of a top-most window counts
    // too. The walk ends at a window without an owner.
    for (const Window* x = &w; x; x = win(x->owner))
        if (x->topmost) return true;
    return false;
}

// Sends the messages only; DestroyWindow takes the records out of the table afterwards. A parent
// hears WM_DESTROY before its children and WM_NCDESTROY after them. `first` marks the root of the
// destruction.
void destroyTree(HWND h, bool first = true) {
    Window* w = win(h);
    // A window already on its way out (its own DestroyWindow is running) hears no second
    // WM_DESTROY.
    if (!w || (w->destroying && !first)) return;
    w->destroying = true;
    send(h, WM_DESTROY, 0, 0);
    w = win(h);
    if (!w) return;
    // A copy, because the handlers may add or remove children while the loop runs.
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) destroyTree(k, false);
    send(h, WM_NCDESTROY, 0, 0);
}

}  // namespace

HandleTable<Window>& windows() {
    static HandleTable<Window> table;
    return table;
}

// Handlers run by `send` can remove a window, so look the handle up again after sending instead of
// keeping the pointer.
Window* win(HWND h) { return h ? windows().get(h.value) : nullptr; }
HWND desktop() { return desktopHandle; }
bool isDesktop(HWND h) { return h && h == desktopHandle; }

void insertInZOrder(Window& parent, Window& w, HWND after) {
    auto& kids = parent.children;
    // Taken out first, so the same call serves a new window and one that moves, and no handle is
    // listed twice.
    kids.erase(std::remove(kids.begin(), kids.end(), w.self), kids.end());
    size_t pos = 0;
    if (after == HWND_BOTTOM) {
        pos = kids.size();
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !after) {
        // With top-most A and B above C, a plain window goes in at 2, just over C, and a top-most
        // one at 0.
        pos = 0;
        // Windows that are not top-most stay below every top-most one.
        if (!isTopmost(w))
            while (pos < kids.size() && win(kids[pos]) && isTopmost(*win(kids[pos]))) ++pos;
    } else {
        auto it = std::find(kids.begin(), kids.end(), after);
        // `after` ends up directly above the window: in A, B, C, placing after B gives position 2.
        // If it is not a sibling, the window goes to the front.
        pos = it == kids.end() ? 0 : static_cast<size_t>(it - kids.begin()) + 1;
    }
    kids.insert(kids.begin() + static_cast<long>(pos), w.self);
}

void markAllForPaint(HWND h) {
    Window* w = win(h);
    if (!w) return;
    RECT c = clientRectOnScreen(*w);
    // The update region is in client coordinates, so it starts at (0, 0) and has only the client
    // area's size.
    w->update = gdi::Region::of(sizeRect(width(c), height(c)));
    w->eraseNeeded = true;
    w->ncPaintNeeded = true;
    for (HWND k : w->children) markAllForPaint(k);
}

HWND topLevelOf(HWND h) {
    Window* w = win(h);
    while (w && w->parent && !isDesktop(w->parent)) {
        h = w->parent;
        w = win(h);
    }
    // A handle that is already top-level, is the desktop or has no window comes back unchanged.
    return h;
}

bool isVisibleOnScreen(HWND h) {
    if (isDesktop(h)) return true;
    Window* w = win(h);
    while (w && !isDesktop(w->self)) {
        if (!(w->style & WS_VISIBLE)) return false;
        Window* p = win(w->parent);
        // The contents of an icon do not show, though the icon itself does: only ancestors are
        // tested for being iconic.
        if (p && p->iconic) return false;
        w = p;
    }
    // False when the chain breaks off before it reaches the desktop.
    return w != nullptr;
}

void layerStart() {
    // CreateWindow, GetDesktopWindow and layerReset all call this, so repeated calls must do
    // nothing.
    if (desktopHandle) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = desktopProc;
    wc.lpszClassName = "#32769";
    RegisterClass(&wc);
    Window d;
    d.cls = findClass("#32769");
    d.proc = desktopProc;
    d.style = WS_VISIBLE;
    auto& s = display::screen();
    d.rect = rectOf(0, 0, s.width, s.height);
    uint16_t v = windows().add(std::move(d));
    desktopHandle = HWND(v);
    // The handle is known only once the record is in the table, so `self` is filled in afterwards,
    // as in CreateWindow.
    win(desktopHandle)->self = desktopHandle;
    markAllForPaint(desktopHandle);
    registerControlClasses();
    // The layers below reach windows and the message queue through these.
    gdi::setWindowSurfaces({GetDesktopWindow, windowSurface});
    display::setInputSink(queueInput);
    // The display gone under the program ends its session, as SIGTERM does.
    display::setDisplayLostHandler(endSession);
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
            // Rectangles of top-level windows are relative to the desktop's client origin, so they
            // serve as drawing coordinates as they are.
            RECT t = rectOf(w->rect.left - 19, w->rect.bottom + 2, w->rect.right + 19, w->rect.bottom + 20);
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

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menuOrId, HINSTANCE hInstance, LPVOID param) {
    // Comes before the class lookup, since it registers the built-in control classes.
    layerStart();
    WindowClass* cls = findClass(className);
    if (!cls) return 0;
    bool child = style & WS_CHILD;
    if (child && !win(parent)) return 0;
    Window w;
    w.cls = cls;
    w.proc = cls->wc.lpfnWndProc;
    // The window starts hidden whatever the caller asked for; ShowWindow at the end makes it
    // visible, with WM_SHOWWINDOW and activation. The CREATESTRUCT still carries the full style.
    w.style = style & ~WS_VISIBLE;
    w.instance = hInstance;
    w.text = windowName ? windowName : "";
    w.extra.assign(static_cast<size_t>(std::max(0, cls->wc.cbWndExtra)), 0);
    // CW_USEDEFAULT in `x` decides `y` as well, whatever `y` holds; `width` does the same for
    // `height`.
    if (x == CW_USEDEFAULT) x = 40, y = 40;
    if (width == CW_USEDEFAULT) width = 400, height = 300;
    w.rect = rectOf(x, y, x + width, y + height);
    // `parent` and `menuOrId` change meaning with the style. A child gets a true parent and an id.
    // Other windows sit on the desktop and take the top-level ancestor of `parent` as owner, so
    // passing a button makes its dialog the owner.
    if (child) {
        w.parent = parent;
        w.id = menuOrId.value;
    } else {
        w.parent = desktop();
        w.owner = parent ? topLevelOf(parent) : HWND(0);
    }
    uint16_t v = windows().add(std::move(w));
    if (!v) return 0;
    HWND h(v);
    Window* nw = win(h);
    nw->self = h;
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
    // A refused WM_NCCREATE (0) means WM_CREATE is not sent. By then the window is in the tree, so
    // a refusal of either must go through DestroyWindow.
    if (!send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return 0;
    }
    // A handler may have destroyed the window and still reported success.
    if (!IsWindow(h)) return 0;
    // A visible top-level window is activated as it shows; children and disabled popups
    // (menus) are not.
    if (style & WS_VISIBLE) ShowWindow(h, (child || (style & WS_DISABLED)) ? SW_SHOWNA : SW_SHOW);
    return h;
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w || isDesktop(hwnd)) return FALSE;
    // A second call from inside a handler succeeds without doing anything; the outer call finishes
    // the work.
    if (w->destroying) return TRUE;
    // Owned popups go first, as their owner goes.
    std::vector<HWND> owned;
    // Collected first, because destroying a popup changes the list being walked.
    for (HWND h : win(desktop())->children)
        if (Window* o = win(h); o && o->owner == hwnd) owned.push_back(h);
    for (HWND h : owned) DestroyWindow(h);
    w = win(hwnd);
    if (!w) return FALSE;
    // Visibility and place are noted while the record surely exists; the handlers may remove it.
    bool wasVisible = isVisibleOnScreen(hwnd);
    RECT old = windowRectOnScreen(*w);
    destroyTree(hwnd);
    // Remove the whole subtree from the tables.
    std::vector<HWND> all{hwnd};
    // The list grows as it is walked, adding each window's children in turn, hence an index, which
    // survives the vector's reallocation. It is gathered after the messages, so children created
    // by handlers are included.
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
        // Input state and timers let go of the handle before it leaves the table.
        forgetWindowInput(h);
        killWindowTimers(h);
        windows().remove(h.value);
    }
    if (wasVisible) invalidateScreenRect(old);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return win(hwnd) != nullptr; }
BOOL IsWindowVisible(HWND hwnd) { return win(hwnd) && isVisibleOnScreen(hwnd); }
BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = win(hwnd);
    return w && !(w->style & WS_DISABLED);
}
BOOL IsChild(HWND parent, HWND hwnd) {
    Window* w = win(hwnd);
    // Starts from the parent, so a window is not its own child, and stops below the desktop, so
    // nothing counts as the desktop's child here.
    while (w && w->parent && !isDesktop(w->parent)) {
        if (w->parent == parent) return TRUE;
        w = win(w->parent);
    }
    return FALSE;
}
HWND GetParent(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w) return 0;
    // A top-level window reports its owner, or 0 without one, and not the desktop.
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
    // These two need no siblings, so they are answered before a parent is required; GW_CHILD
    // therefore works for the desktop too.
    if (cmd == GW_CHILD) return w->children.empty() ? HWND(0) : w->children.front();
    if (cmd == GW_OWNER) return w->owner;
    Window* p = win(w->parent);
    if (!p) return 0;
    auto& k = p->children;
    auto it = std::find(k.begin(), k.end(), hwnd);
    if (it == k.end()) return 0;
    switch (cmd) {
        case GW_HWNDFIRST: return k.front();
        case GW_HWNDLAST: return k.back();
        // In the order A, B, C, the next of B is C and the previous is A; past either end the
        // answer is 0.
        case GW_HWNDNEXT: return (it + 1 == k.end()) ? HWND(0) : *(it + 1);
        case GW_HWNDPREV: return (it == k.begin()) ? HWND(0) : *(it - 1);
    }
    return 0;
}

void korva::user::layerReset(int screenWidth, int screenHeight) {
    layerStart();
    // A copy, since DestroyWindow edits the desktop's own list.
    std::vector<HWND> tops = win(desktop())->children;
    for (HWND h : tops) DestroyWindow(h);
    // Cleared only after the windows are gone, because their WM_DESTROY handlers may still set
    // timers or post messages.
    clearTimers();
    clearQueue();
    clearInputState();
    clearSessionEnd();
    korva::display::resetScreen(screenWidth, screenHeight);
    // The desktop window outlives the reset, so it is given the new screen size here.
    Window* d = win(desktop());
    d->rect = rectOf(0, 0, screenWidth, screenHeight);
    markAllForPaint(desktop());
}
