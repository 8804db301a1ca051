/*
 * Cuts the data tracks off a disc's end, then hands libdiscid the remaining starts and the session
 * end to compute the identifiers from.
 */
#include "platform/mmsystem/disc_id.h"

#include <discid/discid.h>

#include <memory>

#include "platform/mmsystem/toc.h"

namespace korva::mm {

AudioSession audioSession(const std::vector<DiscTrack>& tracks, uint32_t leadout) {
    AudioSession session{tracks.size(), leadout};
    while (session.tracks > 0 && !tracks[session.tracks - 1].audio) --session.tracks;
    // With no data track at the end, or no audio track at all, the end stays the leadout.
    if (session.tracks == 0 || session.tracks == tracks.size()) return session;
    // The table of contents' own rule for where the first session ends.
    Toc toc;
    for (const DiscTrack& t : tracks) toc.tracks.push_back({.start = t.start, .audio = t.audio});
    toc.leadout = leadout;
    // Three tracks with the last one data leave 2: the session ends before track 3.
    toc.endSessionBefore(int(session.tracks) + 1);
    session.end = toc.end(int(session.tracks));
    return session;
}

DiscIds discIds(const std::vector<DiscTrack>& tracks, uint32_t leadout) {
    AudioSession session = audioSession(tracks, leadout);
    size_t last = session.tracks;
    if (last == 0 || last > 99) return {};
    int offsets[100] = {};
    // Slot 0 holds the end and slots 1 to 99 the starts, hence the limit of 99 tracks.
    offsets[0] = static_cast<int>(session.end);
    for (size_t t = 0; t < last; ++t) offsets[t + 1] = static_cast<int>(tracks[t].start);
    std::unique_ptr<DiscId, decltype(&discid_free)> disc(discid_new(), discid_free);
    if (!disc || !discid_put(disc.get(), 1, static_cast<int>(last), offsets)) return {};
    return {discid_get_id(disc.get()), discid_get_freedb_id(disc.get()), discid_get_toc_string(disc.get())};
}

}  // namespace korva::mm
