// The message loop's wait point, as the test harness and the backends see it.
#pragma once

#include <cstdint>

namespace korva::display {
struct InputEvent;
}

namespace korva::user {

// Wakes the loop from any thread (something was queued, or the clock moved).
void wakeLoop();

// The display's input sink (display::setInputSink): queues the event and wakes the loop.
void queueInput(const display::InputEvent& ev);

// Test hooks. The loop is idle when it waits with nothing queued, nothing to paint and
// no timer or alarm due; waitUntilIdle returns false when `realTimeoutMs` passes first.
bool waitUntilIdle(uint64_t realTimeoutMs);
// The clock time of the next timer or alarm (UINT64_MAX: none). Read only while idle.
uint64_t nextDeadlineMs();
// Marks the loop thread as gone so that waitUntilIdle stops waiting for it.
void loopThreadEnded();
void loopThreadStarted();

void setTimerFailure(bool fail);
int beepCount();
void resetBeeps();
// Called for each MessageBeep in a real run: the sound layer registers its tone here
// (mm::installBeepSound), as USER makes no sound itself.
void setBeepSound(void (*play)(unsigned type));

}  // namespace korva::user
