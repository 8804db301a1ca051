// The user's guide and the ways to open it, and Alt+m: the accelerators and the same keys
// as system commands, on the headless screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/state.h"
#include "platform/display/screen.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/sim_drive.h"
#include "platform/testing/harness.h"
#include "platform/testing/temp_dir.h"
#include "platform/user/help/help_file.h"
#include "platform/user/help/help_state.h"

using korva::testing::Harness;

namespace {

// Without KORVA_SOURCE_DIR the guide is looked for below the working directory.
std::string guidePath() {
    const char* source = std::getenv("KORVA_SOURCE_DIR");
    return std::string(source ? source : ".") + "/resources/korva.hlp";
}

// A guide that cannot be opened gives an empty string, not an error, so a test that needs the text
// has to check for that.
std::string readGuide() {
    std::ifstream in(guidePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int runPlayer() {
    static char commandLine[] = "";
    return WinMain(HINSTANCE(1), HINSTANCE(), commandLine, SW_SHOWNORMAL);
}

// Runs the whole player on the headless screen with a directory of its own. The order of the
// members matters: programDir is built before harness and destroyed after it, so the directory is
// there for as long as the player may use its files.
struct Player {
    korva::testing::TempDir programDir;
    Harness harness;

    // The comma expression finishes prepare before the harness receives runPlayer, so the module
    // path, the guide and the drive are in place when WinMain starts.
    Player() : harness((prepare(programDir), runPlayer)) {}
    ~Player() {
        // Closing saves the settings into the temporary directory and destroys the window, which
        // posts the quit message that ends WinMain's loop. This happens in the destructor's body,
        // while both members still exist.
        harness.call([] { SendMessage(state.hMainWnd, WM_CLOSE, 0, 0); });
        korva::kernel::testing::setModulePath("");
    }
    static void prepare(const korva::testing::TempDir& dir) {
        // The player cuts this path after its last slash to find its directory; the final name
        // only has to be there to be cut off.
        korva::kernel::testing::setModulePath(dir.file("korva"));
        dir.write("korva.hlp", readGuide());
        korva::mm::sim::reset();
        korva::mm::selectDrive("sim");
    }
    void closeHelp() {
        harness.call([] { WinHelp(state.hMainWnd, "korva.hlp", HELP_QUIT, 0); });
    }
    // Alt with a character, as the message loop hands it to the accelerators.
    bool accelerate(char c) {
        bool taken = false;
        harness.call([&] {
            MSG msg{};
            msg.hwnd = state.hMainWnd;
            msg.message = WM_SYSCHAR;
            msg.wParam = static_cast<WPARAM>(c);
            // Bit 29 of lParam says that Alt is held down, as it is in a real WM_SYSCHAR.
            msg.lParam = 1L << 29;
            // A nonzero result means the accelerator table had an entry for the key and its
            // command was sent.
            taken = TranslateAccelerator(state.hMainWnd, state.hAccel, &msg) != 0;
        });
        return taken;
    }
    bool iconic() {
        bool result = false;
        harness.call([&] { result = IsIconic(state.hMainWnd); });
        return result;
    }
};

TEST(Guide, EveryLinkLeadsToATopicAndEveryPartOfThePlayerHasOne) {
    std::string text = readGuide();
    ASSERT_FALSE(text.empty()) << guidePath();
    korva::help::HelpFile guide = korva::help::parse(text);
    EXPECT_EQ(guide.title, "KORVA Help");
    const korva::help::Topic* index = korva::help::indexTopic(guide);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->name, "index");
    for (const auto& topic : guide.topics)
        for (const auto& paragraph : topic.paragraphs)
            for (const auto& run : paragraph.runs) {
                // Plain text has no link and is passed over; each remaining link must name a topic
                // that exists.
                if (run.link.empty()) continue;
                EXPECT_NE(korva::help::findTopic(guide, run.link), nullptr)
                    << "topic " << topic.name << " links to " << run.link;
            }
    // These topics are asked for by name, so renaming one in the guide fails here even if its
    // links were changed along with it.
    for (const char* name : {"transport", "tracks", "display", "modes", "sliders", "keys", "menu", "moving",
                             "minimised", "program", "editor", "about", "database", "settings", "drive", "tools"})
        EXPECT_NE(korva::help::findTopic(guide, name), nullptr) << name;
}

TEST(Guide, OpensFromTheAcceleratorTheSystemCommandsAndTheMenu) {
    Player p;
    struct Way {
        const char* name;
        std::function<void()> open;
    };
    // The ways enter by different doors: the accelerator table, the letter test under SC_KEYMENU,
    // onMenuCommand and onSysCommand.
    const Way ways[] = {
        {"Alt+h accelerator", [&] { EXPECT_TRUE(p.accelerate('h')); }},
        {"Alt+h as SC_KEYMENU", [&] { p.harness.call([] { SendMessage(state.hMainWnd, WM_SYSCOMMAND, SC_KEYMENU, 'h'); }); }},
        {"popup Help", [&] { p.harness.call([] { SendMessage(state.hMainWnd, WM_COMMAND, IDM_HELP, 0); }); }},
        {"system menu Help", [&] { p.harness.call([] { SendMessage(state.hMainWnd, WM_SYSCOMMAND, IDM_HELP, 0); }); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // No viewer may be open beforehand, or one left by the previous way would let a way that
        // opens nothing pass.
        ASSERT_FALSE(korva::help::viewer());
        way.open();
        auto viewer = korva::help::viewer();
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->topic, "index");
        EXPECT_EQ(viewer->title, "Contents");
        EXPECT_EQ(std::filesystem::path(viewer->path).filename(), "korva.hlp");
        // The viewer as the user sees it, for docs/ (written into the working directory).
        if (&way == &ways[0]) {
            RECT r = p.harness.windowRect(viewer->hwnd);
            EXPECT_TRUE(korva::display::writePng("help-viewer.png", &r));
        }
        // Closes the viewer so that the next round starts without one.
        p.closeHelp();
    }
}

TEST(Guide, AltMMinimisesAsAcceleratorAndAsSystemCommand) {
    Player p;
    EXPECT_TRUE(p.accelerate('m'));
    EXPECT_TRUE(p.iconic());
    // Restoring in between makes the last check prove the system command, as the window would
    // otherwise still be an icon from the accelerator.
    p.harness.call([] { SendMessage(state.hMainWnd, WM_COMMAND, IDM_RESTORE, 0); });
    EXPECT_FALSE(p.iconic());
    p.harness.call([] { SendMessage(state.hMainWnd, WM_SYSCOMMAND, SC_KEYMENU, 'm'); });
    EXPECT_TRUE(p.iconic());
}

}  // namespace
