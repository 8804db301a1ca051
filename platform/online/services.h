// The online title services: MusicBrainz by the disc's MusicBrainz disc ID, then gnudb
// (CDDB over HTTP) by its freedb disc ID. Each call blocks (up to 5 s a request): call
// them off the message loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mmsystem/disc_id.h"

namespace korva::online {

struct FoundTrack {
    std::string title, artist;  // UTF-8
};

struct FoundDisc {
    std::string title, artist;  // UTF-8
    std::vector<FoundTrack> tracks;
    std::string source;         // "MusicBrainz" or "gnudb"
};

enum class Answer {
    Found,
    Unknown,  // the service answered and does not know the disc
    Failed,   // no answer (no network, the time limit, a refusal, a reply not understood)
};

struct LookupResult {
    Answer answer = Answer::Failed;
    FoundDisc disc;
    std::string error;  // why, for Failed
};

// The disc as the services see it: its tracks (sector addresses with the lead-in) and end.
struct DiscTable {
    std::vector<mm::DiscTrack> tracks;
    uint32_t leadout = 0;
};

// The table of the disc in MCI device `id` (left in the TMSF time format); 0 or an MCI error.
uint32_t readDiscTable(uint16_t id, DiscTable* table);

// `baseUrl` without the trailing "/ws/2". The disc's TOC goes with its ID, so that a disc
// whose ID is unknown is found by its TOC. Among several releases, the medium whose track
// count and lengths are nearest the disc's is taken.
LookupResult askMusicBrainz(const std::string& baseUrl, const DiscTable& disc);

// `cgiUrl`: the whole address of the CDDB CGI. The first match of the query is read.
LookupResult askGnudb(const std::string& cgiUrl, const DiscTable& disc);

// The answers' parsers, for the tests: `discId` the MusicBrainz ID asked for.
LookupResult musicBrainzAnswer(int status, const std::string& body, const std::string& discId, const DiscTable& disc);
// A CDDB entry (xmcd) into a disc of `tracks` tracks.
FoundDisc xmcdEntry(const std::string& body, size_t tracks);

}  // namespace korva::online
