// Arbitrary bytes through the service's framing and every decoder of a body:
// nothing may read out of bounds, and a body is either decoded whole or refused.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/mmsystem/service/ops.h"
#include "platform/mmsystem/service/wire.h"

using namespace korva::cdd;
namespace mm = korva::mm;

namespace {

// A record read from arbitrary bytes is read whole or refused; what it holds encodes again
// to the bytes it came from.
template <class T>
void decodes(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    T v{};
    if (!getWhole(r, v)) return;
    Writer w;
    put(w, v);
    if (!std::equal(w.body().begin(), w.body().end(), bytes.begin(), bytes.end())) __builtin_trap();
}

}  // namespace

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
            // The body after a request's header, as the arguments and as the reply of
            // every request in the table.
            Reader head(body);
            head.u8();
            head.u32();
            head.u16();
            std::span<const uint8_t> rest(body.data() + (body.size() - head.remaining()), head.remaining());
#define KORVA_CDD_ROW(name, number, version, Args, Reply) \
    decodes<Args>(rest);                                  \
    decodes<Reply>(rest);
            KORVA_CDD_REQUESTS(KORVA_CDD_ROW)
#undef KORVA_CDD_ROW
            // And the body after its kind as a State message's record.
            decodes<WatchState>(std::span<const uint8_t>(body.data() + 1, body.size() - 1));
        }
        in.append(data + half, size - half);
    }
    return 0;
}
