/*
 * Drives a program under test from another thread. The test's thread queues input and clock steps,
 * and most operations end in waitIdle, so the next one starts from a settled program. The end flag
 * and exit code are file-level atomics shared by every Harness, so only one may be alive at a
 * time. The setup in start comes before the thread exists, and the destructor joins the thread
 * before it resets the screen and alarms.
 */
#include "platform/testing/harness.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/display/backend.h"
#include "platform/display/input.h"
#include "platform/display/screen.h"
#include "platform/kernel/clock.h"
#include "platform/user/loop.h"
#include "platform/user/window.h"

namespace korva::testing {
namespace {

std::atomic<bool> programEnded{true};
std::atomic<int> programExit{0};

using Kind = display::InputEvent::Kind;

void push(const display::InputEvent& ev) { display::pushInput(ev); }

display::InputEvent pointer(Kind kind, int x, int y, int button) {
    display::InputEvent ev;
    ev.kind = kind;
    ev.x = x;
    ev.y = y;
    ev.button = button;
    return ev;
}

display::InputEvent keyEvent(Kind kind, uint16_t vk, bool alt) {
    display::InputEvent ev;
    ev.kind = kind;
    ev.vk = vk;
    ev.alt = alt;
    return ev;
}

}  // namespace

Harness::Harness(std::function<int()> program) : Harness(std::move(program), Options{}) {}

Harness::Harness(std::function<int()> program, Options options) : options_(options) { start(std::move(program)); }

void Harness::start(std::function<int()> program) {
    clock::useVirtual(options_.clockStartMs);
    clock::clearAlarms();
    display::setBackend(display::headlessBackend);
    user::setTimerFailure(false);
    user::resetBeeps();
    user::layerReset(options_.screenWidth, options_.screenHeight);
    // Cleared before the thread exists: a program that returns at once sets it to true, and
    // clearing it later would lose that.
    programEnded = false;
    user::loopThreadStarted();
    thread_ = std::thread([program = std::move(program)] {
        int rc = program();
        // Stored before programEnded, so a test that sees the program ended also sees this run's
        // exit code.
        programExit = rc;
        programEnded = true;
        user::loopThreadEnded();
    });
    waitIdle();
}

Harness::~Harness() {
    if (!programEnded) {
        // Ask every loop, nested or not, to end.
        PostQuitMessage(0);
        // One WM_QUIT ends one loop, so another is posted after each wait while the program still
        // runs. The 50 rounds of 200 ms bound this to about ten seconds.
        for (int i = 0; i < 50 && !programEnded; ++i) {
            user::waitUntilIdle(200);
            if (!programEnded) PostQuitMessage(0);
        }
    }
    if (!programEnded) {
        std::fprintf(stderr, "harness: the program did not end; giving up\n");
        // Joining could block forever here, and destroying a joinable std::thread would end the
        // process anyway.
        std::abort();
    }
    thread_.join();
    user::layerReset(options_.screenWidth, options_.screenHeight);
    clock::clearAlarms();
}

bool Harness::waitIdle() {
    if (programEnded) return true;
    bool ok = user::waitUntilIdle(options_.idleTimeoutMs);
    if (!ok) std::fprintf(stderr, "harness: the program did not become idle within %llu ms\n",
                          static_cast<unsigned long long>(options_.idleTimeoutMs));
    return ok;
}

void Harness::advance(uint64_t ms) {
    uint64_t target = clock::nowMs() + ms;
    waitIdle();
    // From 1000, advance(100) with a 30 ms timer due at 1030 stops at 1030, 1060 and 1090; the
    // next deadline, 1120, lies past the target, so the clock then goes to 1100. A deadline
    // exactly on the target still gets its own stop.
    for (int guard = 0; guard < 1000000 && !programEnded; ++guard) {
        uint64_t next = user::nextDeadlineMs();
        uint64_t now = clock::nowMs();
        // A deadline not after the present time would leave the clock where it is, so the stepping
        // ends instead of spinning.
        if (next > target || next <= now) break;
        clock::setVirtual(next);
        user::wakeLoop();
        waitIdle();
    }
    clock::setVirtual(target);
    user::wakeLoop();
    waitIdle();
}

void Harness::jump(uint64_t ms) {
    waitIdle();
    // One step with no stops: a deadline passed on the way is seen only at the final time.
    clock::advanceVirtual(ms);
    user::wakeLoop();
    waitIdle();
}

uint64_t Harness::now() const { return clock::nowMs(); }

void Harness::call(const std::function<void()>& fn) {
    waitIdle();
    // The copy lives in the alarm: a call that opens a modal loop returns only later.
    clock::addAlarm(clock::nowMs(), [fn] { fn(); });
    user::wakeLoop();
    waitIdle();
}

void Harness::moveTo(int x, int y) {
    push(pointer(Kind::mouseMove, x, y, 1));
    waitIdle();
}

void Harness::press(int x, int y, int button) {
    push(pointer(Kind::mouseMove, x, y, button));
    push(pointer(Kind::buttonDown, x, y, button));
    waitIdle();
}

void Harness::release(int x, int y, int button) {
    push(pointer(Kind::mouseMove, x, y, button));
    push(pointer(Kind::buttonUp, x, y, button));
    waitIdle();
}

void Harness::click(int x, int y, int button) {
    press(x, y, button);
    release(x, y, button);
}

// The clock does not move between the two clicks, so no virtual time separates them.
void Harness::doubleClick(int x, int y) {
    click(x, y);
    click(x, y);
}

POINT Harness::centreOf(HWND hwnd) const {
    // A handle with no window gives an empty rectangle, hence the point 0,0.
    RECT r = windowRect(hwnd);
    return POINT{static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)};
}

void Harness::click(HWND hwnd) {
    POINT p = centreOf(hwnd);
    click(p.x, p.y);
}

void Harness::keyDown(uint16_t vk, bool alt) {
    push(keyEvent(Kind::keyDown, vk, alt));
    waitIdle();
}

void Harness::keyUp(uint16_t vk, bool alt) {
    push(keyEvent(Kind::keyUp, vk, alt));
    waitIdle();
}

// Modifiers go down before the key and up after it, in reverse order. Alt gets no key event of its
// own; it is only a flag on each event.
void Harness::key(uint16_t vk, bool alt, bool shift, bool ctrl) {
    if (shift) push(keyEvent(Kind::keyDown, VK_SHIFT, alt));
    if (ctrl) push(keyEvent(Kind::keyDown, VK_CONTROL, alt));
    push(keyEvent(Kind::keyDown, vk, alt));
    push(keyEvent(Kind::keyUp, vk, alt));
    if (ctrl) push(keyEvent(Kind::keyUp, VK_CONTROL, alt));
    if (shift) push(keyEvent(Kind::keyUp, VK_SHIFT, alt));
    waitIdle();
}

void Harness::type(const std::string& text) {
    // Unsigned, so that a character such as 0xE9 arrives as 233 and not as a negative value.
    for (unsigned char c : text) {
        display::InputEvent ev;
        ev.kind = Kind::character;
        ev.ch = c;
        push(ev);
    }
    waitIdle();
}

bool Harness::running() const { return !programEnded; }
// Meaningful once running() is false; until then it holds an earlier run's code, or 0.
int Harness::exitCode() const { return programExit; }

std::string Harness::windowText(HWND hwnd) const {
    user::Window* w = user::win(hwnd);
    return w ? w->text : std::string();
}

RECT Harness::windowRect(HWND hwnd) const {
    user::Window* w = user::win(hwnd);
    return w ? user::windowRectOnScreen(*w) : RECT{0, 0, 0, 0};
}

uint32_t Harness::pixel(int x, int y) const { return display::pixelAt(x, y); }
bool Harness::screenshot(const std::string& path) const { return display::writePng(path); }
int Harness::beeps() const { return user::beepCount(); }

std::function<int()> messageLoop(std::function<void()> setup) {
    return [setup = std::move(setup)] {
        if (setup) setup();
        MSG msg;
        // GetMessage returns 0 on WM_QUIT, whose wParam is the value given to PostQuitMessage and
        // becomes the exit code.
        while (GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return static_cast<int>(msg.wParam);
    };
}

}  // namespace korva::testing
