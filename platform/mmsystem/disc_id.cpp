#include "platform/mmsystem/disc_id.h"

#include <discid/discid.h>

#include <memory>

#include "platform/mmsystem/toc.h"

namespace korva::mm {

uint32_t audioLeadout(const std::vector<DiscTrack>& tracks, uint32_t leadout) {
    size_t last = tracks.size();
    while (last > 0 && !tracks[last - 1].audio) --last;
    if (last == 0 || last == tracks.size()) return leadout;
    // The table of contents' own rule for where the first session ends.
    Toc toc;
    for (const DiscTrack& t : tracks) toc.tracks.push_back({.start = t.start, .audio = t.audio});
    toc.leadout = leadout;
    toc.endSessionBefore(int(last) + 1);
    return toc.end(int(last));
}

DiscIds discIds(const std::vector<DiscTrack>& tracks, uint32_t leadout) {
    size_t last = tracks.size();
    while (last > 0 && !tracks[last - 1].audio) --last;
    if (last == 0 || last > 99) return {};
    int offsets[100] = {};
    offsets[0] = static_cast<int>(audioLeadout(tracks, leadout));
    for (size_t t = 0; t < last; ++t) offsets[t + 1] = static_cast<int>(tracks[t].start);
    std::unique_ptr<DiscId, decltype(&discid_free)> disc(discid_new(), discid_free);
    if (!disc || !discid_put(disc.get(), 1, static_cast<int>(last), offsets)) return {};
    return {discid_get_id(disc.get()), discid_get_freedb_id(disc.get())};
}

}  // namespace korva::mm
