// The instance lock behind hPrevInstance.
#include "platform/kernel/instance_lock.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "platform/kernel/testing_hooks.h"

namespace {

using korva::kernel::InstanceLock;
using korva::kernel::LockState;
using korva::testing::TempDir;

TEST(InstanceLock, SecondLockInTheSameDirectoryIsRefused) {
    TempDir one, two;
    InstanceLock first(one.path(), "korva");
    EXPECT_EQ(first.state(), LockState::Held);
    EXPECT_EQ(InstanceLock(one.path(), "korva").state(), LockState::HeldByOther);
    EXPECT_EQ(InstanceLock(one.path(), "other").state(), LockState::Held);
    EXPECT_EQ(InstanceLock(two.path(), "korva").state(), LockState::Held);
    first = InstanceLock();
    EXPECT_EQ(InstanceLock(one.path(), "korva").state(), LockState::Held);
}

TEST(InstanceLock, AnotherProcessSeesTheLockHeld) {
    TempDir dir;
    InstanceLock mine(dir.path(), "korva");
    ASSERT_EQ(mine.state(), LockState::Held);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(InstanceLock(dir.path(), "korva").state() == LockState::HeldByOther ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(InstanceLock, NameCannotLeaveTheDirectory) {
    TempDir dir;
    InstanceLock lock(dir.path(), "../../escape");
    EXPECT_EQ(lock.state(), LockState::Held);
    // The one lock file lies in the directory itself.
    auto it = std::filesystem::directory_iterator(dir.path());
    ASSERT_NE(it, std::filesystem::directory_iterator());
    EXPECT_TRUE(it->is_regular_file());
    EXPECT_TRUE(it->path().filename().string().ends_with("escape.lock"));
    EXPECT_EQ(++it, std::filesystem::directory_iterator());
}

TEST(InstanceLock, NoDirectoryMeansNoLock) {
    EXPECT_EQ(InstanceLock("", "korva").state(), LockState::Unavailable);
    EXPECT_EQ(InstanceLock("/nonexistent/korva", "korva").state(), LockState::Unavailable);
}

TEST(RuntimeDirectory, FallsBackToAPrivateTmpDirectory) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    std::string keep = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", "/nonexistent/run", 1);
    std::string expected = "/tmp/korva-" + std::to_string(getuid());
    mkdir(expected.c_str(), 0700);
    chmod(expected.c_str(), 0755);  // as an earlier careless run might have left it
    std::string dir = korva::kernel::runtimeDirectory();
    EXPECT_EQ(dir, expected);
    struct stat st;
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);

    TempDir xdg;
    setenv("XDG_RUNTIME_DIR", xdg.path().c_str(), 1);
    EXPECT_EQ(korva::kernel::runtimeDirectory(), xdg.path());
    korva::kernel::testing::setRuntimeDir("/some/test/dir");
    EXPECT_EQ(korva::kernel::runtimeDirectory(), "/some/test/dir");
    korva::kernel::testing::setRuntimeDir("");

    if (saved) {
        setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

}  // namespace
