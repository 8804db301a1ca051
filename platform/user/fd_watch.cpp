// The loop's watched descriptors and its idle observers.
#include "platform/user/fd_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/user/loop.h"

namespace korva::user {
namespace {

struct Watch {
    int id;
    int fd;
    short events;
    std::function<void()> ready;
    bool armed = true;     // the helper thread polls it
    bool pending = false;  // ready, its callback not yet run
};

// An eventfd, closed once.
class EventFd {
public:
    EventFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~EventFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;
    int get() const { return fd_; }
    void signal() const {
        uint64_t one = 1;
        while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
    void drain() const {
        uint64_t count;
        while (::read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }

private:
    int fd_;
};

struct Watcher {
    std::mutex lock;
    std::vector<Watch> watches;
    int nextId = 1;
    EventFd control;  // tells the helper thread that the set of armed descriptors changed
    bool threadStarted = false;
    std::atomic<bool> anyPending{false};
    bool running = false;  // callbacks are running on the loop's thread

    // Sleeps in poll() until an armed descriptor is ready, marks it and wakes the loop.
    // The descriptor is not polled again until its callback has run, so a descriptor that
    // stays readable cannot make the thread spin.
    void helper() {
        std::vector<pollfd> fds;
        std::vector<int> ids;
        for (;;) {
            fds.assign(1, pollfd{control.get(), POLLIN, 0});
            ids.assign(1, 0);
            {
                std::lock_guard g(lock);
                for (const Watch& w : watches)
                    if (w.armed) {
                        fds.push_back(pollfd{w.fd, w.events, 0});
                        ids.push_back(w.id);
                    }
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents) control.drain();
            bool woke = false;
            {
                std::lock_guard g(lock);
                for (size_t i = 1; i < fds.size(); ++i) {
                    if (!fds[i].revents) continue;
                    for (Watch& w : watches)
                        if (w.id == ids[i] && w.armed) {
                            w.armed = false;
                            w.pending = true;
                            woke = true;
                        }
                }
                if (woke) anyPending = true;
            }
            if (woke) wakeLoop();
        }
    }
};

// Never destroyed: the helper thread may be in poll() while the process exits.
Watcher& watcher() {
    static Watcher* w = new Watcher;
    return *w;
}

struct Observer {
    int id;
    std::function<void()> fn;
};
std::vector<Observer> observers;  // the loop's thread only
int nextObserverId = 1;
bool observing = false;

}  // namespace

int watchFd(int fd, short events, std::function<void()> ready) {
    Watcher& w = watcher();
    std::lock_guard g(w.lock);
    if (w.control.get() < 0 || fd < 0) return 0;
    if (!w.threadStarted) {
        try {
            std::thread([&w] { w.helper(); }).detach();
        } catch (const std::system_error&) {
            return 0;
        }
        w.threadStarted = true;
    }
    int id = w.nextId++;
    w.watches.push_back(Watch{id, fd, events, std::move(ready)});
    w.control.signal();
    return id;
}

void unwatchFd(int id) {
    Watcher& w = watcher();
    std::lock_guard g(w.lock);
    std::erase_if(w.watches, [id](const Watch& x) { return x.id == id; });
    w.control.signal();
}

bool fdWatchesPending() {
    Watcher& w = watcher();
    return w.anyPending.load() && !w.running;
}

void runReadyFdWatches() {
    Watcher& w = watcher();
    if (!w.anyPending.load() || w.running) return;
    std::vector<std::pair<int, std::function<void()>>> due;
    {
        std::lock_guard g(w.lock);
        w.anyPending = false;
        for (Watch& x : w.watches)
            if (x.pending) {
                x.pending = false;
                due.emplace_back(x.id, x.ready);
            }
    }
    w.running = true;
    for (auto& entry : due) {
        int id = entry.first;
        bool present;
        {
            std::lock_guard g(w.lock);
            present = std::any_of(w.watches.begin(), w.watches.end(), [id](const Watch& x) { return x.id == id; });
        }
        if (present) entry.second();
    }
    w.running = false;
    // Polled again only now that their callbacks have taken what was there.
    std::lock_guard g(w.lock);
    for (Watch& x : w.watches)
        for (auto& d : due)
            if (x.id == d.first) x.armed = true;
    w.control.signal();
}

int addIdleObserver(std::function<void()> observer) {
    int id = nextObserverId++;
    observers.push_back(Observer{id, std::move(observer)});
    return id;
}

void removeIdleObserver(int id) {
    std::erase_if(observers, [id](const Observer& o) { return o.id == id; });
}

void runIdleObservers() {
    if (observing) return;
    observing = true;
    // A copy: an observer may remove itself.
    std::vector<Observer> now = observers;
    for (Observer& o : now) o.fn();
    observing = false;
}

}  // namespace korva::user
