#include "platform/mmsystem/service/runtime_dir.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>

#include "platform/kernel/private_dir.h"

namespace korva::cdd {

kernel::Status<> prepareServiceDir(const std::string& dir, ServicePaths& out) {
    if (kernel::Status<> prepared = kernel::preparePrivateDirectory(dir); !prepared) return prepared;
    out.dir = dir;
    out.socket = dir + "/cdd.sock";
    out.lock = dir + "/cdd.lock";
    out.log = dir + "/cdd.log";
    if (out.socket.size() >= sizeof(sockaddr_un{}.sun_path))
        return kernel::failure(ENAMETOOLONG, "socket path too long: " + out.socket);
    return {};
}

// Without XDG_RUNTIME_DIR the service lives under the user's home, which no other user
// can occupy (a fixed name in /tmp could be taken first by anyone).
kernel::Status<> resolveServicePaths(ServicePaths& out) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') return prepareServiceDir(std::string(xdg) + "/korva", out);
    std::string dir;
    if (kernel::Status<> cache = kernel::privateCacheDirectory(dir); !cache)
        return kernel::prefixed("no directory for the service: XDG_RUNTIME_DIR is unset and ", cache);
    return prepareServiceDir(dir, out);
}

}  // namespace korva::cdd
