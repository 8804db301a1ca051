// The message queue: posted messages, input, synthesized paints and timers, and the one
// wait point where the loop sleeps until there is work.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/display/backend.h"
#include "platform/display/input.h"
#include "platform/kernel/clock.h"
#include "platform/user/fd_watch.h"
#include "platform/user/loop.h"
#include "platform/user/native_windows.h"
#include "platform/user/window.h"
#include "platform/win16/user.h"

namespace korva::user {

// Turns one input event into a window message; false when it gives none. (input.cpp)
bool translateInput(const display::InputEvent& ev, MSG& out);

namespace {

// State shared between the loop's thread and those that post, feed input or wait for idleness,
// guarded by lock. wakeSeq counts the wakes and waitingSeq holds the count the loop fell asleep
// at; while the two are equal, nothing has come in since.
struct Loop {
    std::mutex lock;
    std::condition_variable wakeCv;  // the loop thread waits here in virtual time
    std::condition_variable idleCv;  // the test thread waits here for idleness
    std::deque<MSG> posted;
    std::deque<display::InputEvent> input;
    bool quitPosted = false;
    int quitCode = 0;
    uint64_t wakeSeq = 0;
    bool waiting = false;
    uint64_t waitingSeq = 0;
    bool threadAlive = false;
};

Loop& loop() {
    static Loop l;
    return l;
}

std::vector<Timer> timers;
bool timerFailure = false;
int beeps = 0;
void (*beepSound)(unsigned) = nullptr;
MSG currentMsg{};

// A window filter also admits the window's descendants, and a range of 0 to 0 admits every
// message.
bool matches(const MSG& m, HWND filter, UINT first, UINT last) {
    if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}


// Returns UINT64_MAX when no timer fits, so it drops out of the callers' std::min.
uint64_t nextTimerDue(HWND filter) {
    uint64_t best = UINT64_MAX;
    for (const Timer& t : timers)
        if (!filter || t.hwnd == filter || IsChild(filter, t.hwnd)) best = std::min(best, t.due);
    return best;
}

// One step of finding work. Returns 1 with a message, 0 when there is none, -1 for quit.
int findMessage(MSG& out, HWND filter, UINT first, UINT last, bool remove) {
    // Alarms and descriptor watches run first, so that a message they post is found in this same
    // pass. After them come posted messages, the quit, input, paints and last timers.
    clock::runDueAlarms();
    runReadyFdWatches();
    Loop& l = loop();
    {
        std::unique_lock<std::mutex> g(l.lock);
        for (auto it = l.posted.begin(); it != l.posted.end(); ++it) {
            if (!matches(*it, filter, first, last)) continue;
            out = *it;
            if (remove) l.posted.erase(it);
            return 1;
        }
        // The quit is reported once no posted message fits, and neither the window filter nor the
        // range applies to it. A peek leaves it pending.
        if (l.quitPosted) {
            out = makeMessage(0, WM_QUIT, static_cast<WPARAM>(l.quitCode), 0);
            if (remove) l.quitPosted = false;
            return -1;
        }
    }
    // Input becomes a message once, outside the lock (hit testing sends messages). A
    // message that is only peeked at, or that a filtered loop does not want, waits at the
    // front of the posted messages, so it keeps its place for the next GetMessage.
    size_t kept = 0;  // messages put back so far, in their order
    for (;;) {
        display::InputEvent ev;
        {
            std::unique_lock<std::mutex> g(l.lock);
            if (l.input.empty()) break;
            ev = l.input.front();
            l.input.pop_front();
        }
        MSG m;
        if (!translateInput(ev, m)) continue;
        bool wanted = matches(m, filter, first, last);
        if (wanted && remove) {
            out = m;
            return 1;
        }
        {
            std::unique_lock<std::mutex> g(l.lock);
            // The count keeps several put-back messages in order: the first goes to place 0, the
            // second to place 1, both ahead of older posts. The std::min covers a queue that
            // became shorter while translateInput ran.
            l.posted.insert(l.posted.begin() + static_cast<long>(std::min(kept, l.posted.size())), m);
            ++kept;
        }
        // On a peek the message is now stored as a posted one and also copied out, so the next
        // call finds it there.
        if (wanted) {
            out = m;
            return 1;
        }
    }
    HWND p;
    if (findWindowToPaint(filter, p)) {
        Window* w = win(p);
        // An icon is drawn here without a WM_PAINT to the program. paintIconic clears its marks,
        // so the repeated search moves on to other work.
        if (w->iconic) {
            paintIconic(*w);
            return findMessage(out, filter, first, last, remove);
        }
        // Frames are painted by a direct send, whatever message range the caller asked for. The
        // mark is cleared first, or the repeated search would come back to this window.
        if (w->ncPaintNeeded) {
            w->ncPaintNeeded = false;
            send(p, WM_NCPAINT, 0, 0);
            return findMessage(out, filter, first, last, remove);
        }
        // WM_PAINT is never taken out of a queue: it is made anew for as long as the update region
        // is not empty, until BeginPaint or ValidateRect clears it.
        if (!first || (WM_PAINT >= first && WM_PAINT <= last)) {
            out = makeMessage(p, WM_PAINT, 0, 0);
            return 1;
        }
    }
    uint64_t now = clock::nowMs();
    Timer* due = nullptr;
    // Of the timers that are due, the one that has waited longest goes first.
    for (Timer& t : timers)
        if ((!filter || t.hwnd == filter || IsChild(filter, t.hwnd)) && t.due <= now && (!due || t.due < due->due))
            due = &t;
    if (due && (!first || (WM_TIMER >= first && WM_TIMER <= last))) {
        out = makeMessage(due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc));
        // The next tick counts from now: a busy program gets one WM_TIMER, not a pile.
        if (remove) due->due = now + due->interval;
        return 1;
    }
    return 0;
}

// Whether a posted message (or the quit) is there for this loop; messages for other
// windows wait for another loop and do not wake this one.
bool postedFor(const Loop& l, HWND filter, UINT first, UINT last) {
    // A quit, raw input or a ready watch counts for every loop, whatever its filter: the window an
    // input event belongs to is not known until it is translated.
    if (l.quitPosted || !l.input.empty() || fdWatchesPending()) return true;
    for (const MSG& m : l.posted)
        if (matches(m, filter, first, last)) return true;
    return false;
}

void waitForWork(HWND filter, UINT first, UINT last) {
    runIdleObservers();
    Loop& l = loop();
    uint64_t deadline = std::min(nextTimerDue(filter), clock::nextAlarmMs());
    if (clock::isVirtual()) {
        std::unique_lock<std::mutex> g(l.lock);
        if (postedFor(l, filter, first, last)) return;
        // Something is already due, so the loop goes back to findMessage instead of sleeping.
        if (deadline <= clock::nowMs()) return;
        // The count is read under the same lock as the check for messages. A post that comes later
        // raises it, so that wake cannot be lost between the check and the sleep.
        uint64_t seq = l.wakeSeq;
        l.waiting = true;
        l.waitingSeq = seq;
        l.idleCv.notify_all();
        // This sleep has no timeout, as real time means nothing to a virtual clock: only wakeLoop
        // ends it, also for a timer or alarm that falls due.
        l.wakeCv.wait(g, [&] { return l.wakeSeq != seq; });
        l.waiting = false;
        return;
    }
    publishTopLevels();
    display::backend().present();
    {
        // Checked after present, so that a message that came in meanwhile is handled before the
        // loop sleeps.
        std::unique_lock<std::mutex> g(l.lock);
        if (postedFor(l, filter, first, last)) return;
    }
    display::backend().wait(deadline);
}

}  // namespace

// The time is the low 32 bits of the millisecond clock and wraps after about 49.7 days.
MSG makeMessage(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    MSG msg{};
    msg.hwnd = h;
    msg.message = m;
    msg.wParam = wp;
    msg.lParam = lp;
    msg.time = static_cast<DWORD>(clock::nowMs());
    return msg;
}

// Calls the window procedure directly on the caller's thread, past the queue. An unknown window or
// one without a procedure gives 0.
LRESULT send(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = win(h);
    if (!w || !w->proc) return 0;
    return w->proc(h, msg, wp, lp);
}

void killWindowTimers(HWND h) {
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == h; }),
                 timers.end());
}

void wakeLoop() {
    Loop& l = loop();
    {
        std::lock_guard<std::mutex> g(l.lock);
        // Raising the count under the lock is what ends the virtual wait; the notification alone
        // would fail its test and the loop would sleep on.
        ++l.wakeSeq;
    }
    l.wakeCv.notify_all();
    if (!clock::isVirtual()) display::backend().wake();
}

// Returns true when the loop sleeps with no wake since, or when its thread has ended, and false
// when the timeout runs out. The timeout is in real time even if the clock is virtual.
bool waitUntilIdle(uint64_t realTimeoutMs) {
    Loop& l = loop();
    std::unique_lock<std::mutex> g(l.lock);
    return l.idleCv.wait_for(g, std::chrono::milliseconds(realTimeoutMs), [&] {
        return !l.threadAlive || (l.waiting && l.waitingSeq == l.wakeSeq);
    });
}

uint64_t nextDeadlineMs() { return std::min(nextTimerDue(0), clock::nextAlarmMs()); }

// Drops messages, input and a quit left from an earlier loop, so that a new one does not end at
// once.
void loopThreadStarted() {
    Loop& l = loop();
    std::lock_guard<std::mutex> g(l.lock);
    l.threadAlive = true;
    l.posted.clear();
    l.input.clear();
    l.quitPosted = false;
    l.waiting = false;
}

void loopThreadEnded() {
    Loop& l = loop();
    {
        std::lock_guard<std::mutex> g(l.lock);
        l.threadAlive = false;
    }
    // A thread waiting in waitUntilIdle would otherwise sleep until its timeout, since a finished
    // loop no longer reports itself idle.
    l.idleCv.notify_all();
}

void setTimerFailure(bool fail) { timerFailure = fail; }
int beepCount() { return beeps; }
void resetBeeps() { beeps = 0; }
void setBeepSound(void (*play)(unsigned)) { beepSound = play; }

}  // namespace korva::user

void korva::user::queueInput(const display::InputEvent& ev) {
    auto& l = korva::user::loop();
    {
        std::lock_guard<std::mutex> g(l.lock);
        l.input.push_back(ev);
    }
    korva::user::wakeLoop();
}

using namespace korva::user;

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& l = loop();
    {
        std::lock_guard<std::mutex> g(l.lock);
        l.posted.push_back(makeMessage(hwnd, msg, wParam, lParam));
    }
    wakeLoop();
    return TRUE;
}

// Puts a message ahead of all posted ones, so that the character made by TranslateMessage comes
// before keys already waiting. It does not wake the loop.
void postMessageFront(const MSG& m) {
    auto& l = loop();
    std::lock_guard<std::mutex> g(l.lock);
    l.posted.push_front(m);
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return send(hwnd, msg, wParam, lParam); }

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    layerStart();
    for (;;) {
        int r = findMessage(*msg, hwnd, first, last, true);
        if (r != 0) {
            // Only GetMessage records the message, so GetMessageTime speaks of the last one
            // fetched here and not of one peeked at.
            currentMsg = *msg;
            return r > 0 ? TRUE : FALSE;
        }
        waitForWork(hwnd, first, last);
    }
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    layerStart();
    int r = findMessage(*msg, hwnd, first, last, remove & PM_REMOVE);
    // A quit counts as a message too: the result is TRUE and msg holds WM_QUIT. Unlike GetMessage,
    // this never waits.
    return r != 0;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        int ch = 0;
        bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
        switch (msg->wParam) {
            case VK_RETURN: ch = ctrl ? '\n' : '\r'; break;
            case VK_BACK: ch = ctrl ? 127 : 8; break;
            case VK_TAB: ch = ctrl ? 0 : '\t'; break;
            case VK_ESCAPE: ch = 27; break;
            default:
                // Ctrl with a letter gives its control character: for Ctrl+C, 67 - 65 + 1 = 3.
                // With Alt held as well it gives none.
                if (ctrl && !(GetKeyState(VK_MENU) & 0x8000) && msg->wParam >= 'A' && msg->wParam <= 'Z')
                    ch = msg->wParam - 'A' + 1;
        }
        if (!ch) return FALSE;
        postMessageFront(makeMessage(msg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), msg->lParam));
        return TRUE;
    }
    if (msg->message == WM_SYSKEYDOWN) {
        int ch = 0;
        // Key codes for letters are capitals, so Alt+F is sent as a lower-case 'f'.
        if (msg->wParam >= 'A' && msg->wParam <= 'Z') ch = msg->wParam - 'A' + 'a';
        if (msg->wParam >= '0' && msg->wParam <= '9') ch = msg->wParam;
        if (msg->wParam == VK_SPACE) ch = ' ';
        if (!ch) return FALSE;
        postMessageFront(makeMessage(msg->hwnd, WM_SYSCHAR, static_cast<WPARAM>(ch), msg->lParam));
        return TRUE;
    }
    return FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    // A timer with a procedure calls it directly and skips the window procedure, which also serves
    // timers that have no window.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(korva::clock::nowMs()));
        return 0;
    }
    if (!msg->hwnd) return 0;
    LRESULT r = send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    // A window that does not validate its paint would be asked again and again.
    if (msg->message == WM_PAINT)
        if (Window* w = win(msg->hwnd); w && !w->update.empty()) ValidateRect(msg->hwnd, nullptr);
    return r;
}

void PostQuitMessage(int exitCode) {
    auto& l = loop();
    {
        std::lock_guard<std::mutex> g(l.lock);
        // The quit is a flag and not a queued message, so posted messages that fit the caller's
        // filter still come out before it.
        l.quitPosted = true;
        l.quitCode = exitCode;
    }
    wakeLoop();
}

DWORD GetTickCount() { return static_cast<DWORD>(korva::clock::nowMs()); }
DWORD GetCurrentTime() { return GetTickCount(); }
DWORD GetMessageTime() { return currentMsg.time; }

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
    if (timerFailure) return 0;
    if (hwnd && !IsWindow(hwnd)) return 0;
    if (!hwnd) {
        // A timer without a window gets an id of its own.
        UINT next = 0x100;
        for (const Timer& t : timers)
            if (!t.hwnd) next = std::max<UINT>(next, static_cast<UINT>(t.id + 1));
        // The id passed in is replaced by one above the highest in use: with windowless timers
        // 0x100 and 0x101 running, the new one gets 0x102.
        id = next;
    }
    // An interval of 0 becomes 1 ms; otherwise the timer would be due again in the very
    // millisecond it fired.
    uint64_t due = korva::clock::nowMs() + std::max<UINT>(elapse, 1);
    // Setting the same window and id again restarts that timer with the new interval and
    // procedure, and adds no second one.
    for (Timer& t : timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = std::max<UINT>(elapse, 1);
            t.proc = proc;
            t.due = due;
            wakeLoop();
            return id;
        }
    timers.push_back(Timer{hwnd, id, std::max<UINT>(elapse, 1), proc, due});
    // A sleeping loop worked out its deadline before this timer existed, so it must wake and count
    // again.
    wakeLoop();
    return id;
}

// WM_TIMER is made only when a loop asks for it, so removing the entry leaves no tick behind in
// the queue.
BOOL KillTimer(HWND hwnd, UINT id) {
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers.end()) return FALSE;
    timers.erase(it);
    return TRUE;
}

void MessageBeep(UINT type) {
    // Beeps are counted under a virtual clock too, where no sound is played.
    ++beeps;
    if (!korva::clock::isVirtual() && beepSound) beepSound(type);
}

void korva::user::clearQueue() {
    auto& l = loop();
    std::lock_guard<std::mutex> g(l.lock);
    l.posted.clear();
    l.input.clear();
    l.quitPosted = false;
}

void korva::user::clearTimers() { timers.clear(); }
