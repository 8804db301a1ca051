#include "platform/mmsystem/disc_id.h"

#include <discid/discid.h>

#include <memory>

namespace korva::mm {

DiscIds discIds(const std::vector<DiscTrack>& tracks, uint32_t leadout) {
    size_t last = tracks.size();
    while (last > 0 && !tracks[last - 1].audio) --last;
    if (last == 0 || last > 99) return {};
    uint32_t end = leadout;
    if (last < tracks.size()) {
        uint32_t dataStart = tracks[last].start;
        end = dataStart > 11400 ? dataStart - 11400 : dataStart;
    }
    int offsets[100] = {};
    offsets[0] = static_cast<int>(end);
    for (size_t t = 0; t < last; ++t) offsets[t + 1] = static_cast<int>(tracks[t].start);
    std::unique_ptr<DiscId, decltype(&discid_free)> disc(discid_new(), discid_free);
    if (!disc || !discid_put(disc.get(), 1, static_cast<int>(last), offsets)) return {};
    return {discid_get_id(disc.get()), discid_get_freedb_id(disc.get())};
}

}  // namespace korva::mm
