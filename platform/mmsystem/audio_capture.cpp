// The capture sink: a model of the sound server's stream for tests. It keeps up to two
// seconds queued, takes half a second at a time, plays ten milliseconds at a time at the
// pace of the real clock, and appends what it has played to a file, so that a test counts
// in the file what a listener heard: audio still queued when a play stops never reaches it.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mmsystem/audio_out.h"

namespace korva::mm {
namespace {

constexpr uint64_t kRate = 44100;
constexpr uint64_t kTarget = 2 * kRate;
constexpr uint64_t kMinRequest = kRate / 2;
constexpr auto kStep = std::chrono::milliseconds(10);

class CaptureSink : public AudioSink {
public:
    CaptureSink(std::FILE* file, RenderFn render, DrainedFn drained)
        : file_(file), render_(std::move(render)), drained_(std::move(drained)) {
        thread_ = std::thread([this] { run(); });
    }
    ~CaptureSink() override {
        {
            std::lock_guard g(lock_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
        std::fclose(file_);
    }
    bool capture() const override { return true; }
    const char* name() const override { return "capture"; }

    void start() override {
        {
            std::lock_guard g(lock_);
            running_ = true;
            ended_ = false;
            taken_ = heard_ = 0;
            queue_.clear();
            start_ = std::chrono::steady_clock::now();
        }
        changed_.notify_all();
    }
    uint64_t stop() override {
        std::scoped_lock g(renderLock_, lock_);
        uint64_t dropped = taken_ - heard_;
        running_ = false;
        queue_.clear();
        taken_ = heard_ = 0;
        return dropped;
    }
    uint64_t pending() const override {
        std::lock_guard g(lock_);
        return taken_ - heard_;
    }
    // As on the server, the volume applies to what is played from now on, queued or not.
    bool ownVolume() const override { return true; }
    void setVolume(uint16_t left, uint16_t right) override {
        std::lock_guard g(lock_);
        left_ = left;
        right_ = right;
    }

private:
    void run() {
        using namespace std::chrono;
        std::vector<int16_t> scratch;
        std::unique_lock g(lock_);
        for (;;) {
            changed_.wait(g, [&] { return quit_ || running_; });
            if (quit_) return;
            auto now = steady_clock::now();
            uint64_t due = uint64_t(duration_cast<microseconds>(now - start_).count()) * kRate / 1000000;
            // Play what is due; a starved output stops its clock instead of writing silence.
            uint64_t play = std::min(due, taken_) - std::min(heard_, std::min(due, taken_));
            if (play > 0) {
                std::vector<int16_t> out(queue_.begin(), queue_.begin() + std::ptrdiff_t(2 * play));
                queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(2 * play));
                for (size_t i = 0; i < out.size(); i += 2) {
                    out[i] = int16_t(int32_t(out[i]) * left_ / 65535);
                    out[i + 1] = int16_t(int32_t(out[i + 1]) * right_ / 65535);
                }
                std::fwrite(out.data(), sizeof(int16_t), out.size(), file_);
                std::fflush(file_);
                heard_ += play;
            }
            if (due > taken_ && !ended_) start_ += microseconds((due - taken_) * 1000000 / kRate);
            if (ended_ && heard_ == taken_) {
                running_ = false;
                g.unlock();
                drained_(false);
                g.lock();
                continue;
            }
            if (!ended_ && taken_ - heard_ <= kTarget - kMinRequest) {
                size_t want = size_t(kTarget - (taken_ - heard_));
                scratch.assign(2 * want, 0);
                g.unlock();
                Rendered r;
                {
                    // The queue takes what was rendered before stop() may run: a stop in
                    // between would drop samples the engine counts as queued, and the paused
                    // position would lie ahead of what was heard.
                    std::lock_guard rg(renderLock_);
                    r = render_(scratch.data(), want);
                    g.lock();
                }
                if (!running_) continue;  // stopped meanwhile
                queue_.insert(queue_.end(), scratch.begin(), scratch.begin() + std::ptrdiff_t(2 * r.samples));
                taken_ += r.samples;
                if (r.end) ended_ = true;
            }
            changed_.wait_for(g, kStep);
        }
    }

    std::FILE* file_;
    RenderFn render_;
    DrainedFn drained_;
    mutable std::mutex lock_;
    std::mutex renderLock_;  // held while render_ runs, so that stop() waits for it
    std::condition_variable changed_;
    bool quit_ = false;
    bool running_ = false;
    bool ended_ = false;
    uint64_t taken_ = 0;  // stereo samples taken since start()
    uint64_t heard_ = 0;  // ... and played into the file
    uint16_t left_ = 65535, right_ = 65535;
    std::deque<int16_t> queue_;
    std::chrono::steady_clock::time_point start_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioSink> openCaptureSink(const char* path, RenderFn render, DrainedFn drained) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        return nullptr;
    }
    return std::make_unique<CaptureSink>(f, std::move(render), std::move(drained));
}

}  // namespace korva::mm
