// Files dropped on the program's windows: each is noted while the display's events are
// read and taken as the disc once the loop has nothing else to do, so that a box about
// it runs its own loop outside the display's.
#include <mutex>
#include <string>
#include <vector>

#include "platform/display/input.h"
#include "platform/entry/disc_handoff.h"
#include "platform/user/fd_watch.h"
#include "platform/user/front.h"
#include "platform/win16.h"

namespace korva::entry {
namespace {

std::mutex lock;
std::vector<std::string> dropped;

void noteDrop(const std::string& path) {
    std::lock_guard g(lock);
    dropped.push_back(path);
}

// One drop may bring several files: the program has one disc, the first of them.
void takeDropped() {
    std::vector<std::string> now;
    {
        std::lock_guard g(lock);
        now.swap(dropped);
    }
    if (now.empty()) return;
    kernel::Status<> taken = takeDisc(now.front(), "/");
    if (taken) return;
    std::string text = "Unable to open the CD Audio device\n" + taken.message;
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(user::mainWindow(), text.c_str(), "Error", MB_ICONEXCLAMATION | MB_OK);
}

}  // namespace

void takeDroppedFiles() {
    display::setDropSink(noteDrop);
    user::addIdleObserver(takeDropped);
}

}  // namespace korva::entry
