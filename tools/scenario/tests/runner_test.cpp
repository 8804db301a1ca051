// korva-scenario run as the test command runs it: scripts in a temporary directory, its
// report on standard output and its exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/testing/temp_dir.h"

namespace {

// A status of -1 means that the tool could not be started or did not exit normally, so a crash
// never matches an expected 0 or 1.
struct ToolRun {
    int status = -1;
    std::string out;
};

// gtest makes a new fixture for each test, so every test has a temporary directory of its own.
// script() writes into it and run() passes the resulting paths to the real tool.
class ScenarioRunner : public ::testing::Test {
protected:
    korva::testing::TempDir dir;

    // Returns the full path, which the tests also need for the expected output, as report lines
    // begin with the path the tool was given.
    std::string script(const std::string& name, const std::string& text) {
        dir.write(name, text);
        return dir.file(name);
    }
    ToolRun run(const std::vector<std::string>& files) {
        // The shell splits the command, so each path stands in single quotes. Spaces are fine, but
        // a path must not contain a single quote itself.
        std::string command = std::string("'") + KORVA_SCENARIO_TOOL + "'";
        for (const std::string& f : files) command += " '" + f + "'";
        command += " 2>/dev/null";
        ToolRun r;
        FILE* p = popen(command.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        // The output is read to its end before pclose() waits; a tool still writing into a full
        // pipe could otherwise never finish. The wait status is then unpacked into the exit code.
        int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }
};

TEST_F(ScenarioRunner, ReportsEachFailedExpectationAndCountsThemAll) {
    std::string f = script("one.scn",
                           "start\n"
                           "expect text 160 \"Volume\"\n"
                           "expect text 160 \"Loudness\"   # wrong on purpose\n"
                           "expect field curTrack 3\n"
                           "expect field discTitle \"No Title\"\n"
                           "second-copy\n"
                           "close\n"
                           "expect exit 0\n");
    ToolRun r = run({f});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, f + ":3: expected text of 160 \"Loudness\", got \"Volume\"\n" +
                         f + ":4: expected curTrack 3, got 0\n"
                         "4 passed, 2 failed\n");
}

TEST_F(ScenarioRunner, AStepThatCannotRunStopsTheScript) {
    std::string f = script("stop.scn",
                           "start\n"
                           "dismiss\n"
                           "expect beeps 0\n");
    ToolRun r = run({f});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, f + ":2: expected a message box with OK to dismiss, got none\n0 passed, 1 failed\n");
}

TEST_F(ScenarioRunner, BadLinesAreReportedAndTheScriptDoesNotRun) {
    std::string f = script("bad.scn",
                           "file KORVA.INI \"x\"\n"
                           "wait soon\n"
                           "expect field curTrak 1\n"
                           "expect text 1 \"open\n");
    ToolRun r = run({f});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, f + ":2: expected a number from 0 for MS, got \"soon\"\n" +
                         f + ":4: expected a closing quote, got the end of the line\n"
                         "0 passed, 2 failed\n");
    // Field names are checked once the lines parse, still before anything runs.
    std::string g = script("field.scn", "start\nexpect field curTrak 1\n");
    r = run({g});
    EXPECT_EQ(r.out, g + ":2: expected a field of the player state, got \"curTrak\"\n0 passed, 1 failed\n");
    // So is a name that resources/ids.h does not have.
    std::string h = script("name.scn", "start\nclick IDC_PLAY\nclick IDC_PLAYY\nexpect beeps 0\n");
    r = run({h});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, h + ":3: expected a name of resources/ids.h, got \"IDC_PLAYY\"\n0 passed, 1 failed\n");
}

TEST_F(ScenarioRunner, TotalsCoverEveryFileAndEachFileHasItsOwnDirectory) {
    // The first script leaves a settings file behind; the second does not see it.
    std::string a = script("a.scn",
                           "setting Autoplay \"1\"\n"
                           "file NOTE.TXT \"a\\r\\n\"\n"
                           "expect file NOTE.TXT \"a\\r\\n\"\n"
                           "start\n"
                           "expect field autoplay 1\n");
    std::string b = script("b.scn",
                           "expect file-missing KORVA.INI\n"
                           "expect file-missing NOTE.TXT\n"
                           "start\n"
                           "expect field autoplay 0\n");
    // The order matters: a.scn must have written its files before b.scn looks for them. Two checks
    // from the first and three from the second make the five; setting, file and start are not
    // counted.
    ToolRun r = run({a, b});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "5 passed, 0 failed\n");
}

// The player adopts the outside play at its next tick (a pause, then a play to the end of
// the disc); nothing is sent while the volume changes between ticks.
TEST_F(ScenarioRunner, DeviceStepsAndTheCommandLog) {
    // External play starts track 2 at one minute, which reads back as 2:1:0:0 before the clock has
    // moved. The mark comes after the player has sent its own commands, so the empty list covers
    // only the time of the volume change. The six expect lines are the six passes.
    std::string f = script("device.scn",
                           "disc 4:00 3:30\n"
                           "start\n"
                           "external-play 2 1:00\n"
                           "expect position 2:1:0:0\n"
                           "wait 2000\n"
                           "expect mode 526\n"
                           "expect last-play \"PLAY NOTIFY\"\n"
                           "mark\n"
                           "volume 1000 2000\n"
                           "expect aux-volume 1000 2000\n"
                           "expect commands \"\"\n"
                           "disc-out\n"
                           "expect mode 524\n");
    ToolRun r = run({f});
    EXPECT_EQ(r.out, "6 passed, 0 failed\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(ScenarioRunner, AMissingFileIsAFailure) {
    ToolRun r = run({dir.file("none.scn")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dir.file("none.scn") + ":0: expected a readable script, got none\n0 passed, 1 failed\n");
}

}  // namespace
