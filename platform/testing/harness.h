// The test harness: a program runs on its own thread on the headless screen and the
// virtual clock; the test injects input, moves the clock, waits until the program is
// idle and then reads windows, pixels and beeps. Everything the test reads is read while
// the program's thread waits at its one wait point, so nothing races.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/win16.h"

namespace korva::testing {

class Harness {
public:
    struct Options {
        int screenWidth = 1024;
        int screenHeight = 768;
        uint64_t idleTimeoutMs = 20000;  // real time to wait for the program to settle
        // The virtual clock's time at the start: a program started again later in the same
        // test sees the clock go on, as a device that kept playing does.
        uint64_t clockStartMs = 0;
    };

    // Starts `program` (it returns the exit code, as WinMain does) and waits until idle.
    explicit Harness(std::function<int()> program);
    Harness(std::function<int()> program, Options options);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Waits until the program is idle or has ended; false (and a report) on time-out.
    bool waitIdle();
    // Advances the virtual clock by `ms`, stopping at each timer or alarm on the way so
    // that every tick happens at its time.
    void advance(uint64_t ms);
    // Moves the clock at once, as a program that was busy would see it.
    void jump(uint64_t ms);
    uint64_t now() const;

    // Runs `fn` on the program's thread (where window calls belong) and waits for idle.
    void call(const std::function<void()>& fn);

    // Pointer input at screen points.
    void moveTo(int x, int y);
    void press(int x, int y, int button = 1);
    void release(int x, int y, int button = 1);
    void click(int x, int y, int button = 1);
    void doubleClick(int x, int y);
    // Centre of a window on the screen.
    POINT centreOf(HWND hwnd) const;
    void click(HWND hwnd);

    // Keys: a virtual key pressed and let go; `alt` held with it.
    void key(uint16_t vk, bool alt = false, bool shift = false, bool ctrl = false);
    void keyDown(uint16_t vk, bool alt = false);
    void keyUp(uint16_t vk, bool alt = false);
    // Characters typed (cp1252).
    void type(const std::string& text);

    // Reading (while idle).
    bool running() const;
    int exitCode() const;
    std::string windowText(HWND hwnd) const;
    RECT windowRect(HWND hwnd) const;
    uint32_t pixel(int x, int y) const;  // 0xRRGGBB
    bool screenshot(const std::string& path) const;
    int beeps() const;

private:
    void start(std::function<int()> program);
    Options options_;
    std::thread thread_;
};

// A program body for tests that need only a message loop: runs `setup` on the program's
// thread, then GetMessage / TranslateMessage / DispatchMessage until WM_QUIT.
std::function<int()> messageLoop(std::function<void()> setup = {});

}  // namespace korva::testing
