// Profile files on disk: read whole, replaced atomically.
#include "platform/kernel/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "platform/kernel/file_places.h"
#include "platform/kernel/module.h"

namespace korva::kernel::profile {
namespace {

// A file descriptor closed by the destructor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }
    void reset(int fd = -1) {
        close();
        fd_ = fd;
    }

private:
    int fd_;
};

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A symbolic link is followed, so that its target is replaced and the link stays.
std::string followLink(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real) == nullptr) return path;
    return real;
}

}  // namespace

std::string resolvePath(const char* fileName) {
    std::string name = fileName;
    if (name.find('/') == std::string::npos) name = moduleDirectory() + "/" + name;
    return profileLocation(name);
}

ReadStatus readFile(const std::string& path, std::string& text) {
    text.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadStatus::Failed;
        }
        if (n == 0) return ReadStatus::Ok;
        text.append(buffer, static_cast<size_t>(n));
    }
}

bool replaceFile(const std::string& requested, const std::string& text) {
    std::string path = followLink(requested);
    std::string dir = directoryOf(path);

    struct stat old;
    bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return false;

    // O_EXCL with a random name: never opens someone else's file; the mode 0666 lets the
    // umask decide the permissions of a new file, as a plain create would.
    std::random_device random;
    std::string temp;
    Fd fd;
    for (int attempt = 0; attempt < 20 && !fd.ok(); ++attempt) {
        temp = path + ".tmp" + std::to_string(random() % 1000000);
        fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd.ok() && errno != EEXIST) return false;
    }
    if (!fd.ok()) return false;

    bool ok = writeAll(fd.get(), text);
    if (ok && exists) ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
    if (ok) ok = ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Flush the directory entry too, so that the rename itself survives a crash.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.ok()) ::fsync(dirFd.get());
    return true;
}

}  // namespace korva::kernel::profile
