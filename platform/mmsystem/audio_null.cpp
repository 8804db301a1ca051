// The null sink: takes the samples at the pace of the real clock, a quarter of a second at
// a time, and drops them. It sleeps while nothing plays.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mmsystem/audio_out.h"

namespace korva::mm {
namespace {

constexpr uint64_t kRate = 44100;
constexpr size_t kBuffer = kRate / 4;

class NullSink : public AudioSink {
public:
    NullSink(RenderFn render, DrainedFn drained) : render_(std::move(render)), drained_(std::move(drained)) {
        thread_ = std::thread([this] { run(); });
    }
    ~NullSink() override {
        {
            std::lock_guard g(lock_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    bool capture() const override { return false; }
    const char* name() const override { return "null sink"; }

    void start() override {
        {
            std::lock_guard g(lock_);
            running_ = true;
            ended_ = false;
            taken_ = 0;
            start_ = std::chrono::steady_clock::now();
        }
        changed_.notify_all();
    }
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
    uint64_t heardLocked(std::chrono::steady_clock::time_point now) const {
        using namespace std::chrono;
        return uint64_t(duration_cast<microseconds>(now - start_).count()) * kRate / 1000000;
    }

    void run() {
        using namespace std::chrono;
        std::vector<int16_t> scratch(4 * kBuffer);
        std::unique_lock g(lock_);
        for (;;) {
            changed_.wait(g, [&] { return quit_ || running_; });
            if (quit_) return;
            auto now = steady_clock::now();
            uint64_t heard = heardLocked(now);
            if (ended_) {
                if (heard >= taken_) {
                    running_ = false;
                    g.unlock();
                    drained_(false);
                    g.lock();
                    continue;
                }
            } else if (taken_ < heard + kBuffer) {
                // One to two buffers ahead of the clock.
                size_t want = size_t(std::min<uint64_t>(heard + 2 * kBuffer - taken_, 2 * kBuffer));
                g.unlock();
                Rendered r;
                {
                    std::lock_guard rg(renderLock_);
                    r = render_(scratch.data(), want);
                }
                g.lock();
                if (!running_) continue;  // stopped meanwhile
                taken_ += r.samples;
                // The drive behind: what is missing passes as silence, as on a device.
                if (r.samples < want && taken_ < heard) taken_ = heard;
                if (r.end) ended_ = true;
                if (r.samples > 0 || r.end) continue;
                changed_.wait_for(g, milliseconds(20));  // nothing to take yet
                continue;
            }
            uint64_t next = ended_ ? taken_ : taken_ - kBuffer;
            auto at = start_ + microseconds(next * 1000000 / kRate);
            changed_.wait_until(g, std::max(at, now + milliseconds(5)));
        }
    }

    RenderFn render_;
    DrainedFn drained_;
    mutable std::mutex lock_;
    std::mutex renderLock_;  // held while render_ runs, so that stop() waits for it
    std::condition_variable changed_;
    bool quit_ = false;
    bool running_ = false;
    bool ended_ = false;
    uint64_t taken_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioSink> openNullSink(RenderFn render, DrainedFn drained) {
    return std::make_unique<NullSink>(std::move(render), std::move(drained));
}

}  // namespace korva::mm
