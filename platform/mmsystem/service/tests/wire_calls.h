// The service's Open and Command calls made by hand over one connection, for the tests that
// talk to a service as a client does. A call that fails answers the error 0xFFFFFFFF.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/mmsystem/service/connection.h"
#include "platform/mmsystem/service/ops.h"

namespace korva::cdd {

inline OpenReply callOpen(Connection* conn, const OpenRequest& request) {
    Writer args;
    put(args, request);
    std::vector<uint8_t> body;
    OpenReply reply{.error = 0xFFFFFFFF};
    if (!conn || !conn->call(static_cast<uint16_t>(Op::Open), args, body)) return reply;
    Reader r(body);
    EXPECT_TRUE(get(r, reply) && r.complete());
    return reply;
}

inline mm::DeviceReply callCommand(Connection* conn, uint16_t device, const mm::DeviceCommand& cmd) {
    Writer args;
    args.u16(device);
    put(args, cmd);
    std::vector<uint8_t> body;
    mm::DeviceReply reply{.error = 0xFFFFFFFF};
    if (!conn || !conn->call(static_cast<uint16_t>(Op::Command), args, body)) return reply;
    Reader r(body);
    EXPECT_TRUE(get(r, reply) && r.complete());
    return reply;
}

}  // namespace korva::cdd
