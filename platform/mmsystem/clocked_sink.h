// What the null and capture sinks share: a thread of their own that takes samples for a
// play at the pace of the real clock, sleeping while nothing plays, and the render call
// made with the sink's state unlocked but under a lock of its own, so that stop() can wait
// for a render under way.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/mmsystem/audio_out.h"

namespace korva::mm {

class ClockedSink : public AudioSink {
public:
    void start() override {
        {
            std::lock_guard g(lock_);
            running_ = true;
            ended_ = false;
            taken_ = 0;
            start_ = std::chrono::steady_clock::now();
            restarted();
        }
        changed_.notify_all();
    }

protected:
    static constexpr uint64_t kRate = 44100;
    using Lock = std::unique_lock<std::mutex>;

    ClockedSink(RenderFn render, DrainedFn drained) : render_(std::move(render)), drained_(std::move(drained)) {}
    // The thread runs turn() once the object is whole: the derived sink starts it last in
    // its constructor and stops it first in its destructor.
    void startThread() { thread_ = std::thread([this] { run(); }); }
    void stopThread() {
        {
            std::lock_guard g(lock_);
            quit_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // One turn of the thread while a play runs, under `g`; it waits on changed_ as it needs.
    virtual void turn(Lock& g) = 0;
    // start()'s own part, under the lock.
    virtual void restarted() {}

    // Up to `want` samples into `out`, rendered with `g` released. Then false when the play
    // was stopped before the render: its samples are dropped. `g` is taken again before the
    // render lock goes, so that a stop() cannot fall between the render and the caller
    // queueing its samples: it would drop samples the engine counts as queued, and the
    // paused position would lie ahead of what was heard.
    bool render(Lock& g, int16_t* out, size_t want, Rendered& r) {
        g.unlock();
        {
            std::lock_guard rg(renderLock_);
            r = render_(out, want);
            g.lock();
        }
        return running_;
    }
    // The play's last sample heard: the play ends and the engine is told, unlocked.
    void drained(Lock& g) {
        running_ = false;
        g.unlock();
        drained_(false);
        g.lock();
    }

    mutable std::mutex lock_;
    std::mutex renderLock_;  // held while render_ runs, so that stop() waits for it
    std::condition_variable changed_;
    bool running_ = false;
    bool ended_ = false;  // the play's last sample taken
    uint64_t taken_ = 0;  // stereo samples taken since start()
    std::chrono::steady_clock::time_point start_;

private:
    void run() {
        Lock g(lock_);
        for (;;) {
            changed_.wait(g, [&] { return quit_ || running_; });
            if (quit_) return;
            turn(g);
        }
    }

    RenderFn render_;
    DrainedFn drained_;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace korva::mm
