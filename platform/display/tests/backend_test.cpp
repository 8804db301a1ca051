// The backends' present and wait paths: the SDL window on SDL's dummy video driver (no
// display needed), read back pixel by pixel, and the headless backend's wake.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/screen.h"
#include "platform/display/sdl_testing.h"
#include "platform/kernel/clock.h"

namespace korva::display {
namespace {

void fill(uint32_t colour) {
    Screen& s = screen();
    std::fill(s.pixels.begin(), s.pixels.end(), colour);
}

void put(int x, int y, uint32_t colour) { screen().pixels[static_cast<size_t>(y) * screen().width + x] = colour; }

uint32_t shown(const std::vector<uint32_t>& window, int x, int y) {
    return window[static_cast<size_t>(y) * screen().width + x] & 0xFFFFFF;
}

class SdlWindow : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        resetScreen(1024, 768);
        ASSERT_TRUE(sdlBackend.open());
    }
    void TearDown() override { sdlBackend.close(); }
};

TEST_F(SdlWindow, PresentUploadsOnlyTheDirtyRectangle) {
    fill(0x102030);
    markDirty(RECT{0, 0, 1024, 768});
    sdlBackend.present();
    std::vector<uint32_t> window;
    ASSERT_TRUE(sdlReadWindow(window));
    EXPECT_EQ(shown(window, 0, 0), 0x102030u);
    EXPECT_EQ(shown(window, 1023, 767), 0x102030u);

    // Two pixels change, but only the second lies in the dirty rectangle.
    put(10, 10, 0xFF0000);
    put(500, 400, 0x00FF00);
    markDirty(RECT{490, 390, 510, 410});
    sdlBackend.present();
    ASSERT_TRUE(sdlReadWindow(window));
    EXPECT_EQ(shown(window, 500, 400), 0x00FF00u);
    EXPECT_EQ(shown(window, 10, 10), 0x102030u);
    EXPECT_EQ(shown(window, 489, 400), 0x102030u);

    markDirty(RECT{10, 10, 11, 11});
    sdlBackend.present();
    ASSERT_TRUE(sdlReadWindow(window));
    EXPECT_EQ(shown(window, 10, 10), 0xFF0000u);
    EXPECT_EQ(shown(window, 500, 400), 0x00FF00u);
}

TEST_F(SdlWindow, TheFirstPresentPrintsTheReadyLineOnce) {
    testing::internal::CaptureStdout();
    sdlBackend.present();
    markDirty(RECT{0, 0, 8, 8});
    sdlBackend.present();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "korva: ready\n");
}

TEST_F(SdlWindow, WakeFromAnotherThreadEndsTheWait) {
    sdlBackend.present();
    sdlBackend.wait(clock::nowMs());  // the window's own first events
    uint64_t start = clock::nowMs();
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sdlBackend.wake();
    });
    sdlBackend.wait(start + 20000);
    waker.join();
    // The deadline lies 20 s ahead: only the wake can have ended the wait this early.
    EXPECT_LT(clock::nowMs() - start, 10000u);

    // Many wakes before a wait are one wake: the next wait runs to its deadline.
    for (int i = 0; i < 1000; ++i) sdlBackend.wake();
    sdlBackend.wait(clock::nowMs());
    uint64_t deadline = clock::nowMs() + 30;
    sdlBackend.wait(deadline);
    EXPECT_GE(clock::nowMs(), deadline);
}

TEST(SdlUploadRect, ClipsTheDirtyRectangleToTheScreen) {
    struct Case {
        RECT dirty;
        SDL_Rect upload;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{10, 20, 30, 60}, {10, 20, 20, 40}},
        {{-5, -5, 5, 5}, {0, 0, 5, 5}},
        {{1000, 700, 1100, 800}, {1000, 700, 24, 68}},
        {{2000, 10, 2100, 20}, {0, 0, 0, 0}},
        {{30, 30, 20, 40}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SDL_Rect r = sdlUploadRect(c.dirty, 1024, 768);
        EXPECT_EQ(r.x, c.upload.x);
        EXPECT_EQ(r.y, c.upload.y);
        EXPECT_EQ(r.w, c.upload.w);
        EXPECT_EQ(r.h, c.upload.h);
    }
}

TEST(Headless, WakeEndsTheWaitFromAnotherThread) {
    uint64_t start = clock::nowMs();
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        headlessBackend.wake();
    });
    headlessBackend.wait(UINT64_MAX);
    waker.join();
    EXPECT_GE(clock::nowMs() - start, 40u);

    // A wake that came before the wait is not lost.
    headlessBackend.wake();
    start = clock::nowMs();
    headlessBackend.wait(start + 20000);
    EXPECT_LT(clock::nowMs() - start, 10000u);

    uint64_t deadline = clock::nowMs() + 30;
    headlessBackend.wait(deadline);
    EXPECT_GE(clock::nowMs(), deadline);
}

}  // namespace
}  // namespace korva::display
