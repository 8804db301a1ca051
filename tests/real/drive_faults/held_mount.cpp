/*
 * Answers the kernel's FUSE requests for one flat, read-only directory from strings in memory, and
 * can hold back the reads of one chosen file. mount() stores the files, opens the device, mounts
 * and only then starts the thread, which handles one request at a time in serve() and reads the
 * stored files without a lock. The destructor releases a held read, unmounts, stops the thread and
 * closes the device, in that order.
 */
#include "tests/real/drive_faults/held_mount.h"

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace korva::faults {
namespace {

constexpr uint32_t kMaxWrite = 64 * 1024;

// The file's node id is 2 and on, in the order of the names.
fuse_attr attrOf(uint64_t node, const std::string* contents) {
    fuse_attr a{};
    a.ino = node;
    if (!contents) {
        a.mode = S_IFDIR | 0755;
        a.nlink = 2;
    } else {
        a.mode = S_IFREG | 0444;
        a.nlink = 1;
        a.size = contents->size();
        // Blocks are units of 512 bytes, rounded up: 1000 bytes give 1511 / 512 = 2, an empty file
        // gives 0.
        a.blocks = (contents->size() + 511) / 512;
    }
    a.blksize = 4096;
    return a;
}

// `error` is a positive errno value, sent negated as the protocol wants; with an error the body is
// dropped and the length covers the header alone. The kernel matches the reply to its request by
// `unique`.
void reply(int fd, const fuse_in_header& in, int error, const void* body = nullptr, size_t size = 0) {
    fuse_out_header out{};
    out.unique = in.unique;
    out.error = -error;
    out.len = uint32_t(sizeof out + (error ? 0 : size));
    iovec parts[2] = {{&out, sizeof out}, {const_cast<void*>(body), error ? 0 : size}};
    // The kernel takes a reply whole or not at all; one it refuses (a request interrupted
    // meanwhile) needs nothing more.
    [[maybe_unused]] ssize_t n = ::writev(fd, parts, body && !error ? 2 : 1);
}

}  // namespace

bool HeldMount::mount(const std::string& dir, std::map<std::string, std::string> files, const std::string& held,
                      std::string& why) {
    dir_ = dir;
    files_ = std::move(files);
    held_ = held;
    fuse_ = cdd::UniqueFd(::open("/dev/fuse", O_RDWR | O_CLOEXEC));
    if (!fuse_) {
        error_ = errno;
        why = std::string("/dev/fuse: ") + std::strerror(errno);
        return false;
    }
    stop_ = cdd::UniqueFd(::eventfd(0, EFD_CLOEXEC));
    // The kernel is given the device by its descriptor number, so fuse_ must be open by now;
    // rootmode is octal and marks the root as a directory.
    std::string options = "fd=" + std::to_string(fuse_.get()) + ",rootmode=40000,user_id=" +
                          std::to_string(::getuid()) + ",group_id=" + std::to_string(::getgid());
    if (::mount("korva-held", dir.c_str(), "fuse.korva-held", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        error_ = errno;
        why = "mount of a FUSE file system: " + std::string(std::strerror(errno));
        return false;
    }
    mounted_ = true;
    thread_ = std::thread([this] { serve(); });
    return true;
}

HeldMount::~HeldMount() {
    // The gate opens first because the thread may be waiting at it inside a read, and join() would
    // then never return.
    gate.open();
    // MNT_DETACH takes the mount out of the tree even while a process has a file open, where a
    // plain unmount would fail with EBUSY.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    if (thread_.joinable()) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(stop_.get(), &one, sizeof one);
        thread_.join();
    }
    // Closing the device ends the connection: what is still asked of it fails.
    fuse_.reset();
}

void HeldMount::serve() {
    std::vector<std::string> names;
    for (const auto& [name, contents] : files_) names.push_back(name);
    auto contentsOf = [&](uint64_t node) -> const std::string* {
        // Node 1 is the root, so null stands for the directory as well as for an unknown node.
        // With files "a" and "b", node 2 is "a" and node 3 is "b"; the test against 2 comes first
        // because the unsigned subtraction would wrap.
        return node >= 2 && node - 2 < names.size() ? &files_[names[node - 2]] : nullptr;
    };
    // The kernel refuses a read into a buffer too small for the largest write request, so there is
    // room for headers beyond kMaxWrite.
    std::vector<char> buffer(kMaxWrite + 64 * 1024);
    for (;;) {
        pollfd fds[2] = {{fuse_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        ssize_t n = ::read(fuse_.get(), buffer.data(), buffer.size());
        if (n < 0) {
            // A request interrupted before it was read, or nothing there after all.
            if (errno == EINTR || errno == ENOENT || errno == EAGAIN) continue;
            return;  // unmounted
        }
        if (size_t(n) < sizeof(fuse_in_header)) continue;
        fuse_in_header in;
        std::memcpy(&in, buffer.data(), sizeof in);
        const char* arg = buffer.data() + sizeof in;
        int fd = fuse_.get();
        switch (in.opcode) {
            case FUSE_INIT: {
                fuse_init_in init;
                std::memcpy(&init, arg, sizeof init);
                fuse_init_out out{};
                out.major = FUSE_KERNEL_VERSION;
                out.minor = FUSE_KERNEL_MINOR_VERSION;
                out.max_readahead = init.max_readahead;
                out.max_background = 16;
                out.congestion_threshold = 12;
                out.max_write = kMaxWrite;
                out.time_gran = 1;
                reply(fd, in, 0, &out, sizeof out);
                break;
            }
            case FUSE_LOOKUP: {
                std::string name(arg);
                auto at = std::find(names.begin(), names.end(), name);
                if (in.nodeid != FUSE_ROOT_ID || at == names.end()) {
                    reply(fd, in, ENOENT);
                    break;
                }
                fuse_entry_out out{};
                out.nodeid = uint64_t(at - names.begin()) + 2;
                out.generation = 1;
                out.attr = attrOf(out.nodeid, contentsOf(out.nodeid));
                reply(fd, in, 0, &out, sizeof out);
                break;
            }
            case FUSE_GETATTR: {
                if (in.nodeid != FUSE_ROOT_ID && !contentsOf(in.nodeid)) {
                    reply(fd, in, ENOENT);
                    break;
                }
                fuse_attr_out out{};
                out.attr = attrOf(in.nodeid, contentsOf(in.nodeid));
                reply(fd, in, 0, &out, sizeof out);
                break;
            }
            case FUSE_OPEN: {
                if (!contentsOf(in.nodeid)) {
                    reply(fd, in, EISDIR);
                    break;
                }
                fuse_open_out out{};
                out.fh = in.nodeid;
                out.open_flags = FOPEN_DIRECT_IO;  // every read comes here, none from a cache
                reply(fd, in, 0, &out, sizeof out);
                break;
            }
            case FUSE_READ: {
                fuse_read_in read;
                std::memcpy(&read, arg, sizeof read);
                const std::string* contents = contentsOf(in.nodeid);
                if (!contents) {
                    reply(fd, in, EIO);
                    break;
                }
                // One thread serves the whole mount, so while it waits here the requests for the
                // other files wait too.
                if (names[in.nodeid - 2] == held_) gate.pass();
                // Both values are clamped to the contents: with 10 bytes, a read of 4096 at offset
                // 8 gets from = 8 and size = 2; at offset 20 it gets from = 10 and size = 0, which
                // the reader sees as the end of the file.
                size_t from = std::min<size_t>(read.offset, contents->size());
                size_t size = std::min<size_t>(read.size, contents->size() - from);
                reply(fd, in, 0, contents->data() + from, size);
                break;
            }
            case FUSE_FLUSH:
            case FUSE_RELEASE:
                reply(fd, in, 0);
                break;
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET:
            case FUSE_INTERRUPT:
                break;  // answered by no reply
            default:
                // Reading the directory's entries has no case above and ends here: the files can
                // be opened by name but not listed.
                reply(fd, in, ENOSYS);
        }
    }
}

}  // namespace korva::faults
