// The instance lock: a flock'ed file in the user's runtime directory.
#include "platform/kernel/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/kernel/module.h"
#include "platform/kernel/private_dir.h"
#include "platform/kernel/testing_hooks.h"

namespace korva::kernel {
namespace {

// Tells a process whether another one holds the lock for the same program name, using a
// non-blocking flock on a file in a per-user directory. runtimeDirectory picks the directory,
// InstanceLock keeps the locked descriptor, and previousInstance creates one lock on its first
// call and answers from its state ever after. instanceSocketPath builds its path from the same
// directory and cleaned name. dirLock guards dirOverride, which wins over the environment when not
// empty.
std::mutex dirLock;
std::string dirOverride;

bool ownDirectory(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// Letters, digits, '.', '-' and '_' only, so that the name cannot leave the directory.
std::string cleanName(const std::string& name) {
    std::string clean;
    for (char c : name) {
        // A dot is kept only after another character: "../a" becomes "_._a".
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || (c == '.' && !clean.empty());
        clean += ok ? c : '_';
    }
    if (clean.empty()) clean = "korva";
    return clean;
}

}  // namespace

std::string runtimeDirectory() {
    {
        std::lock_guard guard(dirLock);
        if (!dirOverride.empty()) return dirOverride;
    }
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/' && ownDirectory(xdg)) {
        return xdg;
    }
    // The service's fallback too: a directory under the home only this user can own.
    std::string dir;
    privateCacheDirectory(dir);  // empty when there is none
    return dir;
}

InstanceLock::InstanceLock(const std::string& directory, const std::string& name) {
    if (directory.empty()) return;
    std::string path = directory + "/" + cleanName(name) + ".lock";
    // The lock goes with the open descriptor, not the file's existence, so a leftover file does no
    // harm. O_CLOEXEC keeps an exec'ed child from holding the lock on.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = LockState::Held;
        return;
    }
    // errno is read before close, which may change it.
    state_ = errno == EWOULDBLOCK ? LockState::HeldByOther : LockState::Unavailable;
    ::close(fd_);
    fd_ = -1;
}

// The source is left with -1, so its destructor does not close the descriptor and drop the lock.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), state_(std::exchange(other.state_, LockState::Unavailable)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        state_ = std::exchange(other.state_, LockState::Unavailable);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

HINSTANCE previousInstance() {
    static std::mutex once;
    static InstanceLock* lock = nullptr;  // kept for the process's life
    std::lock_guard guard(once);
    if (lock == nullptr) lock = new InstanceLock(runtimeDirectory(), programName());
    // Unavailable also yields the null handle: without a usable lock the program counts as the
    // first instance.
    return lock->state() == LockState::HeldByOther ? HINSTANCE(1) : HINSTANCE();
}

std::string instanceSocketPath() {
    std::string dir = runtimeDirectory();
    return dir.empty() ? std::string() : dir + "/" + cleanName(programName()) + ".disc";
}

namespace testing {
// Affects previousInstance only when set before its first call.
void setRuntimeDir(std::string dir) {
    std::lock_guard guard(dirLock);
    dirOverride = std::move(dir);
}
}  // namespace testing

}  // namespace korva::kernel
