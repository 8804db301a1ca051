// Where input events go: the sink USER registers, or a short wait until it does.
#include "platform/display/input.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace korva::display {

namespace {

std::mutex sinkLock;
InputSink sink = nullptr;
std::vector<InputEvent> early;  // pushed before a sink was registered

DisplayLostHandler lostHandler = nullptr;
std::atomic<DropSink> drops{nullptr};

}  // namespace

void setDisplayLostHandler(DisplayLostHandler handler) { lostHandler = handler; }

void displayLost() {
    DisplayLostHandler handler = lostHandler;
    lostHandler = nullptr;
    if (handler) handler();
}

void setDropSink(DropSink sink) { drops.store(sink); }
DropSink dropSink() { return drops.load(); }

void pushInput(const InputEvent& ev) {
    // The sink is called under the lock, so that events from several threads keep the
    // order in which they were pushed, the early ones first.
    std::lock_guard<std::mutex> g(sinkLock);
    if (!sink) {
        early.push_back(ev);
        return;
    }
    sink(ev);
}

void setInputSink(InputSink s) {
    std::lock_guard<std::mutex> g(sinkLock);
    sink = s;
    if (!sink) return;
    for (const InputEvent& ev : early) sink(ev);
    early.clear();
}

}  // namespace korva::display
