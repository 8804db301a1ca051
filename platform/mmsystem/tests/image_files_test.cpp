// The files of disc images as a careless or hostile sheet names them: FIFOs and devices
// where files belong, and one file named thousands of times.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/mmsystem/cdio_drive.h"
#include "platform/mmsystem/image_drive.h"
#include "platform/testing/temp_dir.h"

namespace korva::mm::testing {
namespace {

using korva::testing::TempDir;

// Runs `body` in a child that an alarm ends: a call that waits on a FIFO never returns.
int inChild(const std::function<int()>& body) {
    // Buffered output is written out before the fork; otherwise the child would start with a copy
    // of it that could be printed twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // SIGALRM is left at its default action, which kills the child, so the parent's waitpid
        // returns after about ten seconds at worst.
        alarm(10);
        // _exit skips the exit handlers and static destructors, so the child does not run the test
        // program's shutdown as well.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Exit codes are 0 to 255 and a signal comes back negated, so a child ended by the alarm gives
    // -SIGALRM and cannot pass for a 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The count includes the "." and ".." entries and the descriptor opendir itself holds, so it has
// meaning only as a difference between two calls.
int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) n++;
        closedir(d);
    }
    return n;
}

TEST(ImageFiles, AFifoOrADeviceIsRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    dir.write("binary.cue", "FILE \"fifo\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    dir.write("wave.cue", "FILE \"fifo\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    dir.write("device.cue", "FILE \"/dev/zero\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    dir.write("disc.toc", "CD_DA\nTRACK AUDIO\nFILE \"fifo\" 0\n");
    struct Case {
        const char* what;
        std::function<DriveOpen()> open;
    };
    const Case cases[] = {
        {"a CUE sheet that is a FIFO", [&] { return openCueImage(dir.file("fifo")); }},
        {"a CUE sheet naming a FIFO as BINARY", [&] { return openCueImage(dir.file("binary.cue")); }},
        {"a CUE sheet naming a FIFO as WAVE", [&] { return openCueImage(dir.file("wave.cue")); }},
        {"a CUE sheet naming a device", [&] { return openCueImage(dir.file("device.cue")); }},
        {"a TOC file that is a FIFO", [&] { return openTocImage(dir.file("fifo")); }},
        {"a TOC file naming a FIFO", [&] { return openTocImage(dir.file("disc.toc")); }},
        {"an NRG image that is a FIFO", [&] { return openNrgImage(dir.file("fifo")); }},
    };
    for (const Case& c : cases) {
        int status = inChild([&c] {
            DriveOpen img = c.open();
            return img.drive || img.error.empty() ? 1 : 0;
        });
        EXPECT_EQ(status, 0) << c.what;
    }
}

TEST(ImageFiles, AFileNamedAgainAndAgainTakesOneDescriptor) {
    TempDir dir;
    dir.write("disc.bin", std::string(2352 * 200, '\0'));
    std::string sheet;
    for (int t = 1; t <= 99; t++) {
        sheet += "FILE \"disc.bin\" BINARY\nTRACK " + std::to_string(t) + " AUDIO\nINDEX 01 00:00:00\n";
    }
    // These FILE lines have no track after them, so 3099 mentions of one file stand against 99
    // tracks.
    for (int n = 0; n < 3000; n++) sheet += "FILE \"disc.bin\" BINARY\n";
    dir.write("many.cue", sheet);
    int before = openDescriptors();
    DriveOpen img = openCueImage(dir.file("many.cue"));
    EXPECT_TRUE(img.drive) << img.error;
    // The drive in `img` is still alive here and may hold one descriptor for disc.bin, however
    // often the sheet names it.
    EXPECT_EQ(openDescriptors(), before + 1);
}

// A disc has at most 99 tracks, so an image has at most 99 distinct files: 99 open, a
// hundredth (named after the last track) is refused and every file opened is closed.
TEST(ImageFiles, MoreDistinctFilesThanADiscHasTracksAreRefused) {
    TempDir dir;
    for (int f = 0; f < 100; f++) dir.write("f" + std::to_string(f) + ".bin", std::string(2352 * 10, '\0'));
    for (int files : {99, 100}) {
        std::string sheet;
        for (int f = 0; f < files; f++) {
            sheet += "FILE \"f" + std::to_string(f) + ".bin\" BINARY\n";
            if (f < 99) sheet += "TRACK " + std::to_string(f + 1) + " AUDIO\nINDEX 01 00:00:00\n";
        }
        dir.write("many.cue", sheet);
        int before = openDescriptors();
        DriveOpen img = openCueImage(dir.file("many.cue"));
        if (files == 99) {
            EXPECT_TRUE(img.drive) << img.error;
            EXPECT_EQ(openDescriptors(), before + 99);
        } else {
            EXPECT_FALSE(img.drive) << files << " files";
            EXPECT_NE(img.error.find("more than 99 files"), std::string::npos) << img.error;
            EXPECT_EQ(openDescriptors(), before);
        }
    }
}

}  // namespace
}  // namespace korva::mm::testing
