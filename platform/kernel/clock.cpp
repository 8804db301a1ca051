/*
 * Supplies the current time in milliseconds, from the steady clock or from a counter that callers
 * set, and holds one-shot functions until that time reaches them. An alarm is filed in two maps
 * under one lock, by due time and by id, and both entries go together when it is cancelled, run or
 * cleared. No thread is started here: due alarms run on whichever thread asks for them.
 */
#include "platform/kernel/clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>

namespace korva::clock {
namespace {

std::atomic<bool> virtualMode{false};
std::atomic<uint64_t> virtualNow{0};
const auto realStart = std::chrono::steady_clock::now();

struct Alarms {
    std::mutex lock;
    // Ordered by due time, then by id so that alarms due together run in the order made.
    std::map<std::pair<uint64_t, AlarmId>, std::function<void()>> byTime;
    // Holds the same ids as byTime. It supplies the due time that cancelAlarm needs to build the
    // full key.
    std::map<AlarmId, uint64_t> dueOf;
    AlarmId nextId = 1;
};

Alarms& alarms() {
    static Alarms a;
    return a;
}

}  // namespace

uint64_t nowMs() {
    if (virtualMode.load(std::memory_order_acquire)) return virtualNow.load(std::memory_order_acquire);
    auto d = std::chrono::steady_clock::now() - realStart;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

void useVirtual(uint64_t startMs) {
    // The time is stored before the flag, so a thread that sees virtual mode on also sees startMs
    // and not the earlier 0.
    virtualNow.store(startMs, std::memory_order_release);
    virtualMode.store(true, std::memory_order_release);
}

bool isVirtual() { return virtualMode.load(std::memory_order_acquire); }

void advanceVirtual(uint64_t ms) { virtualNow.fetch_add(ms, std::memory_order_acq_rel); }

void setVirtual(uint64_t ms) { virtualNow.store(ms, std::memory_order_release); }

AlarmId addAlarm(uint64_t atMs, std::function<void()> fn) {
    Alarms& a = alarms();
    std::lock_guard<std::mutex> g(a.lock);
    AlarmId id = a.nextId++;
    a.byTime.emplace(std::make_pair(atMs, id), std::move(fn));
    a.dueOf.emplace(id, atMs);
    return id;
}

void cancelAlarm(AlarmId id) {
    Alarms& a = alarms();
    std::lock_guard<std::mutex> g(a.lock);
    auto it = a.dueOf.find(id);
    if (it == a.dueOf.end()) return;
    a.byTime.erase(std::make_pair(it->second, id));
    a.dueOf.erase(it);
}

int runDueAlarms() {
    Alarms& a = alarms();
    int ran = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> g(a.lock);
            if (a.byTime.empty()) break;
            auto it = a.byTime.begin();
            // The clock is read afresh for each alarm: if one due at 100 moves virtual time to
            // 200, an alarm at 150 runs in this same call.
            if (it->first.first > nowMs()) break;
            fn = std::move(it->second);
            // Both entries go before the function runs, so an alarm that cancels its own id finds
            // nothing.
            a.dueOf.erase(it->first.second);
            a.byTime.erase(it);
        }
        // Run outside the lock: an alarm may add or cancel alarms.
        fn();
        ++ran;
    }
    return ran;
}

void clearAlarms() {
    Alarms& a = alarms();
    std::lock_guard<std::mutex> g(a.lock);
    a.byTime.clear();
    a.dueOf.clear();
}

uint64_t nextAlarmMs() {
    Alarms& a = alarms();
    std::lock_guard<std::mutex> g(a.lock);
    return a.byTime.empty() ? UINT64_MAX : a.byTime.begin()->first.first;
}

}  // namespace korva::clock
