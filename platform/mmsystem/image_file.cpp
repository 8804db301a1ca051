/*
 * Opens regular files and reads them whole under a size limit, reporting failures as text that
 * names the path. readSmallFile() joins the other two: it opens, compares the size found at
 * opening with the limit, then reads.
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
        file.fd.reset();
        file.error = "\"" + path + "\"" + (errno == EINVAL ? " is not a file" : std::string(": ") + std::strerror(errno));
        return file;
    }
    file.size = uint64_t(st.st_size);
    return file;
}

bool readAll(int fd, size_t limit, std::string& text) {
    text.clear();
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(buffer, size_t(n));
        // Checked after appending, so on failure `text` can hold up to one buffer more than the
        // limit. Counting here also catches a file that grew after it was opened.
        if (text.size() > limit) return false;
    }
}

std::string readSmallFile(const std::string& path, size_t limit, std::string& text) {
    text.clear();
    RegularFile file = openRegularFile(path);
    if (!file.fd.ok()) return file.error;
    if (file.size > limit) return "\"" + path + "\" is too large";
    if (!readAll(file.fd.get(), limit, text)) return "\"" + path + "\" cannot be read";
    return "";
}

}  // namespace korva::mm
