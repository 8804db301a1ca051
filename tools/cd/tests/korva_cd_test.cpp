// korva-cd as a person uses it: the real tool and service on the demo disc and on an image.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/testing/service_runtime.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    // Stays -1 when the tool did not exit normally, so it matches no real exit status.
    int rc = -1;
    std::string out, err;
};

// A file that cannot be opened reads as empty text.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The newline at the end of the text adds no empty last line, so back() is the last line printed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

// A runtime directory of its own; the service the tool starts is ended at the end.
class KorvaCd : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = runtime_.path();
        // A failed assertion here skips the test body. With an empty root_ the output files would
        // land in the current directory.
        ASSERT_FALSE(root_.empty());
    }

    // `as` goes before the tool's name (a command that runs it as another user).
    ToolRun korvaCd(const std::string& args, const std::string& as = "") {
        ToolRun r;
        fs::path out = root_ / "out", err = root_ / "err";
        std::string cmd = as + KORVA_CD + " " + args + " >" + out.string() + " 2>" + err.string();
        int status = std::system(cmd.c_str());
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    // A CUE sheet and its BIN: an audio track of 10 s (long enough to be still playing when
    // the next command starts on a busy machine), a data track of 3 s 10 frames, an audio
    // track of 1 s.
    fs::path makeImage() {
        // Lengths in sectors, 75 to the second: 750 is 10 s, 235 is 3 * 75 + 10, 75 is 1 s.
        const int frames[] = {750, 235, 75};
        std::ofstream bin(root_ / "disc.bin", std::ios::binary);
        std::vector<char> sector(2352);
        int n = 0;
        for (int f : frames)
            for (int i = 0; i < f; ++i, ++n) {
                // `n` runs on across the tracks, so neighbouring sectors differ; the mask keeps
                // the bytes from 0 to 63.
                for (size_t b = 0; b < sector.size(); ++b) sector[b] = static_cast<char>((n * 7 + b) & 0x3F);
                bin.write(sector.data(), sector.size());
            }
        std::ofstream cue(root_ / "disc.cue");
        // The INDEX times add up the lengths before them: track 2 starts at sector 750 (00:10:00),
        // track 3 at 985 (13 * 75 + 10, so 00:13:10). Texts are uneven on purpose: track 1 has
        // both, the disc a title alone, track 3 none.
        cue << "TITLE \"Test Disc\"\nFILE \"disc.bin\" BINARY\n"
               "  TRACK 01 AUDIO\n    TITLE \"First\"\n    PERFORMER \"Someone\"\n    INDEX 01 00:00:00\n"
               "  TRACK 02 MODE1/2352\n    INDEX 01 00:10:00\n"
               "  TRACK 03 AUDIO\n    INDEX 01 00:13:10\n";
        // Both streams are flushed and closed on return, before the tool reads the files.
        return root_ / "disc.cue";
    }

    korva::testing::ServiceRuntime runtime_;
    fs::path root_;
};

TEST_F(KorvaCd, ListsAndPlaysTheDemoDisc) {
    ToolRun r = korvaCd("--drive demo tracks");
    ASSERT_EQ(r.rc, 0) << r.err;
    auto rows = lines(r.out);
    ASSERT_GE(rows.size(), 2u);
    // The demo disc names itself after its tracks.
    EXPECT_EQ(rows.back(), "disc: Demo Disc / KORVA");
    rows.pop_back();
    std::regex row(R"( ?(\d+)  +\d+:\d\d\.\d\d  (audio|data ) +at \d+:\d\d\.\d\d  .+ / KORVA)");
    for (size_t i = 0; i < rows.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(rows[i], m, row)) << rows[i];
        EXPECT_EQ(std::stoul(m[1]), i + 1);
    }

    r = korvaCd("play 2");  // the service keeps the demo disc
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "playing track 2\n");
    r = korvaCd("status");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("mode: playing\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("position: track 2, "), std::string::npos) << r.out;

    r = korvaCd("resume");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "korva-cd: the disc is not paused\n");

    r = korvaCd("pause");
    EXPECT_EQ(r.rc, 0) << r.err;
    r = korvaCd("status");
    EXPECT_NE(r.out.find("mode: paused\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("position: track 2, "), std::string::npos) << "a pause keeps the position";

    // Resume plays on from the paused place; then the disc is playing, no longer paused.
    r = korvaCd("resume");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("playing on from track 2, ")) << r.out;
    r = korvaCd("status");
    EXPECT_NE(r.out.find("mode: playing\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("position: track 2, "), std::string::npos) << r.out;
    // Paused, then stopped: stopped.
    ASSERT_EQ(korvaCd("pause").rc, 0);
    ASSERT_EQ(korvaCd("stop").rc, 0);
    EXPECT_NE(korvaCd("status").out.find("mode: stopped\n"), std::string::npos);
}

// --drive as the player takes a disc: an image as a file:// URI or relative to the working
// directory; cdda://NAME for a drive that is not here is said
// plainly; an address of another kind is a usage mistake.
TEST_F(KorvaCd, DrivesAsThePlayerTakesThem) {
    fs::path cue = makeImage();
    struct Case {
        std::string args;
        int rc;
        std::string out, err;  // the start of standard output, a part of standard error
    } cases[] = {
        {"--drive file://" + cue.string() + " tracks", 0, " 1   0:10.00  audio", ""},
        {"--drive file://localhost" + cue.string() + " tracks", 0, " 1   0:10.00  audio", ""},
        {"--drive cdda://sr0 tracks", 1, "", "korva-cd: there is no CD drive sr0 on this machine (cdda://sr0)\n"},
        {"--drive http://example.test/x.cue tracks", 2, "", "a http: address cannot be opened"},
        {"--drive demo status", 0, "mode: ", ""},
    };
    for (const Case& c : cases) {
        ToolRun r = korvaCd(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args << ": " << r.err;
        EXPECT_TRUE(r.out.starts_with(c.out)) << c.args << ": " << r.out;
        if (c.err.empty()) EXPECT_EQ(r.err, "") << c.args;
        else EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(r.err.find("cdda:/sr0"), std::string::npos) << "read as a path: " << r.err;
    }
    // A relative image, from the working directory.
    std::string inRoot = "cd " + root_.string() + " && ";
    std::string cmd = inRoot + KORVA_CD + " --drive disc.cue tracks >" + (root_ / "out").string() + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << slurp(root_ / "out");
    EXPECT_TRUE(slurp(root_ / "out").starts_with(" 1   0:10.00  audio")) << slurp(root_ / "out");
}

TEST_F(KorvaCd, ListsAndPlaysAnImage) {
    fs::path cue = makeImage();
    ToolRun r = korvaCd("--drive " + cue.string() + " tracks");
    ASSERT_EQ(r.rc, 0) << r.err;
    // Starts count from after the lead-in, so track 1 is at 0:00.00 and the others match their
    // INDEX times. The last length comes from the end of the BIN: 1060 - 985 = 75 sectors. Track 3
    // has no text and its line ends at the start.
    EXPECT_EQ(r.out,
              " 1   0:10.00  audio  at 0:00.00  First / Someone\n"
              " 2   0:03.10  data   at 0:10.00\n"
              " 3   0:01.00  audio  at 0:13.10\n"
              "disc: Test Disc\n");

    // The range crosses the data track and is still accepted, since only its first track is
    // checked; "play 2" below is refused for that reason.
    r = korvaCd("--drive " + cue.string() + " play 1-3");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "playing tracks 1-3\n");
    r = korvaCd("status");
    EXPECT_NE(r.out.find("mode: playing\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("position: track 1, "), std::string::npos) << r.out;

    r = korvaCd("play 2");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("track 2 is a data track"), std::string::npos) << r.err;

    // 4 is within the parser's 1 to 99, so this is refused by the disc's own count, with exit
    // status 1 and not 2.
    r = korvaCd("play 4");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("the disc has 3 tracks"), std::string::npos) << r.err;

    r = korvaCd("eject");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(korvaCd("status").out.find("mode: open\n"), std::string::npos);
    r = korvaCd("close-tray");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(korvaCd("status").out.find("mode: stopped\n"), std::string::npos);
}

TEST_F(KorvaCd, StopAndVolume) {
    ASSERT_EQ(korvaCd("--drive demo play 1").rc, 0);
    ToolRun r = korvaCd("stop");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(korvaCd("status").out.find("mode: stopped\n"), std::string::npos);

    // Unequal values would show swapped channels. The second call is a new process, so the volume
    // must outlast the tool.
    r = korvaCd("volume 1000 65535");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "volume: left 1000, right 65535\n");
    EXPECT_EQ(korvaCd("volume").out, "volume: left 1000, right 65535\n");
}

TEST_F(KorvaCd, BadDriveAndBadUsageSayWhy) {
    ToolRun r = korvaCd("--drive /no/such/disc.cue tracks");
    EXPECT_EQ(r.rc, 1);
    // The path must appear in the message, so that the user sees which image failed.
    EXPECT_NE(r.err.find("/no/such/disc.cue"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());

    r = korvaCd("--drive demo rewind");
    // Bad usage ends with 2, before any device is opened, and the usage text goes to stderr with
    // the message.
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("unknown command 'rewind'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage: korva-cd"), std::string::npos);

    r = korvaCd("--help");
    // Help that was asked for is a success and goes to stdout.
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("play T1-T2"), std::string::npos);
}

// A drive the user may not open, refused by the kernel itself: a device node of the cdrom
// group's, the tool (and the service it starts) run as a user outside that group. The
// service says why in one line naming the group, and the device does not open.
TEST_F(KorvaCd, ADriveTheUserMayNotOpenIsOneLineNamingItsGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node and running as another user needs root";
    const passwd* nobody = ::getpwnam("nobody");
    const group* cdrom = ::getgrnam("cdrom");
    if (!nobody || !cdrom) GTEST_SKIP() << "no user nobody or no group cdrom here";
    fs::path node = root_ / "sr0";
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0660, makedev(1, 3)), 0) << std::strerror(errno);
    ASSERT_EQ(::chown(node.c_str(), 0, cdrom->gr_gid), 0);
    ASSERT_EQ(::chown(root_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ToolRun r = korvaCd("--drive " + node.string() + " status", "setpriv --reuid=nobody --regid=" +
                                                                  std::to_string(nobody->pw_gid) + " --clear-groups ");
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    std::vector<std::string> said = lines(r.err);
    ASSERT_EQ(said.size(), 1u) << r.err;
    EXPECT_NE(said[0].find("this user may not open the CD drive; add the user to the group \"cdrom\""),
              std::string::npos)
        << said[0];
}

}  // namespace
