#include "platform/mmsystem/service/runtime_dir.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>

#include "platform/kernel/private_dir.h"

namespace korva::cdd {

bool prepareServiceDir(const std::string& dir, ServicePaths& out, std::string& error) {
    if (!kernel::preparePrivateDirectory(dir, error)) return false;
    out.dir = dir;
    out.socket = dir + "/cdd.sock";
    out.lock = dir + "/cdd.lock";
    out.log = dir + "/cdd.log";
    if (out.socket.size() >= sizeof(sockaddr_un{}.sun_path)) {
        error = "socket path too long: " + out.socket;
        return false;
    }
    return true;
}

// Without XDG_RUNTIME_DIR the service lives under the user's home, which no other user
// can occupy (a fixed name in /tmp could be taken first by anyone).
bool resolveServicePaths(ServicePaths& out, std::string& error) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') return prepareServiceDir(std::string(xdg) + "/korva", out, error);
    std::string dir = kernel::privateCacheDirectory(error);
    if (dir.empty()) {
        error = "no directory for the service: XDG_RUNTIME_DIR is unset and " + error;
        return false;
    }
    return prepareServiceDir(dir, out, error);
}

}  // namespace korva::cdd
