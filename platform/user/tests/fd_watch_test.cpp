// Descriptors watched by the message loop, and its idle observers.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/testing/harness.h"
#include "platform/user/fd_watch.h"

namespace {

using korva::testing::Harness;
using korva::testing::messageLoop;

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    void put(char c) const { ASSERT_EQ(::write(fds[1], &c, 1), 1); }
};

TEST(FdWatch, ReadyDescriptorRunsItsCallbackOnTheLoopThread) {
    Pipe pipe;
    std::string got;
    std::atomic<int> calls{0};
    std::thread::id loopThread, callbackThread;
    int id = 0;
    Harness h(messageLoop([&] {
        loopThread = std::this_thread::get_id();
        id = korva::user::watchFd(pipe.fds[0], POLLIN, [&] {
            callbackThread = std::this_thread::get_id();
            char c;
            if (::read(pipe.fds[0], &c, 1) == 1) got += c;
            ++calls;
        });
    }));
    ASSERT_GT(id, 0);
    EXPECT_EQ(got, "");
    // Each write wakes the sleeping loop by itself: nothing else happens in the program.
    for (char c : std::string("abc")) {
        int before = calls.load();
        pipe.put(c);
        for (int i = 0; i < 10000 && calls.load() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        h.waitIdle();
    }
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(callbackThread, loopThread);

    // After unwatching, data waits unread.
    h.call([&] { korva::user::unwatchFd(id); });
    pipe.put('d');
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    h.waitIdle();
    EXPECT_EQ(got, "abc");
}

TEST(FdWatch, IdleObserversRunWhenTheLoopIsAboutToSleep) {
    int runs = 0, id = 0;
    HWND window = 0;
    Harness h(messageLoop([&] { id = korva::user::addIdleObserver([&] { ++runs; }); }));
    int before = runs;
    EXPECT_GE(before, 1);
    // A posted message makes one more turn and so one more idle point.
    h.call([&] { PostMessage(window, WM_USER, 0, 0); });
    EXPECT_GT(runs, before);
    h.call([&] { korva::user::removeIdleObserver(id); });
    int after = runs;
    h.call([&] { PostMessage(window, WM_USER, 0, 0); });
    EXPECT_EQ(runs, after);
}

}  // namespace
