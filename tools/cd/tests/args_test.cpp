// korva-cd's argument handling and texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/win16/mmsystem.h"
#include "tools/cd/commands.h"

namespace korva::cdtool {
namespace {

// Exercises parseArguments, driveValue and formatMsf as plain calls, without starting the tool or
// a service. Most tests walk a table whose rows pair an input with the fields, or the piece of
// error text, expected from it. A drive passes through parseArguments as typed, so "disc.cue"
// stays relative there; turning it into a full path is driveValue's work and has its own table.
TEST(KorvaCdArguments, GoodCommandLines) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string drive;
        // A single track is a range with equal ends, so "play 3" expects 3 and 3; commands that
        // take no tracks expect 0 and 0.
        int first, last;
    };
    const Case cases[] = {
        {{"tracks"}, Action::Tracks, "", 0, 0},
        {{"--drive", "disc.cue", "tracks"}, Action::Tracks, "disc.cue", 0, 0},
        {{"--drive=demo", "status"}, Action::Status, "demo", 0, 0},
        {{"play", "3"}, Action::Play, "", 3, 3},
        {{"play", "2-5"}, Action::Play, "", 2, 5},
        {{"play", "7-7", "--drive", "/dev/sr0"}, Action::Play, "/dev/sr0", 7, 7},
        {{"pause"}, Action::Pause, "", 0, 0},
        {{"resume"}, Action::Resume, "", 0, 0},
        {{"stop"}, Action::Stop, "", 0, 0},
        {{"eject"}, Action::Eject, "", 0, 0},
        {{"close-tray"}, Action::CloseTray, "", 0, 0},
        {{"drives"}, Action::Drives, "", 0, 0},
        {{"tracks", "--help"}, Action::Help, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Fresh for each row, so a field left over from an earlier command line cannot satisfy the
        // checks below.
        Invocation inv;
        std::string error;
        ASSERT_TRUE(parseArguments(c.args, inv, error)) << error;
        EXPECT_EQ(inv.action, c.action);
        EXPECT_EQ(inv.drive, c.drive);
        // An empty drive in the table stands for no --drive at all, which works because an empty
        // value is refused, as BadCommandLinesSayWhy checks.
        EXPECT_EQ(inv.driveGiven, !c.drive.empty());
        EXPECT_EQ(inv.firstTrack, c.first);
        EXPECT_EQ(inv.lastTrack, c.last);
    }
}

// The drive values of --drive: the setting's words as they are, the rest by the player's rules.
TEST(KorvaCdArguments, DriveValuesAreTakenAsThePlayerTakesADisc) {
    char cwd[4096];
    // The table below builds an expected path from cwd, so the test must end here if getcwd fails:
    // in /tmp, "disc.cue" has to become "/tmp/disc.cue".
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    struct Case {
        std::string spec;
        DriveCheck check;
        std::string value;
    } cases[] = {
        {"auto", DriveCheck::Good, "auto"},
        {"demo", DriveCheck::Good, "demo"},
        {"none", DriveCheck::Good, "none"},
        {"cdda://", DriveCheck::Good, "auto"},
        {"/", DriveCheck::Good, "auto"},  // a folder: where an audio CD is mounted
        {"disc.cue", DriveCheck::Good, std::string(cwd) + "/disc.cue"},
        {"file:///discs/My%20Disc.cue", DriveCheck::Good, "/discs/My Disc.cue"},
        {"cdda://no-such-drive", DriveCheck::Absent, ""},
        {"http://example.test/x.cue", DriveCheck::Refused, ""},
    };
    for (const Case& c : cases) {
        std::string value, error;
        EXPECT_EQ(driveValue(c.spec, value, error), c.check) << c.spec << ": " << error;
        // The value is compared for good drives only; for the others the row's empty value is
        // ignored and some error text is required.
        if (c.check == DriveCheck::Good) EXPECT_EQ(value, c.value) << c.spec;
        else EXPECT_FALSE(error.empty()) << c.spec;
    }
}

TEST(KorvaCdArguments, VolumeShowsOrSetsBothChannels) {
    Invocation inv;
    std::string error;
    ASSERT_TRUE(parseArguments({"volume", "0", "65535"}, inv, error)) << error;
    EXPECT_TRUE(inv.setVolume);
    EXPECT_EQ(inv.left, 0);
    EXPECT_EQ(inv.right, 65535);
    // Reuses the Invocation that has just set a volume, so parseArguments must itself clear
    // setVolume when no levels are given.
    ASSERT_TRUE(parseArguments({"volume"}, inv, error)) << error;
    EXPECT_FALSE(inv.setVolume);
}

TEST(KorvaCdArguments, BadCommandLinesSayWhy) {
    struct Case {
        std::vector<std::string> args;
        // Matched anywhere in the error, so the wording around it may change freely.
        const char* says;
    };
    const Case cases[] = {
        {{}, "no command"},
        {{"--drive"}, "--drive needs"},
        {{"--drive=", "tracks"}, "--drive needs"},
        {{"--loud", "tracks"}, "unknown option"},
        {{"rewind"}, "unknown command"},
        {{"play"}, "play needs"},
        {{"play", "0"}, "bad track range"},
        {{"play", "5-2"}, "bad track range"},
        {{"play", "1-"}, "bad track range"},
        {{"play", "x"}, "bad track range"},
        {{"play", "100"}, "bad track range"},
        {{"play", "1", "2"}, "too many"},
        {{"status", "now"}, "too many"},
        {{"volume", "1"}, "volume takes"},
        {{"volume", "1", "65536"}, "0 to 65535"},
        {{"volume", "-1", "2"}, "0 to 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Invocation inv;
        std::string error;
        EXPECT_FALSE(parseArguments(c.args, inv, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(KorvaCdTexts, LengthsAreMinutesSecondsAndFrames) {
    // The last frame before 4:00.00, since a CD second has 75 frames, numbered 0 to 74.
    EXPECT_EQ(formatMsf(MCI_MAKE_MSF(3, 59, 74)), "3:59.74");
    EXPECT_EQ(formatMsf(MCI_MAKE_MSF(0, 2, 0)), "0:02.00");
    EXPECT_EQ(formatMsf(MCI_MAKE_MSF(72, 5, 9)), "72:05.09");
}

}  // namespace
}  // namespace korva::cdtool
