/*
 * Finds tracks and audio by sector in a disc's track list; the lookups rely on the ascending
 * starts that valid checks.
 */
#include "platform/mmsystem/toc.h"

#include <algorithm>

namespace korva::mm {

int Toc::trackAt(uint32_t lba) const {
    // The first track starting after lba has as many tracks before it as the wanted number: with
    // starts 0 and 100, sector 100 gives 2.
    auto it = std::upper_bound(tracks.begin(), tracks.end(), lba,
                               [](uint32_t v, const TocTrack& t) { return v < t.start; });
    int index = static_cast<int>(it - tracks.begin());
    return std::max(index, 1);
}

bool Toc::audioAt(uint32_t lba) const {
    if (tracks.empty() || lba < firstSector() || lba >= leadout) return false;
    return tracks[trackAt(lba) - 1].audio;
}

uint32_t Toc::audioEnd(uint32_t lba) const {
    for (const TocTrack& t : tracks)
        if (!t.audio && t.start > lba) return t.start;
    return leadout;
}

bool Toc::valid() const {
    if (tracks.empty() || tracks.size() > 99) return false;
    for (size_t i = 1; i < tracks.size(); ++i)
        if (tracks[i].start <= tracks[i - 1].start) return false;
    return leadout > tracks.back().start;
}

}  // namespace korva::mm
