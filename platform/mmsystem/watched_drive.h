// A drive whose slow calls (its media, its table of contents, the tray) run on a thread of
// their own: a real drive may take seconds to spin up, and whoever asks (the service's loop,
// the player's poll) is answered at once from the state that thread last saw. A call that
// passes its time limit is reported once and the drive then reads as holding no disc (the
// tray commands fail) until it answers again; it is asked again only after a pause. Audio
// reads go straight to the drive: the read-ahead thread has its own waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/mmsystem/drive.h"

namespace korva::mm {

struct WatchOptions {
    // A call of the drive's that takes longer than this has failed.
    int64_t limitMs = 10000;
    // The state is asked of the drive again when it is older than this.
    int64_t refreshMs = 500;
    // After a call that passed its limit, the drive is asked again only this long after
    // it has answered.
    int64_t retryMs = 10000;
    // Where a call past its limit (and its late answer) is reported; standard error when
    // empty.
    std::function<void(const std::string&)> report;
};

// Wraps `inner`, a drive with a tray of its own.
std::unique_ptr<Drive> watchDrive(std::unique_ptr<Drive> inner, WatchOptions options = {});

}  // namespace korva::mm
