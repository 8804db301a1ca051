// The headless backend: the framebuffer is the only output. Its wait() sleeps on a
// condition variable until wake() or the real-clock deadline.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>

#include "platform/display/backend.h"
#include "platform/kernel/clock.h"

namespace korva::display {

namespace {

std::mutex wakeMutex;
std::condition_variable wakeSignal;
bool woken = false;

bool openHeadless() { return true; }
void closeHeadless() {}
void presentHeadless() {}

void waitHeadless(uint64_t deadlineMs) {
    std::unique_lock lock(wakeMutex);
    if (deadlineMs == UINT64_MAX) {
        wakeSignal.wait(lock, [] { return woken; });
    } else {
        uint64_t now = clock::nowMs();
        // Bounded so that a far deadline cannot overflow the clock; the caller waits again.
        uint64_t ms = deadlineMs > now ? std::min<uint64_t>(deadlineMs - now, INT32_MAX) : 0;
        if (ms > 0) wakeSignal.wait_for(lock, std::chrono::milliseconds(ms), [] { return woken; });
    }
    // One wake covers everything that happened before this return.
    woken = false;
}

void wakeHeadless() {
    {
        std::lock_guard lock(wakeMutex);
        woken = true;
    }
    wakeSignal.notify_one();
}

}  // namespace

const Backend headlessBackend = {
    .name = "headless",
    .open = openHeadless,
    .close = closeHeadless,
    .present = presentHeadless,
    .wait = waitHeadless,
    .wake = wakeHeadless,
};

}  // namespace korva::display
