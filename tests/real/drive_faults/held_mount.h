// A file system of a few files held in memory, mounted through the kernel's FUSE device and
// served from a thread of this process: the files behave as on a network mount that can go
// stale. While its gate is shut, a read of a file named for the gate blocks in the kernel,
// in whichever process reads it, until the gate opens, as a read from a server that no
// longer answers does. Needs the right to mount (root, or CAP_SYS_ADMIN) and /dev/fuse.
#pragma once

#include <map>
#include <string>
#include <thread>

#include "platform/mmsystem/service/unique_fd.h"
#include "platform/mmsystem/tests/fault_calls.h"

namespace korva::faults {

class HeldMount {
public:
    // Mounts `files` (name to contents) at the empty directory `dir`, the reads of the file
    // `held` waiting at `gate` while it is shut; `why` says why it cannot be mounted.
    bool mount(const std::string& dir, std::map<std::string, std::string> files, const std::string& held,
               std::string& why);
    // Opens the gate, unmounts and ends the thread; a process still reading the files gets
    // an error.
    ~HeldMount();

    // Why the mount failed: errno of /dev/fuse's open or of the mount (ENOENT or ENODEV:
    // no FUSE here; EPERM or EACCES: no right to mount).
    int error() const { return error_; }

    mm::testing::Gate gate;

private:
    void serve();

    std::string dir_;
    std::map<std::string, std::string> files_;
    std::string held_;
    cdd::UniqueFd fuse_;
    cdd::UniqueFd stop_;  // an eventfd: the thread ends when it is written
    bool mounted_ = false;
    int error_ = 0;
    std::thread thread_;
};

}  // namespace korva::faults
