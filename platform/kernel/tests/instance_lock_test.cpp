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
    // This object must live through the checks below, since the lock lasts only as long as its
    // owner.
    InstanceLock first(one.path(), "korva");
    EXPECT_EQ(first.state(), LockState::Held);
    // Refused even within one process, so the lock belongs to the object. A lock owned by the
    // process, as fcntl record locks are, would be granted here.
    EXPECT_EQ(InstanceLock(one.path(), "korva").state(), LockState::HeldByOther);
    // Directory and name together identify a lock. Each temporary gives its lock up at the end of
    // the statement, so these checks do not disturb each other.
    EXPECT_EQ(InstanceLock(one.path(), "other").state(), LockState::Held);
    EXPECT_EQ(InstanceLock(two.path(), "korva").state(), LockState::Held);
    // Assigning an empty lock releases the one held, without waiting for the destructor.
    first = InstanceLock();
    EXPECT_EQ(InstanceLock(one.path(), "korva").state(), LockState::Held);
}

TEST(InstanceLock, AnotherProcessSeesTheLockHeld) {
    TempDir dir;
    InstanceLock mine(dir.path(), "korva");
    ASSERT_EQ(mine.state(), LockState::Held);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, 0 for the expected refusal. _exit skips the
    // destructors, so the child's copy of the TempDir does not clean up the directory under the
    // parent.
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
    // Checked with ASSERT because the end iterator must not be dereferenced below.
    ASSERT_NE(it, std::filesystem::directory_iterator());
    EXPECT_TRUE(it->is_regular_file());
    EXPECT_TRUE(it->path().filename().string().ends_with("escape.lock"));
    EXPECT_EQ(++it, std::filesystem::directory_iterator());
}

TEST(InstanceLock, NoDirectoryMeansNoLock) {
    // Unavailable is kept apart from HeldByOther: no lock could be tried, which says nothing about
    // another instance.
    EXPECT_EQ(InstanceLock("", "korva").state(), LockState::Unavailable);
    EXPECT_EQ(InstanceLock("/nonexistent/korva", "korva").state(), LockState::Unavailable);
}

// Saves and puts back an environment variable.
struct EnvKeep {
    explicit EnvKeep(const char* name) : name(name) {
        // The value is copied because a later setenv may invalidate the pointer from getenv; `had`
        // tells a variable set to empty from one not set.
        if (const char* v = std::getenv(name)) saved = v, had = true;
    }
    ~EnvKeep() { had ? setenv(name, saved.c_str(), 1) : unsetenv(name); }
    const char* name;
    std::string saved;
    bool had = false;
};

// Without a runtime directory the lock lives under the home, in a directory no other user
// can take first; one that another user owns or that is open to others is refused.
TEST(RuntimeDirectory, FallsBackToAPrivateDirectoryUnderTheHome) {
    // The keepers restore both variables even when an ASSERT leaves the test early.
    EnvKeep xdgKeep("XDG_RUNTIME_DIR"), homeKeep("HOME");
    TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", "/nonexistent/run", 1);
    std::string expected = home.path() + "/.cache/korva";
    std::string dir = korva::kernel::runtimeDirectory();
    EXPECT_EQ(dir, expected);
    struct stat st;
    // lstat does not follow links, so a symbolic link in this place would fail the directory
    // check.
    ASSERT_EQ(lstat(expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(InstanceLock(dir, "korva").state(), LockState::Held);

    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(korva::kernel::runtimeDirectory(), expected);
    // 0755 leaves 055 under the mask 077, so the directory is refused with an empty result, not
    // repaired.
    chmod(expected.c_str(), 0755);
    EXPECT_EQ(korva::kernel::runtimeDirectory(), "");
    // Private again, so that in the next step only the owner can be the reason for refusal.
    chmod(expected.c_str(), 0700);
    if (getuid() == 0) {  // another user's directory can be made only as root
        ASSERT_EQ(chown(expected.c_str(), 65534, 65534), 0);
        EXPECT_EQ(korva::kernel::runtimeDirectory(), "");
        ASSERT_EQ(chown(expected.c_str(), 0, 0), 0);
    }

    // The home fallback is in order again here, so this shows that a usable XDG_RUNTIME_DIR comes
    // first.
    TempDir xdg;
    setenv("XDG_RUNTIME_DIR", xdg.path().c_str(), 1);
    EXPECT_EQ(korva::kernel::runtimeDirectory(), xdg.path());
    korva::kernel::testing::setRuntimeDir("/some/test/dir");
    EXPECT_EQ(korva::kernel::runtimeDirectory(), "/some/test/dir");
    // The hook outlasts the test, so it is cleared for whatever runs next in this process.
    korva::kernel::testing::setRuntimeDir("");
}

}  // namespace
