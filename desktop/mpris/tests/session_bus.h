// A private session bus for a test (dbus-daemon --session), and running a bus client.
#pragma once

#include <string>

namespace korva::mpris::testing {

class SessionBus {
public:
    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; ok() tells. A bus shared
    // between users lets every user connect and call (its socket in a directory of its own,
    // open to all); the usual one admits this user only.
    enum class Users { one, all };
    explicit SessionBus(Users users = Users::one);
    // Stops the daemon by its PID and restores the variable.
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool ok() const { return pid_ > 0 && !address_.empty(); }
    const std::string& address() const { return address_; }

private:
    std::string address_;
    std::string previous_;
    std::string dir_;  // the shared bus's configuration and socket
    bool hadPrevious_ = false;
    int pid_ = -1;
};

struct Output {
    int status = -1;  // the exit status; -1 when it could not run
    std::string text;  // standard output, its last line end removed
};

// Runs a shell command line (a bus client) and waits for it.
Output run(const std::string& command);

// A client watching the bus's signals (dbus-monitor) into a file, stopped by its PID.
class Monitor {
public:
    explicit Monitor(const std::string& file);
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;
    bool ok() const { return pid_ > 0; }
    // How many times `member` (a signal's name) was seen so far.
    int count(const std::string& member) const;
    std::string text() const;

private:
    std::string file_;
    int pid_ = -1;
};

}  // namespace korva::mpris::testing
