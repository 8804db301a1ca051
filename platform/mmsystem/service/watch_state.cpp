#include "platform/mmsystem/service/watch_state.h"

#include <algorithm>
#include <ctime>

#include "platform/mmsystem/time_format.h"
#include "platform/mmsystem/toc.h"

namespace korva::cdd {

uint64_t monotonicUs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

uint32_t positionAt(const WatchState& state, uint64_t nowUs) {
    if (!state.playing || !state.moving || state.position >= state.playEnd) return state.position;
    uint64_t elapsed = nowUs > state.atUs ? nowUs - state.atUs : 0;
    uint64_t at = state.position + elapsed * mm::kFramesPerSecond / 1000000;
    return uint32_t(std::min<uint64_t>(at, state.playEnd));
}

std::optional<mm::DeviceReply> statusFromState(const WatchState& state, const mm::DeviceCommand& cmd,
                                               uint32_t timeFormat, uint64_t nowUs) {
    // Only the plain question: a notify, a track or a missing block is the device's to judge.
    bool plain = cmd.message == MCI_STATUS && cmd.hasBlock &&
                 (cmd.flags == MCI_STATUS_ITEM || cmd.flags == (MCI_STATUS_ITEM | MCI_WAIT));
    if (!state.known || !plain || !mm::isTimeFormat(timeFormat)) return std::nullopt;
    switch (cmd.item) {
    case MCI_STATUS_MODE: return mm::DeviceReply{.value = state.mode};
    case MCI_STATUS_MEDIA_PRESENT: return mm::DeviceReply{.value = state.mediaPresent};
    case MCI_STATUS_POSITION: {
        if (state.tracks.empty()) return mm::DeviceReply{.error = MCIERR_DEVICE_NOT_READY};
        // A play not yet seen to move is where the listener is only the device can say
        // (its first samples on their way): for those moments the position is asked.
        if (state.playing && !state.moving) return std::nullopt;
        mm::Toc toc;
        toc.leadout = state.leadout;
        for (const TrackStart& t : state.tracks) toc.tracks.push_back({.start = t.start, .audio = t.audio});
        return mm::DeviceReply{.value = mm::positionValue(positionAt(state, nowUs), timeFormat, toc)};
    }
    default: return std::nullopt;
    }
}

VolumeReply volumeFromState(const WatchState& state, uint16_t device) {
    if (device >= state.aux.size()) return {.result = MMSYSERR_BADDEVICEID};
    const AuxVolume& a = state.aux[device];
    return {.result = a.result, .volume = a.result == MMSYSERR_NOERROR ? a.volume : 0};
}

}  // namespace korva::cdd
