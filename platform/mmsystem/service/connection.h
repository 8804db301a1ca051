// A client's connection to the CD audio service: hello, requests answered in order, and
// notifications delivered from the receiving thread as they arrive.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mmsystem/service/wire.h"

namespace korva::cdd {

struct ConnectOptions {
    // Start korva-cdd when nothing listens (a test may turn this off).
    bool autoStart = true;
    // The executable to start; empty: beside this program, else the one this build made.
    std::string servicePath;
    // Passed to a service this client starts; 0 keeps the service's default.
    uint64_t idleExitMs = 0;
};

// Called on the receiving thread for each notification.
using NotifySink = std::function<void(uint16_t window, uint16_t code, uint16_t device)>;

class Connection {
public:
    // Connects to the running service, starting one if needed. Null with a message if
    // there is no service and none could be started.
    static std::unique_ptr<Connection> open(const ConnectOptions& options, std::string& error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    enum class Answer {
        Reply,    // the reply's fields after the sequence number are in `reply`
        Unknown,  // the service does not know the request
        None,     // the service has gone: the connection is dead for good
    };
    // Sends request `op` with `args` and waits for its answer. After None the caller opens
    // a new connection.
    Answer call(uint16_t op, const Writer& args, std::vector<uint8_t>& reply);
    bool alive() const;
    // The protocol version spoken with the service: this build's or an older service's.
    uint16_t version() const { return version_; }
    pid_t servicePid() const { return pid_; }
    // Set before the first request that can cause a notification.
    void setNotifySink(NotifySink sink);

private:
    struct Impl;
    Connection(std::unique_ptr<Impl> impl, pid_t pid, uint16_t version);
    std::unique_ptr<Impl> impl_;
    pid_t pid_;
    uint16_t version_;
};

}  // namespace korva::cdd
