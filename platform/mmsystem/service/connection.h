// A client's connection to the CD audio service: hello, requests answered in order, and
// notifications delivered from the receiving thread as they arrive.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/status.h"
#include "platform/mmsystem/service/wire.h"

namespace korva::cdd {

struct ConnectOptions {
    // Start korva-cdd when nothing listens (a test may turn this off).
    bool autoStart = true;
    // The executable to start; empty: beside this program, else the one this build made.
    std::string servicePath;
    // Passed to a service this client starts; 0 keeps the service's default.
    uint64_t idleExitMs = 0;
    // An older service that no other client uses is ended and replaced by this build's.
    bool replaceOlder = true;
};

// Called on the receiving thread for each notification.
using NotifySink = std::function<void(uint16_t window, uint16_t code, uint16_t device)>;
// Called on the receiving thread with each State message's record (after its kind), before
// any message that came after it; false when it is not one, which ends the connection.
using StateSink = std::function<bool(Reader& state)>;
// Called on the receiving thread with the reply to request `op` that came after its call
// had stopped waiting (Late).
using LateSink = std::function<void(uint16_t op, std::vector<uint8_t> reply)>;

// How long a start may wait for a service by default: a sanitized build on a loaded
// machine takes seconds.
inline constexpr std::chrono::milliseconds kStartWindow{10000};
// A call's default limit.
inline constexpr std::chrono::milliseconds kCallTimeout{20000};

class Connection {
public:
    // Connects to the running service into `out`, starting one if needed, within `limit`
    // in all. Fails, saying why, if there is no service and none could be started in
    // time; `silent` then names a service that took the connection but did not greet in
    // time.
    static kernel::Status<> open(const ConnectOptions& options, std::unique_ptr<Connection>& out,
                                 std::chrono::milliseconds limit = kStartWindow, pid_t* silent = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    enum class Answer {
        Reply,    // the reply's fields after the sequence number are in `reply`
        Unknown,  // the service does not know the request
        Late,     // no answer by the deadline; the connection stays (see below)
        None,     // the service has gone: the connection is dead for good
    };
    // Sends request `op` with `args` and waits for its answer until `deadline`. After None
    // the caller opens a new connection. After Late the answer is still owed: until it
    // has come (to the late sink) every call is Late at once and sends nothing.
    Answer call(uint16_t op, const Writer& args, std::vector<uint8_t>& reply,
                std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kCallTimeout);
    bool alive() const;
    // Whether the service has closed its end (it has ended or died), even before the
    // receiving thread has seen it: asks the socket, without waiting.
    bool hungUp() const;
    // The protocol version spoken with the service: this build's or an older service's.
    uint16_t version() const { return version_; }
    pid_t servicePid() const { return pid_; }
    // Set before the first request that can cause a notification.
    void setNotifySink(NotifySink sink);
    void setLateSink(LateSink sink);
    // Set before the Watch request.
    void setStateSink(StateSink sink);
    // The service's process as the kernel names it (to end one that is stuck).
    pid_t peerPid() const;

private:
    struct Impl;
    Connection(std::unique_ptr<Impl> impl, pid_t pid, uint16_t version);
    std::unique_ptr<Impl> impl_;
    pid_t pid_;
    uint16_t version_;
};

}  // namespace korva::cdd
