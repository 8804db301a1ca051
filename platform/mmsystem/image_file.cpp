/*
 * Opens the files of a disc image and reads its small text files whole. readSmallFile opens
 * through openRegularFile, holds the size found there against the limit, then has readAll fetch
 * the text. Failures come back as a status with an errno code, and readSmallFile puts the quoted
 * path in front of the reason.
 */
#include "platform/mmsystem/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/file_replace.h"

namespace korva::mm {

RegularFile openRegularFile(const std::string& path) {
    RegularFile file;
    file.fd = kernel::files::openRegular(path, O_RDONLY);
    struct stat st {};
    if (!file.fd.ok() || ::fstat(file.fd.get(), &st) != 0) {
        // Saved before the reset, as closing the descriptor may change errno. The reset makes a
        // failed fstat look like a failed open, so callers need only test fd.
        int error = errno;
        file.fd.reset();
        file.status = error == EINVAL ? kernel::failure(EINVAL, "\"" + path + "\" is not a file")
                                      : kernel::errnoFailure(error, "\"" + path + "\"");
        return file;
    }
    file.size = uint64_t(st.st_size);
    return file;
}

namespace {

// Reads what is left of an open file into `text`; fails on a read error (errno) or when
// it holds more than `limit` bytes (EFBIG).
kernel::Status<> readAll(int fd, size_t limit, std::string& text) {
    text.clear();
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return kernel::failure(errno, std::strerror(errno));
        if (n == 0) return {};
        text.append(buffer, size_t(n));
        // Checked after appending, so `text` can pass the limit by up to one buffer before this
        // fails.
        if (text.size() > limit) return kernel::failure(EFBIG, "it grew past " + std::to_string(limit) + " bytes");
    }
}

}  // namespace

kernel::Status<> readSmallFile(const std::string& path, size_t limit, const char* kind, std::string& text) {
    text.clear();
    RegularFile file = openRegularFile(path);
    std::string name = "\"" + path + "\"";
    if (!file.fd.ok()) {
        int code = file.status.code;
        return kernel::failure(code, name + " cannot be read: " + (code == EINVAL ? "it is not a file" : std::strerror(code)));
    }
    // Refuses early by the size at opening; a file that grows afterwards is caught in readAll.
    if (file.size > limit) return kernel::failure(EFBIG, name + " is too large for a " + kind);
    if (kernel::Status<> read = readAll(file.fd.get(), limit, text); !read)
        return kernel::failure(read.code, name + " cannot be read: " + read.message);
    return {};
}

}  // namespace korva::mm
