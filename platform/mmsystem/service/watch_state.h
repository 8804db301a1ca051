// What a client that watches its device is told (WatchState, ops.h), and the answers it
// gives from it: the status items the player's poll asks every tick and the volume, as the
// device would give them at the same moment, without asking the service.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/service/ops.h"

namespace korva::cdd {

// CLOCK_MONOTONIC in microseconds: the same clock in the service and its clients.
uint64_t monotonicUs();

// The sector the play has reached at `nowUs`: while playing and moving, the position told
// moved on at 75 sectors a second, never past the play's end.
uint32_t positionAt(const WatchState& state, uint64_t nowUs);

// MCI_STATUS of the mode, the media present or the position (in `timeFormat`, which must
// be the device's) as the device answers it; nothing for every other command, which is
// the service's to answer, and for the position of a play not yet seen to move.
std::optional<mm::DeviceReply> statusFromState(const WatchState& state, const mm::DeviceCommand& cmd,
                                               uint32_t timeFormat, uint64_t nowUs);

// auxGetVolume of aux device `device`.
VolumeReply volumeFromState(const WatchState& state, uint16_t device);

}  // namespace korva::cdd
