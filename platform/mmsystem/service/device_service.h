// The device side of korva-cdd: serves the protocol's requests on the in-process disc
// engine and sends each notification to the client whose command asked for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/kernel/status.h"
#include "platform/mmsystem/service/server.h"

namespace korva::cdd {

struct DeviceOptions {
    // A client waits this long at most for the drive or image it opens.
    int64_t openLimitMs = 10000;
    // Selects the drive for a [cdaudio] drive value, beside the loop; fails saying why the
    // value is no good. The in-process device's selection when empty.
    std::function<kernel::Status<>(const std::string& value, const std::string& baseDir)> select;
};

class DeviceService : public RequestHandler {
public:
    // `server` receives the notifications; it must outlive the returned object's use.
    static std::unique_ptr<DeviceService> create(DeviceOptions options = {});
    virtual void attach(Server& server) = 0;
};

}  // namespace korva::cdd
