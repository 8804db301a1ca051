// Arbitrary bytes from a client through the service's framing and every decoder it uses:
// nothing may read out of bounds, and a body is either decoded whole or refused.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mmsystem/service/ops.h"
#include "platform/mmsystem/service/wire.h"

using namespace korva::cdd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FrameBuffer in;
    // Split the input in two deliveries, as a stream would.
    size_t half = size / 2;
    in.append(data, half);
    std::vector<uint8_t> body;
    for (int round = 0; round < 2; ++round) {
        for (;;) {
            auto state = in.next(body);
            if (state != FrameBuffer::State::Ready) break;
            if (body.empty() || body.size() > kMaxBody) __builtin_trap();
            {
                Reader r(body);
                r.u8();
                r.u32();
                r.u16();
                OpenRequest open;
                get(r, open);
                (void)r.complete();
            }
            {
                Reader r(body);
                korva::mm::DeviceCommand cmd;
                bool ok = get(r, cmd);
                if (ok && r.remaining() > body.size()) __builtin_trap();
            }
            {
                Reader r(body);
                AUXCAPS caps;
                if (get(r, caps) && caps.szPname[sizeof caps.szPname - 1] != '\0') __builtin_trap();
            }
            {
                Reader r(body);
                OpenReply reply;
                get(r, reply);
                if (reply.message.size() > kMaxText) __builtin_trap();
            }
        }
        in.append(data + half, size - half);
    }
    return 0;
}
