/*
 * Answers questions about a disc's layout from its track starts, its lead-out and, where set, the
 * point at which the first session ends. A lookup by sector finds the track first and then that
 * track's end, which is the next start or the lead-out unless the session's end falls earlier
 * inside the track. An end is the first sector that no longer belongs.
 */
#include "platform/mmsystem/toc.h"

#include <algorithm>

namespace korva::mm {

int Toc::trackAt(uint32_t lba) const {
    auto it = std::upper_bound(tracks.begin(), tracks.end(), lba,
                               [](uint32_t v, const TocTrack& t) { return v < t.start; });
    int index = static_cast<int>(it - tracks.begin());
    return std::max(index, 1);
}

uint32_t Toc::end(int track) const {
    uint32_t next = track < count() ? tracks[track].start : leadout;
    return sessionEnd > start(track) && sessionEnd < next ? sessionEnd : next;
}

bool Toc::audioAt(uint32_t lba) const {
    if (tracks.empty() || lba < firstSector() || lba >= leadout) return false;
    int t = trackAt(lba);
    return tracks[t - 1].audio && lba < end(t);
}

uint32_t Toc::audioEnd(uint32_t lba) const {
    uint32_t to = leadout;
    for (const TocTrack& t : tracks)
        if (!t.audio && t.start > lba) {
            to = t.start;
            break;
        }
    return sessionEnd > lba && sessionEnd < to ? sessionEnd : to;
}

bool Toc::endSessionBefore(int next) {
    if (next < 2 || next > count()) return false;
    uint32_t second = start(next);
    // The first test keeps the unsigned subtraction from wrapping. A second session at 200000
    // gives an end of 188600, which must lie after the previous track's start.
    if (second <= kSessionGap || second - kSessionGap <= start(next - 1)) return false;
    sessionEnd = second - kSessionGap;
    return true;
}

bool Toc::valid() const {
    if (tracks.empty() || tracks.size() > 99) return false;
    for (size_t i = 1; i < tracks.size(); ++i)
        if (tracks[i].start <= tracks[i - 1].start) return false;
    if (sessionEnd != 0) {
        // It cuts short a track that a later one follows.
        int t = trackAt(sessionEnd);
        if (sessionEnd <= start(t) || t == count()) return false;
    }
    return leadout > tracks.back().start;
}

}  // namespace korva::mm
