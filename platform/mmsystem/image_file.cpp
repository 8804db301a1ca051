#include "platform/mmsystem/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/file_replace.h"

namespace korva::mm {

ImageFile openImageFile(const std::string& path) {
    ImageFile file;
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

std::string readImageText(const std::string& path, size_t limit, std::string& text) {
    text.clear();
    ImageFile file = openImageFile(path);
    if (!file.fd.ok()) return file.error;
    if (file.size > limit) return "\"" + path + "\" is too large";
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(file.fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "\"" + path + "\": " + std::strerror(errno);
        if (n == 0) return "";
        text.append(buffer, size_t(n));
        if (text.size() > limit) return "\"" + path + "\" is too large";
    }
}

}  // namespace korva::mm
