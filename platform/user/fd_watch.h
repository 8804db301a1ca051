// File descriptors the message loop watches: a callback runs on the loop's thread when its
// descriptor is ready. A helper thread sleeps in poll() on every watched descriptor and
// wakes the loop when one is ready; while nothing is ready nothing runs. Works the same
// with every display backend and with the virtual clock, since it wakes the loop as
// PostMessage does.
#pragma once

#include <functional>

namespace korva::user {

// Watches `fd` for `events` (poll's POLLIN, POLLOUT...). Returns the watch's id (> 0), or
// 0 when the helper thread cannot run. The descriptor stays the caller's.
int watchFd(int fd, short events, std::function<void()> ready);
// Stops a watch; its callback does not run after this returns (on the loop's thread).
void unwatchFd(int id);

// Whether a descriptor is ready with its callback not yet run: the loop must not go to
// sleep then (its wake may have come just before it looked at its wake count).
bool fdWatchesPending();

// Runs the callbacks of the descriptors that became ready (the loop calls it each turn).
// A callback is not run again from inside itself, for instance from a modal loop.
void runReadyFdWatches();

// Callbacks run each time the loop is about to sleep with nothing to do: a place to look
// at what the last messages changed without a timer of one's own. Returns an id.
int addIdleObserver(std::function<void()> observer);
void removeIdleObserver(int id);
void runIdleObservers();

}  // namespace korva::user
