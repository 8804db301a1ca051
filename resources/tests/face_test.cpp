// The whole face of the main window as the player draws it from these resources, on the
// headless screen with the simulated drive. Each state is checked at the pixels the
// pictures decide and written as a screenshot into the working directory
// (main-window.png, main-window-lamps.png), from where docs/ takes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/state.h"
#include "platform/display/screen.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/sim_drive.h"
#include "platform/testing/harness.h"
#include "platform/testing/temp_dir.h"
#include "skin/buttons.h"
#include "skin/led.h"

using korva::testing::Harness;

namespace {

int runPlayer() {
    static char commandLine[] = "";
    return WinMain(HINSTANCE(1), HINSTANCE(), commandLine, SW_SHOWNORMAL);
}

// Twelve tracks, lengths in seconds.
std::vector<uint32_t> discFrames() {
    std::vector<uint32_t> frames;
    for (uint32_t secs : {184u, 215u, 247u, 198u, 305u, 221u, 263u, 189u, 334u, 240u, 276u, 212u})
        frames.push_back(secs * 75);
    return frames;
}

struct Face {
    korva::testing::TempDir programDir;
    Harness harness;
    HWND window{};
    RECT rect{};

    Face() : harness((prepareDrive(programDir), runPlayer)) {
        window = state.hMainWnd;
        rect = harness.windowRect(window);
    }
    ~Face() {
        harness.call([this] { SendMessage(window, WM_CLOSE, 0, 0); });
        korva::kernel::testing::setModulePath("");
    }
    // The modes as at program start (the lamps test sets them on the one state record),
    // a program directory of its own, so that no settings file written by another test
    // (the player keeps it beside the program, and tests run side by side) is read, and a
    // disc in the simulated drive.
    static void prepareDrive(const korva::testing::TempDir& dir) {
        state.continuousPlay = state.randomPlay = state.scanMode = state.programMode = 0;
        state.abMarkA = state.abMarkB = state.abRepeat = 0;
        state.lrLock = 1;
        korva::kernel::testing::setModulePath(dir.file("korva"));
        korva::mm::sim::reset();
        korva::mm::selectDrive("sim");
        korva::mm::sim::insertDisc(discFrames());
    }

    RECT controlRect(int id) {
        RECT r{};
        harness.call([&] { GetWindowRect(GetDlgItem(window, id), &r); });
        return r;
    }
    // How many pixels of a control's rectangle have the colour 0xRRGGBB.
    int count(int id, uint32_t colour) {
        RECT r = controlRect(id);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += harness.pixel(x, y) == colour;
        return n;
    }
    void shoot(const char* file) { EXPECT_TRUE(korva::display::writePng(file, &rect)); }
};

constexpr uint32_t green = 0x00FF00, lightGrey = 0xC0C0C0, darkGrey = 0x808080, red = 0xFF0000;

TEST(Face, AtStartUpShowsBlankTrackButtonsAndDarkLamps) {
    Face face;
    face.harness.advance(1500);  // the first polls
    // The disc has 12 tracks: the buttons of 13 to 20 are blank in a dotted frame.
    for (int id = 114; id <= 121; ++id) {
        EXPECT_EQ(face.count(id, green), 0) << id;
        EXPECT_GT(face.count(id, darkGrey), 10) << id;
    }
    for (int lamp : {134, 135, 136, 165, 162, 163, 164}) {
        EXPECT_EQ(face.count(lamp, green), 0) << lamp;
        EXPECT_GT(face.count(lamp, darkGrey), 10) << lamp;
    }
    face.shoot("main-window.png");
}

TEST(Face, WithEveryLampOnAndTracksInEachState) {
    Face face;
    face.harness.advance(1500);
    // The picture the player shows two tracks into a disc with every mode on, set directly
    // so that each picture appears whatever the player would do next.
    face.harness.call([] {
        for (int n = 1; n <= 12; ++n) state.buttonState[n] = n < 3 ? trackPlayed : n == 3 ? trackCurrent : trackReady;
        state.continuousPlay = state.randomPlay = state.scanMode = state.programMode = 1;
        state.abMarkA = state.abMarkB = state.abRepeat = 1;
        state.lrLock = 1;
        for (int id = 102; id <= 113; ++id) redrawButton(id);
        for (int id : {134, 135, 136, 165, 162, 163, 164, 152}) redrawButton(id);
        state.showElapsed = 1;
        DrawLedTime("02:17");
    });
    for (int lamp : {134, 135, 136, 165, 162, 163, 164}) EXPECT_GT(face.count(lamp, green), 8) << lamp;
    EXPECT_GT(face.count(152, red), 4);
    EXPECT_GT(face.count(102, lightGrey), 4);  // played: grey figures
    EXPECT_GT(face.count(104, green), 4);      // current and ready: green figures
    EXPECT_GT(face.count(113, green), 4);
    EXPECT_GT(face.count(133, green), 40);     // the clock's figures
    face.shoot("main-window-lamps.png");
}

}  // namespace
