// A disc's table of contents as the engine sees it: tracks numbered from 1, each with its
// first sector (the track's INDEX 01) on a 75-sectors-a-second disc, and the lead-out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korva::mm {

inline constexpr uint32_t kFramesPerSecond = 75;
inline constexpr uint32_t kSamplesPerFrame = 588;  // stereo samples in one 2352-byte sector
inline constexpr uint32_t kBytesPerFrame = 2352;
// Addresses on a disc are sector numbers from the start of the program area; MSF times
// count the two seconds of lead-in before it.
inline constexpr uint32_t kMsfOffset = 150;
// Between a disc's first session and its second (an enhanced CD's audio and its data) lie
// the first one's lead-out, the second one's lead-in and the pregap of its first track:
// 11400 sectors that hold no audio and that no drive reads.
inline constexpr uint32_t kSessionGap = 11400;

struct TocTrack {
    uint32_t start = 0;  // first sector of the track
    bool audio = true;   // a data track is not played as audio
    std::string title;
    std::string performer;
    std::string isrc;  // the recording's code as the disc gives it, "" when it has none
};

struct Toc {
    std::vector<TocTrack> tracks;  // tracks[0] is track 1
    uint32_t leadout = 0;          // first sector after the last track
    std::string title;
    std::string performer;
    std::string catalog;  // the disc's catalogue number (its bar code), "" when it has none
    // On a disc of two sessions (an enhanced CD) where the first one ends, the gap between
    // them (kSessionGap) before the second one's first track; 0 on a disc of one session, or
    // where the drive cannot tell.
    uint32_t sessionEnd = 0;

    int count() const { return static_cast<int>(tracks.size()); }
    uint32_t firstSector() const { return tracks.empty() ? 0 : tracks.front().start; }
    // A track's length runs to the next track's start (the last one to the lead-out), the
    // first session's last track to the session's end.
    uint32_t start(int track) const { return tracks[track - 1].start; }
    uint32_t end(int track) const;
    uint32_t length(int track) const { return end(track) - start(track); }
    // The track that holds sector `lba`: the last one starting at or before it (1 for
    // sectors before the first track, the last track for the lead-out itself).
    int trackAt(uint32_t lba) const;
    // A sector of an audio track (none of the gap between sessions).
    bool audioAt(uint32_t lba) const;
    // Where the audio that holds `lba` ends: the start of the next data track or the end of
    // its session, else the lead-out.
    uint32_t audioEnd(uint32_t lba) const;
    // Ends the first session before track `next` (the first of a second session) where the
    // gap before it falls inside the track before; false, and nothing cut, where it does not.
    bool endSessionBefore(int next);
    // Well formed: 1 to 99 tracks, strictly increasing starts, lead-out after the last, a
    // session's end inside the track it cuts short.
    bool valid() const;
};

}  // namespace korva::mm
