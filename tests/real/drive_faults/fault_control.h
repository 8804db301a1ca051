// The control line between a test and the test-only CD audio service (fault_service.cpp):
// one command a line, one answer a line, over a Unix socket the service listens on. The
// commands steer the service's drive (platform/mmsystem/tests/fault_calls.h):
//   unreadable FROM TO     sectors [FROM, TO) cannot be read
//   status disc|open|none|gone|denied
//                          a disc (put in anew) / the tray open / no disc / the drive gone /
//                          a drive this user may not open
//   mode audio|blank       the disc as it is, or a blank CD-R
//   toc ok|fail            the table of contents is read, or its read fails
//   session LSN|unknown    the drive says the disc's last session starts at LSN (0: a
//                          disc of one session), or cannot tell
//   gate shut|open         the drive's reads wait at the gate, or pass
//   held                   answered once a read waits at the gate ("held", or "not held"
//                          after 30 s)
//   reads                  how many reads the drive has made
//   asked                  "status S toc T": how often the drive's state was asked and a
//                          table of contents begun
// Every other command answers "ok"; one the service does not know, "unknown".
#pragma once

#include <memory>
#include <string>

#include "platform/mmsystem/service/unique_fd.h"
#include "platform/mmsystem/tests/fault_calls.h"

namespace korva::faults {

// The environment variable that names the control socket's path to the service.
inline constexpr const char* kControlVariable = "KORVA_FAULT_CONTROL";

// Listens at `path` and carries out each connection's commands on `faults`, on threads of
// its own for the life of the process; false when it cannot listen.
bool serveControl(const std::string& path, std::shared_ptr<mm::testing::Faults> faults);

// The test's end.
class Control {
public:
    // Connects to the service's control socket; false when nothing listens there.
    bool connect(const std::string& path);
    // The answer to one command; "" when the line broke.
    std::string say(const std::string& command);

private:
    cdd::UniqueFd fd_;
};

}  // namespace korva::faults
