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
#include "platform/display/top_levels.h"
#include "platform/kernel/clock.h"

namespace korva::display {
namespace {

void fill(uint32_t colour) {
    Screen& s = screen();
    std::fill(s.pixels.begin(), s.pixels.end(), colour);
}

void put(int x, int y, uint32_t colour) { screen().pixels[static_cast<size_t>(y) * screen().width + x] = colour; }

// One top-level window of the layer as the backend gets it.
TopLevel topLevel(uint16_t id, RECT rect, TopLevel::Kind kind = TopLevel::Kind::main) {
    TopLevel t;
    t.id = id;
    t.kind = kind;
    t.rect = rect;
    t.title = "Window";
    return t;
}

struct Shown {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

Shown shownIn(uint16_t id) {
    Shown s;
    EXPECT_TRUE(sdlReadWindow(id, s.pixels, s.width, s.height)) << "no native window for " << id;
    if (s.pixels.empty()) s.pixels.assign(1, 0), s.width = 1;
    return s;
}

class SdlWindow : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(sdlBackend.open());
    }
    void TearDown() override {
        setTopLevels(TopLevels{});
        sdlBackend.close();
    }
};

TEST_F(SdlWindow, TheScreenIsTheDisplaysAndEachWindowShowsItsOwnPartOfIt) {
    // SDL's dummy display is 1024 x 768.
    EXPECT_EQ(screen().width, 1024);
    EXPECT_EQ(screen().height, 768);
    fill(0x102030);
    put(100, 50, 0xFF0000);
    put(699, 449, 0x00FF00);
    markDirty(RECT{0, 0, 1024, 768});
    setTopLevels(TopLevels{{topLevel(7, RECT{600, 400, 700, 450}), topLevel(3, RECT{100, 50, 300, 150})}});
    sdlBackend.present();

    Shown a = shownIn(3), b = shownIn(7);
    EXPECT_EQ(a.width, 200);
    EXPECT_EQ(a.height, 100);
    EXPECT_EQ(a.at(0, 0), 0xFF0000u);
    EXPECT_EQ(a.at(199, 99), 0x102030u);
    EXPECT_EQ(b.width, 100);
    EXPECT_EQ(b.at(99, 49), 0x00FF00u);

    // Both windows change on the screen, but only the second lies in the dirty rectangle.
    put(101, 51, 0x0000FF);
    put(650, 420, 0xFFFF00);
    markDirty(RECT{640, 410, 660, 430});
    sdlBackend.present();
    EXPECT_EQ(shownIn(3).at(1, 1), 0x102030u);
    EXPECT_EQ(shownIn(7).at(50, 20), 0xFFFF00u);

    // A window that moves shows its new part of the screen; a window gone from the list
    // has no native window any more.
    setTopLevels(TopLevels{{topLevel(3, RECT{101, 51, 301, 151})}});
    sdlBackend.present();
    EXPECT_EQ(shownIn(3).at(0, 0), 0x0000FFu);
    std::vector<uint32_t> none;
    int w = 0, h = 0;
    EXPECT_FALSE(sdlReadWindow(7, none, w, h));
}

TEST_F(SdlWindow, TheFirstPresentWithAWindowPrintsTheReadyLineOnce) {
    testing::internal::CaptureStdout();
    sdlBackend.present();  // nothing shown yet
    setTopLevels(TopLevels{{topLevel(3, RECT{10, 10, 60, 40})}});
    sdlBackend.present();
    markDirty(RECT{0, 0, 80, 80});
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
