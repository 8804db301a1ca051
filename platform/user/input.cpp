// Input: the pointer's target by hit testing or capture, the focus, the active window and
// the key state; each input event becomes one window message.
#include <algorithm>
#include <bitset>

#include "platform/display/input.h"
#include "platform/kernel/clock.h"
#include "platform/user/native_windows.h"
#include "platform/user/rects.h"
#include "platform/user/session_end.h"
#include "platform/user/window.h"
#include "platform/win16/user.h"

namespace korva::user {
namespace {

// Turns display events into window messages and keeps the input state they depend on: capture,
// focus, active window, keys held and pointer position. translateInput passes each event on by
// kind; pointer events go to the capturing window or the one found by hit testing, keys to the
// focus window or else the active one. A false result means there is no message to deliver, though
// the state may have changed. Activation and focus changes send messages at once, and handlers may
// change this state or destroy windows, so the code checks its handles again afterwards.
HWND captureWnd;
HWND focusWnd;
HWND activeWnd;
// Indexed by virtual key code, with the mouse buttons under VK_LBUTTON and VK_RBUTTON. It reflects
// the events translated so far, not the hardware at this moment.
std::bitset<256> keysDown;
// In screen coordinates, updated by mouse events. Wheel events are aimed by it, and it is stamped
// on each translated message.
POINT cursor{0, 0};

// The press that a second one may turn into a double click. The default value has no window, so
// nothing matches it.
struct LastClick {
    HWND hwnd;
    UINT message = 0;
    uint64_t time = 0;
    POINT pt{0, 0};
} lastClick;

constexpr uint64_t kDoubleClickMs = 500;

// The deepest visible window under the point, below `parent`, that does not let the
// point through (statics answer HTTRANSPARENT). Returns 0 when the point is on none.
HWND hitChild(HWND parent, POINT p, int& hit) {
    // Takes the first child that answers, topmost first, and looks inside it before asking the
    // child itself. `hit` is set just when a window is returned.
    Window* pw = win(parent);
    if (!pw) return 0;
    for (HWND k : pw->children) {
        Window* kw = win(k);
        if (!kw || !(kw->style & WS_VISIBLE)) continue;
        if (!contains(windowRectOnScreen(*kw), p)) continue;
        // A disabled window takes its children with it: the buttons of a modal dialog's
        // owner must not answer.
        if (kw->style & WS_DISABLED) {
            // A disabled child's pointer input goes to its parent.
            if (kw->style & WS_CHILD) continue;
            // A disabled window that is not a child stops the search, so windows behind it do not
            // get the click. HTERROR tells the caller to drop the event.
            hit = HTERROR;
            return k;
        }
        // An icon shows no children, and children are sought just inside the client area; a point
        // on the frame goes straight to the window's own hit test.
        if (!kw->iconic && contains(clientRectOnScreen(*kw), p)) {
            int childHit = HTNOWHERE;
            if (HWND deeper = hitChild(k, p, childHit)) {
                hit = childHit;
                return deeper;
            }
        }
        // The answer is a signed 16-bit code: HTTRANSPARENT is -1, and without the cast a reply of
        // 0xFFFF would be read as 65535 and not match it.
        int h = static_cast<int>(static_cast<int16_t>(send(k, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y))));
        if (h == HTTRANSPARENT) continue;
        hit = h;
        return k;
    }
    return 0;
}

// The window under the point within one top-level window (itself or a child), 0 when the
// point is outside it.
HWND hitTopLevel(HWND top, POINT p, int& hit) {
    Window* tw = win(top);
    if (!tw || !(tw->style & WS_VISIBLE) || !contains(windowRectOnScreen(*tw), p)) return 0;
    if (tw->style & WS_DISABLED) {
        hit = HTERROR;
        return top;
    }
    if (!tw->iconic && contains(clientRectOnScreen(*tw), p)) {
        int childHit = HTNOWHERE;
        if (HWND deeper = hitChild(top, p, childHit)) {
            hit = childHit;
            return deeper;
        }
    }
    hit = static_cast<int>(static_cast<int16_t>(send(top, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y))));
    // With the search limited to one top-level window, a transparent answer has nothing further to
    // try and yields 0.
    return hit == HTTRANSPARENT ? HWND(0) : top;
}

// mouseMessage updates the button state first, so a press reports its own button as down and a
// release no longer does.
UINT keyFlags() {
    UINT f = 0;
    if (keysDown[VK_LBUTTON]) f |= MK_LBUTTON;
    if (keysDown[VK_RBUTTON]) f |= MK_RBUTTON;
    if (keysDown[VK_SHIFT]) f |= MK_SHIFT;
    if (keysDown[VK_CONTROL]) f |= MK_CONTROL;
    return f;
}


bool mouseMessage(const display::InputEvent& ev, MSG& out) {
    POINT p = pointOf(ev.x, ev.y);
    cursor = p;
    bool left = ev.button != 2;
    if (ev.kind == display::InputEvent::Kind::buttonDown) keysDown[left ? VK_LBUTTON : VK_RBUTTON] = true;
    if (ev.kind == display::InputEvent::Kind::buttonUp) keysDown[left ? VK_LBUTTON : VK_RBUTTON] = false;

    UINT base = ev.kind == display::InputEvent::Kind::mouseMove  ? WM_MOUSEMOVE
                : ev.kind == display::InputEvent::Kind::buttonDown ? (left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN)
                                                                   : (left ? WM_LBUTTONUP : WM_RBUTTONUP);
    HWND target;
    int hit = HTCLIENT;
    // Capture skips hit testing and leaves hit at HTCLIENT, so the window gets client messages
    // even when the pointer is outside it, with coordinates that may be negative.
    if (captureWnd && IsWindow(captureWnd)) {
        target = captureWnd;
    } else {
        target = hitChild(desktop(), p, hit);
        // A native window shows only its own top-level window: what the person pointed
        // at is that window, even where the layer's order has another one above it.
        if (ev.window && IsWindow(HWND(ev.window)) && topLevelOf(target) != HWND(ev.window))
            target = hitTopLevel(HWND(ev.window), p, hit);
        if (!target) return false;
    }
    // The window is disabled, as a modal dialog's owner is: a press beeps, while moves and
    // releases are dropped silently.
    if (hit == HTERROR) {
        if (base == WM_LBUTTONDOWN || base == WM_RBUTTONDOWN) MessageBeep(0);
        return false;
    }
    if (base == WM_LBUTTONDOWN || base == WM_RBUTTONDOWN) {
        HWND top = topLevelOf(target);
        // Done before the press is delivered, so the window is already active when it handles the
        // click.
        if (top != activeWnd && IsWindowEnabled(top)) SetActiveWindow(top);
        if (top && !(captureWnd)) {
            Window* tw = win(top);
            // Skipped when the window is already in front, which spares a needless reordering on
            // every click.
            if (tw && win(desktop())->children.front() != top)
                SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        // Activation ran window procedures, and one of them may have destroyed the target.
        if (!IsWindow(target)) return false;
        // A second press soon after and near the first, in a class that wants double clicks.
        Window* w = win(target);
        // Both presses must use the same button and window, at most 500 ms and 4 pixels apart on
        // each axis. Presses at (100, 100) and (103, 98), 400 ms apart, count as a double click.
        bool dbl = w->cls && (w->cls->wc.style & CS_DBLCLKS) && lastClick.hwnd == target &&
                   lastClick.message == base && clock::nowMs() - lastClick.time <= kDoubleClickMs &&
                   std::abs(lastClick.pt.x - p.x) <= 4 && std::abs(lastClick.pt.y - p.y) <= 4;
        if (dbl) {
            base = base == WM_LBUTTONDOWN ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
            // Forgotten after a double click, so a quick third press counts as a new first one.
            lastClick = LastClick{};
        } else {
            lastClick = LastClick{target, base, clock::nowMs(), p};
        }
    }
    // Client messages carry the key flags and client coordinates; the non-client ones below carry
    // the hit code and screen coordinates.
    if (captureWnd || hit == HTCLIENT) {
        POINT c = p;
        ScreenToClient(target, &c);
        out = makeMessage(target, base, static_cast<WPARAM>(keyFlags()), MAKELPARAM(c.x, c.y));
    } else {
        UINT nc = base == WM_MOUSEMOVE ? WM_NCMOUSEMOVE : base == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN
                  : base == WM_LBUTTONUP ? WM_NCLBUTTONUP : base == WM_LBUTTONDBLCLK ? WM_NCLBUTTONDBLCLK : 0;
        // The right button has no non-client message here, so its press on a frame or caption ends
        // at this point, after the activation above has taken place.
        if (!nc) return false;
        out = makeMessage(target, nc, static_cast<WPARAM>(hit), MAKELPARAM(p.x, p.y));
    }
    return true;
}

// The wheel: WM_MOUSEWHEEL to the window under the pointer (the captured one while a button
// holds the pointer).
bool wheelMessage(const display::InputEvent& ev, MSG& out) {
    // The target is found from the last known pointer position, not from coordinates in the event.
    // Over a disabled window the wheel is dropped without a beep.
    HWND target = captureWnd && IsWindow(captureWnd) ? captureWnd : HWND(0);
    if (!target) {
        int hit = HTCLIENT;
        target = hitChild(desktop(), cursor, hit);
        if (ev.window && IsWindow(HWND(ev.window)) && topLevelOf(target) != HWND(ev.window))
            target = hitTopLevel(HWND(ev.window), cursor, hit);
        if (!target || hit == HTERROR) return false;
    }
    // The distance has to fit a signed 16-bit value: 300 notches of 120 would be 36000 and are
    // held to 32767 instead of wrapping to a negative number.
    int delta = std::clamp(ev.wheel * WHEEL_DELTA, -32768, 32767);
    out = makeMessage(target, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<int16_t>(delta)),
                      MAKELPARAM(cursor.x, cursor.y));
    return true;
}

bool keyMessage(const display::InputEvent& ev, MSG& out) {
    using K = display::InputEvent::Kind;
    if (ev.kind == K::keyDown || ev.kind == K::keyUp) {
        bool down = ev.kind == K::keyDown;
        // Recorded before a target is sought, so GetKeyState stays right even when no window takes
        // the key.
        keysDown[ev.vk & 0xFF] = down;
        // Alt follows the flag that comes with each key event, except on Alt's own event, where
        // the line above has just set it.
        if (ev.vk != VK_MENU) keysDown[VK_MENU] = ev.alt;
    }
    HWND target = focusWnd && IsWindow(focusWnd) ? focusWnd : activeWnd;
    if (!target || !IsWindow(target)) return false;
    // F10 counts as Alt because it works the menu and arrives as a system key.
    bool alt = ev.alt || ev.vk == VK_MENU || ev.vk == VK_F10;
    // The low bits hold a repeat count of 1, and bit 29 marks the Alt state.
    LPARAM lp = 1 | (alt ? (1L << 29) : 0);
    switch (ev.kind) {
        case K::keyDown:
            // Without a focus window, keys reach the active window as system keys.
            out = makeMessage(target, (alt || target != focusWnd) ? WM_SYSKEYDOWN : WM_KEYDOWN, ev.vk, lp);
            if (!alt && target == focusWnd) out.message = WM_KEYDOWN;
            return true;
        case K::keyUp:
            // Bits 30 and 31 say that the key was down before and is now being released.
            out = makeMessage(target, (alt || target != focusWnd) ? WM_SYSKEYUP : WM_KEYUP, ev.vk, lp | (3L << 30));
            if (!alt && target == focusWnd) out.message = WM_KEYUP;
            return true;
        case K::character:
            // Alt+character comes as WM_SYSCHAR from TranslateMessage.
            if (ev.alt) return false;
            out = makeMessage(target, WM_CHAR, ev.ch, 1);
            return true;
        default:
            return false;
    }
}

}  // namespace

bool translateInputAt(const display::InputEvent& ev, MSG& out);

// Input messages carry where the pointer was.
bool translateInput(const display::InputEvent& ev, MSG& out) {
    bool got = translateInputAt(ev, out);
    // Set for every message that results, keys and WM_CLOSE included, not for mouse messages
    // alone.
    if (got) out.pt = cursor;
    return got;
}

bool translateInputAt(const display::InputEvent& ev, MSG& out) {
    using K = display::InputEvent::Kind;
    switch (ev.kind) {
        case K::mouseMove:
        case K::buttonDown:
        case K::buttonUp: return mouseMessage(ev, out);
        case K::keyDown:
        case K::keyUp:
        case K::character: return keyMessage(ev, out);
        case K::wheel: return wheelMessage(ev, out);
        case K::quit:
            // Quitting asks through WM_CLOSE, which the window may decline. Without an active
            // window the first top-level one is asked, as the loop returns on its first pass; with
            // no windows at all the quit is posted directly.
            if (activeWnd && IsWindow(activeWnd)) {
                out = makeMessage(activeWnd, WM_CLOSE, 0, 0);
                return true;
            }
            for (HWND t : win(desktop())->children) {
                out = makeMessage(t, WM_CLOSE, 0, 0);
                return true;
            }
            PostQuitMessage(0);
            return false;
        case K::activate:
            desktopActivated(HWND(static_cast<uint16_t>(ev.window)));
            return false;
        case K::close: return desktopClosed(HWND(static_cast<uint16_t>(ev.window)), out);
        case K::minimize: return desktopMinimized(HWND(static_cast<uint16_t>(ev.window)), out);
        case K::moved:
            desktopMoved(HWND(static_cast<uint16_t>(ev.window)), ev.x, ev.y);
            return false;
        case K::endSession:
            endSession();
            return false;
    }
    return false;
}

// Clears each reference to a window without sending it anything, so that no later input is aimed
// at it.
void forgetWindowInput(HWND h) {
    if (captureWnd == h) captureWnd = 0;
    if (focusWnd == h) focusWnd = 0;
    if (activeWnd == h) activeWnd = 0;
    if (lastClick.hwnd == h) lastClick = LastClick{};
}

}  // namespace korva::user

using namespace korva::user;

// Runs the same hit test as the mouse, so it sends WM_NCHITTEST to windows and looks past those
// that answer HTTRANSPARENT.
HWND WindowFromPoint(POINT point) {
    int hit = HTCLIENT;
    return hitChild(desktop(), point, hit);
}

// Looks at direct children alone and sends no hit test, so disabled and transparent children are
// found too. `point` is in the parent's client coordinates; the result is the parent when no child
// is there, and 0 outside its client area.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
    Window* pw = win(parent);
    if (!pw) return 0;
    POINT s = point;
    ClientToScreen(parent, &s);
    for (HWND k : pw->children) {
        Window* kw = win(k);
        if (kw && (kw->style & WS_VISIBLE) && contains(windowRectOnScreen(*kw), s)) return k;
    }
    RECT c;
    GetClientRect(parent, &c);
    return PtInRect(&c, point) ? parent : HWND(0);
}

HWND SetActiveWindow(HWND hwnd) {
    HWND old = activeWnd;
    if (hwnd && !IsWindow(hwnd)) return old;
    // A child stands for its top-level window; 0 is kept and leaves no window active.
    hwnd = hwnd ? topLevelOf(hwnd) : hwnd;
    if (hwnd == old) return old;
    // Stored before the messages go out, so handlers already see the new active window and a
    // nested call for the same one returns at once.
    activeWnd = hwnd;
    if (old && IsWindow(old)) {
        send(old, WM_NCACTIVATE, FALSE, 0);
        send(old, WM_ACTIVATE, 0, MAKELPARAM(hwnd.value, 0));
    }
    // Checked again because the old window's handlers may have destroyed this one.
    if (hwnd && IsWindow(hwnd)) {
        send(hwnd, WM_NCACTIVATE, TRUE, 0);
        send(hwnd, WM_ACTIVATE, 1, MAKELPARAM(old.value, IsIconic(hwnd) ? 1 : 0));
    }
    return old;
}

HWND GetActiveWindow() { return activeWnd; }

HWND SetFocus(HWND hwnd) {
    HWND previous = focusWnd;
    if (hwnd && !IsWindow(hwnd)) return previous;
    if (hwnd == previous) return previous;
    if (hwnd) {
        HWND top = topLevelOf(hwnd);
        // Must come before the focus is set: handling WM_ACTIVATE may itself move the focus, which
        // is why it is read afresh below.
        if (top != activeWnd) SetActiveWindow(top);
    }
    // The activation may have moved the focus already (to the newly active window).
    HWND old = focusWnd;
    if (hwnd == old) return previous;
    focusWnd = hwnd;
    if (old && IsWindow(old)) send(old, WM_KILLFOCUS, hwnd.value, 0);
    // The old window's WM_KILLFOCUS handler may have put the focus elsewhere; then this window
    // must not be told that it has it.
    if (hwnd && IsWindow(hwnd) && focusWnd == hwnd) send(hwnd, WM_SETFOCUS, old.value, 0);
    return previous;
}

HWND GetFocus() { return focusWnd; }

HWND SetCapture(HWND hwnd) {
    HWND old = captureWnd;
    // A handle that is not a window releases the capture instead of storing it.
    captureWnd = IsWindow(hwnd) ? hwnd : HWND(0);
    return old;
}

void ReleaseCapture() { captureWnd = 0; }
HWND GetCapture() { return captureWnd; }

BOOL GetCursorPos(LPPOINT point) {
    if (point) *point = cursor;
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursorHandle) { return cursorHandle; }

// A held key gives 0x8000 as a negative number, so a test for a value below 0 works. The low bit,
// which tells toggled keys, stays 0.
int GetKeyState(int vk) { return keysDown[static_cast<size_t>(vk & 0xFF)] ? static_cast<int16_t>(0x8000) : 0; }

// Drops the state without sending focus or activation messages; the pointer position is kept.
void korva::user::clearInputState() {
    captureWnd = 0;
    focusWnd = 0;
    activeWnd = 0;
    keysDown.reset();
    lastClick = LastClick{};
}
