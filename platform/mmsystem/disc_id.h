// The identifiers online title services know a disc by, from its table of contents:
// MusicBrainz's disc ID and the freedb disc ID (which gnudb uses).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korva::mm {

struct DiscTrack {
    uint32_t start;  // sector address, with the 150 sectors of the lead-in (MSF 00:02:00 is 150)
    bool audio;
};

struct DiscIds {
    std::string musicbrainz;  // 28 characters; empty when the table is no audio CD's
    std::string freedb;       // 8 hex digits
    std::string toc;          // the table as MusicBrainz takes it: "FIRST LAST END START1 START2 ..."
};

// The audio session of a table: its tracks without the data tracks at its end (an enhanced
// CD's), and where it ends. The data session begins the gap between the sessions
// (kSessionGap, 11400 sectors) after the audio session's end, as the table of contents of a
// drive has it (Toc::endSessionBefore).
struct AudioSession {
    size_t tracks = 0;
    uint32_t end = 0;
};
AudioSession audioSession(const std::vector<DiscTrack>& tracks, uint32_t leadout);

// `leadout` is the disc's end, as an address like the starts. Data tracks at the end (an
// enhanced CD's second session) are left out: the IDs are the audio session's.
DiscIds discIds(const std::vector<DiscTrack>& tracks, uint32_t leadout);

}  // namespace korva::mm
