// The device side of korva-cdd: serves the protocol's requests on the in-process disc
// engine and sends each notification to the client whose command asked for it.
#pragma once

#include <memory>

#include "platform/mmsystem/service/server.h"

namespace korva::cdd {

class DeviceService : public RequestHandler {
public:
    // `server` receives the notifications; it must outlive the returned object's use.
    static std::unique_ptr<DeviceService> create();
    virtual void attach(Server& server) = 0;
};

}  // namespace korva::cdd
