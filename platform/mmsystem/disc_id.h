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
};

// `leadout` is the disc's end, as an address like the starts. Data tracks at the end (an
// enhanced CD's second session) are left out, and the audio session then ends the gap
// between the sessions (kSessionGap) before the first of them.
DiscIds discIds(const std::vector<DiscTrack>& tracks, uint32_t leadout);
// The end of the audio the IDs are made of: `leadout`, or the end of the audio session
// before the data tracks at the end.
uint32_t audioLeadout(const std::vector<DiscTrack>& tracks, uint32_t leadout);

}  // namespace korva::mm
