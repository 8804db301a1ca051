// Profile files as other programs and special files meet them: FIFOs and devices where
// the file belongs, lone CR line ends, writers in two processes, a killed writer's work
// file, a directory that cannot be written, a link into another directory.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "platform/win16/kernel.h"

namespace {

using korva::testing::TempDir;

// Runs `body` in a child process that an alarm ends after `seconds`; its exit status, or
// -signal.
int inChild(const std::function<int()>& body, unsigned seconds = 20) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(seconds);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(ProfileFiles, AFifoOrADeviceIsRefusedWithoutWaiting) {
    TempDir dir;
    std::string fifo = dir.file("KORVA.INI");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        // A reader or writer that opened the FIFO blocking would wait for ever; the alarm
        // then ends the child.
        int status = inChild([&path] {
            char text[16];
            GetPrivateProfileString("Settings", "Autoplay", "dflt", text, sizeof text, path.c_str());
            if (std::string(text) != "dflt") return 1;
            if (GetPrivateProfileInt("Settings", "Autoplay", 4, path.c_str()) != 4) return 2;
            if (WritePrivateProfileString("Settings", "Autoplay", "1", path.c_str())) return 3;
            return 0;
        }, 5);
        EXPECT_EQ(status, 0) << path;
    }
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(ProfileFiles, ALoneCrEndsALineAndTheRewriteWritesCrLf) {
    TempDir dir;
    std::string ini = dir.file("KORVA.INI");
    dir.write("KORVA.INI", "[Settings]\rAutoplay=1\rRandem=1\r[Other]\r\nx=2\n");
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Randem", 5, ini.c_str()), 1u);
    ASSERT_TRUE(WritePrivateProfileString("Settings", "Autoplay", "0", ini.c_str()));
    EXPECT_EQ(dir.read("KORVA.INI"), "[Settings]\r\nAutoplay=0\r\nRandem=1\r\n[Other]\r\nx=2\r\n");
}

TEST(ProfileFiles, WritersInTwoProcessesLoseNoKey) {
    TempDir dir;
    std::string ini = dir.file("KORVA.INI");
    constexpr int keys = 60;
    auto writer = [&ini](char prefix) {
        return [&ini, prefix] {
            for (int k = 0; k < keys; k++) {
                std::string key = prefix + std::to_string(k);
                if (!WritePrivateProfileString("Settings", key.c_str(), "1", ini.c_str())) return 1;
            }
            return 0;
        };
    };
    fflush(nullptr);
    pid_t a = fork();
    if (a == 0) _exit(writer('a')());
    int statusB = inChild(writer('b'), 60);
    int statusA = 0;
    waitpid(a, &statusA, 0);
    EXPECT_EQ(statusB, 0);
    EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0);
    int missing = 0;
    for (char prefix : {'a', 'b'}) {
        for (int k = 0; k < keys; k++) {
            std::string key = prefix + std::to_string(k);
            if (GetPrivateProfileInt("Settings", key.c_str(), 0, ini.c_str()) != 1) missing++;
        }
    }
    EXPECT_EQ(missing, 0);
}

TEST(ProfileFiles, AKilledWritersWorkFileIsClearedByTheNextWrite) {
    TempDir dir;
    std::string ini = dir.file("KORVA.INI");
    dir.write("KORVA.INI", "[Settings]\r\nAutoplay=0\r\n");
    // A writer killed between writing its work file and the rename.
    dir.write("KORVA.INI.tmp", std::string(1 << 20, 'x'));
    ASSERT_TRUE(WritePrivateProfileString("Settings", "Autoplay", "1", ini.c_str()));
    EXPECT_EQ(dir.read("KORVA.INI"), "[Settings]\r\nAutoplay=1\r\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"KORVA.INI"});
}

TEST(ProfileFiles, AFailedSaveLeavesTheOldFileWhole) {
    TempDir dir;
    std::string ini = dir.file("KORVA.INI");
    const std::string old = "[Settings]\r\nAutoplay=0\r\nRandem=1\r\n";
    dir.write("KORVA.INI", old);
    // The work file cannot be made: a directory stands in its place.
    std::filesystem::create_directory(dir.file("KORVA.INI.tmp"));
    dir.write("KORVA.INI.tmp/inside", "x");
    EXPECT_FALSE(WritePrivateProfileString("Settings", "Autoplay", "1", ini.c_str()));
    EXPECT_EQ(dir.read("KORVA.INI"), old);
    std::filesystem::remove_all(dir.file("KORVA.INI.tmp"));

    // A directory the program may not write in. Root writes anywhere: the writer then runs
    // as nobody, for whom the directory's mode counts.
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    ASSERT_EQ(chmod(ini.c_str(), 0644), 0);
    int status = inChild([&] {
        if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) return 10;
        if (access(dir.path().c_str(), W_OK) == 0) return 11;  // the directory would be writable
        char value[8] = {};
        GetPrivateProfileString("Settings", "Randem", "", value, sizeof value, ini.c_str());
        if (std::string(value) != "1") return 12;  // the old file is still read
        return WritePrivateProfileString("Settings", "Autoplay", "1", ini.c_str()) ? 1 : 0;
    });
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("KORVA.INI"), old);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"KORVA.INI"});
}

TEST(ProfileFiles, ALinkIntoAnotherDirectoryKeepsPointingAtTheNewContent) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("elsewhere"));
    dir.write("elsewhere/real.ini", "[Settings]\r\nAutoplay=0\r\n");
    std::filesystem::create_symlink(dir.file("elsewhere/real.ini"), dir.file("KORVA.INI"));
    ASSERT_TRUE(WritePrivateProfileString("Settings", "Autoplay", "1", dir.file("KORVA.INI").c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("KORVA.INI")));
    EXPECT_EQ(dir.read("elsewhere/real.ini"), "[Settings]\r\nAutoplay=1\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere/real.ini.tmp")));
}

}  // namespace
