// The null sink: takes the samples at the pace of the real clock, a quarter of a second at
// a time, and drops them. It sleeps while nothing plays.
#include <algorithm>
#include <vector>

#include "platform/mmsystem/clocked_sink.h"

namespace korva::mm {
namespace {

class NullSink : public ClockedSink {
public:
    NullSink(RenderFn render, DrainedFn drained) : ClockedSink(std::move(render), std::move(drained)) { startThread(); }
    ~NullSink() override { stopThread(); }
    bool capture() const override { return false; }
    const char* name() const override { return "null sink"; }

    uint64_t stop() override {
        std::scoped_lock g(renderLock_, lock_);
        uint64_t heard = running_ ? heardLocked(std::chrono::steady_clock::now()) : taken_;
        uint64_t dropped = taken_ - std::min(taken_, heard);
        running_ = false;
        taken_ = 0;
        return dropped;
    }
    uint64_t pending() const override {
        std::lock_guard g(lock_);
        if (!running_) return 0;
        uint64_t heard = heardLocked(std::chrono::steady_clock::now());
        return taken_ - std::min(taken_, heard);
    }

private:
    static constexpr size_t kBuffer = kRate / 4;

    uint64_t heardLocked(std::chrono::steady_clock::time_point now) const {
        using namespace std::chrono;
        return uint64_t(duration_cast<microseconds>(now - start_).count()) * kRate / 1000000;
    }

    void turn(Lock& g) override {
        using namespace std::chrono;
        auto now = steady_clock::now();
        uint64_t heard = heardLocked(now);
        if (ended_) {
            if (heard >= taken_) {
                drained(g);
                return;
            }
        } else if (taken_ < heard + kBuffer) {
            // One to two buffers ahead of the clock.
            size_t want = size_t(std::min<uint64_t>(heard + 2 * kBuffer - taken_, 2 * kBuffer));
            Rendered r;
            if (!render(g, scratch_.data(), want, r)) return;  // stopped meanwhile
            taken_ += r.samples;
            // The drive behind: what is missing passes as silence, as on a device.
            if (r.samples < want && taken_ < heard) taken_ = heard;
            if (r.end) ended_ = true;
            if (r.samples > 0 || r.end) return;
            changed_.wait_for(g, milliseconds(20));  // nothing to take yet
            return;
        }
        uint64_t next = ended_ ? taken_ : taken_ - kBuffer;
        auto at = start_ + microseconds(next * 1000000 / kRate);
        changed_.wait_until(g, std::max(at, now + milliseconds(5)));
    }

    std::vector<int16_t> scratch_ = std::vector<int16_t>(4 * kBuffer);
};

}  // namespace

std::unique_ptr<AudioSink> openNullSink(RenderFn render, DrainedFn drained) {
    return std::make_unique<NullSink>(std::move(render), std::move(drained));
}

}  // namespace korva::mm
