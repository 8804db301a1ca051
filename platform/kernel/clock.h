// The layer's one clock: real time in normal runs, a virtual clock that only a test
// advances. Timers, beeps, the simulated drive and device notifications all read it.
#pragma once

#include <cstdint>
#include <functional>

namespace korva::clock {

// Milliseconds since the layer started (real) or since the test began (virtual).
uint64_t nowMs();

// Switches to the virtual clock, starting at `startMs`. Call before the program starts.
void useVirtual(uint64_t startMs = 0);
bool isVirtual();
// Moves the virtual clock forward; only the test thread calls this.
void advanceVirtual(uint64_t ms);
void setVirtual(uint64_t ms);

// Alarms: a function run on the message-loop thread when the clock reaches `atMs`.
// They let a device schedule work (the end of a play range) on the same clock as timers.
using AlarmId = uint64_t;
AlarmId addAlarm(uint64_t atMs, std::function<void()> fn);
void cancelAlarm(AlarmId id);
// Runs every alarm that is due; returns how many ran. Called by the message loop.
int runDueAlarms();
// Time of the next alarm, or UINT64_MAX.
uint64_t nextAlarmMs();
// Drops every alarm (tests, between programs).
void clearAlarms();

}  // namespace korva::clock
