// The per-user instance lock behind hPrevInstance, and the user's runtime directory.
#pragma once

#include <string>

#include "platform/win16/types.h"

namespace korva::kernel {

// The user's runtime directory: $XDG_RUNTIME_DIR when it is an absolute directory owned by
// this user, else ~/.cache/korva (created with mode 0700; used only when it is a real
// directory owned by this user and closed to others). Empty when neither is usable.
// The test hook replaces it.
std::string runtimeDirectory();

enum class LockState { Held, HeldByOther, Unavailable };

// An exclusive lock on the file NAME.lock in a directory, held while the object lives.
class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(const std::string& directory, const std::string& name);
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    LockState state() const { return state_; }

private:
    int fd_ = -1;
    LockState state_ = LockState::Unavailable;
};

// The value for WinMain's hPrevInstance: takes this program's lock in the runtime
// directory for the rest of the process's life and gives NULL, or a non-null instance when
// another copy holds it. When no lock can be made at all the program runs as the only copy.
HINSTANCE previousInstance();

// Where the copy that holds the lock takes what a later copy hands it: a socket beside the
// lock (NAME.disc); empty when there is no runtime directory.
std::string instanceSocketPath();

}  // namespace korva::kernel
