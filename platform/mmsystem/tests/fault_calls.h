// A drive that fails as real drives fail: libcdio's BIN/CUE driver under a table of calls
// that a test steers (unreadable sectors, the tray, a drive gone, a disc that is no audio
// CD, a read held on the test's gate). The in-process drive tests and the test-only CD audio
// service (tests/real/drive_faults) use it.
#pragma once

#include <cdio/cdio.h>
#include <linux/cdrom.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/mmsystem/cdio_calls.h"

namespace korva::mm::testing {

// A gate a test holds shut: a call that reaches it waits until it is opened.
class Gate {
public:
    void shut();
    void open();
    void pass();
    // Waits until a call is held at the gate; false when none came within 30 s.
    bool awaitHeld();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = true;
    int waiting_ = 0;
};

// What a test makes the drive do, read by the calls below on the drive's threads.
struct Faults {
    std::mutex lock;
    std::set<lsn_t> unreadable;  // sectors paranoia gives up on
    int status = CDS_DISC_OK;    // the kernel's answer; -1 with `error` for a drive gone
    int error = 0;
    bool changed = false;        // reported once by the next status
    discmode_t mode = CDIO_DISC_MODE_CD_DA;
    bool tocFails = false;
    // Where the drive says the disc's last session starts (0: a disc of one session); none:
    // the drive cannot tell, as libcdio's BIN/CUE driver cannot.
    std::optional<lsn_t> lastSession;
    std::atomic<int> reads{0};
    std::atomic<int> statusAsked{0};  // the kernel asked for the drive's state
    std::atomic<int> tocAsked{0};     // a table of contents begun (its disc mode asked)
    std::set<lsn_t> readAt;      // every sector read
    std::vector<int> speeds;     // every read speed set
    Gate readGate;
};

// libcdio's BIN/CUE driver under the faults.
std::shared_ptr<CdioCalls> faultyCalls(std::shared_ptr<Faults> f);

}  // namespace korva::mm::testing
