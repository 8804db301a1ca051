#include "platform/online/services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "platform/kernel/code_page.h"
#include "platform/online/http.h"
#include "platform/online/json.h"

namespace korva::online {
namespace {

// Lengths in milliseconds of the disc's audio tracks (an enhanced CD's data track is no
// track of its medium).
std::vector<double> lengthsMs(const DiscTable& disc) {
    std::vector<double> out;
    mm::AudioSession audio = mm::audioSession(disc.tracks, disc.leadout);
    for (size_t t = 0; t < audio.tracks; ++t) {
        uint32_t end = t + 1 < audio.tracks ? disc.tracks[t + 1].start : audio.end;
        out.push_back((end - disc.tracks[t].start) * 1000.0 / 75);
    }
    return out;
}

// An artist credit: each artist's name as credited, with its join phrase.
std::string credit(const JsonValue& owner) {
    std::string out;
    for (const JsonValue& c : owner.array("artist-credit")) {
        std::string name = c.str("name");
        if (name.empty() && c.get("artist")) name = c.get("artist")->str("name");
        out += name + c.str("joinphrase");
    }
    return out;
}

bool mediumHasDisc(const JsonValue& medium, const std::string& discId) {
    for (const JsonValue& d : medium.array("discs"))
        if (d.str("id") == discId) return true;
    return false;
}

// How far a medium's tracks are from the disc's: a track more or less outweighs any
// difference of lengths; a track without a length counts as 10 s off.
double distance(const JsonValue& medium, const std::vector<double>& lengths) {
    const std::vector<JsonValue>& tracks = medium.array("tracks");
    double d = std::fabs(double(tracks.size()) - double(lengths.size())) * 1e9;
    for (size_t t = 0; t < tracks.size() && t < lengths.size(); ++t) {
        double ms = tracks[t].num("length", -1);
        if (ms < 0 && tracks[t].get("recording")) ms = tracks[t].get("recording")->num("length", -1);
        d += ms < 0 ? 10000 : std::fabs(ms - lengths[t]);
    }
    return d;
}

}  // namespace

LookupResult musicBrainzAnswer(int status, const std::string& body, const std::string& discId, const DiscTable& disc) {
    LookupResult r;
    if (status == 404) {
        r.answer = Answer::Unknown;
        return r;
    }
    if (status != 200) {
        r.error = "MusicBrainz answered " + std::to_string(status);
        return r;
    }
    std::optional<JsonValue> doc = parseJson(body);
    if (!doc || doc->kind != JsonValue::Kind::Object) {
        r.error = "MusicBrainz's answer is not JSON";
        return r;
    }
    std::vector<double> lengths = lengthsMs(disc);
    r.disc.source = "MusicBrainz";
    // A CD stub: a disc entered by a user, with no release behind it.
    if (!doc->get("releases") && doc->get("tracks")) {
        r.answer = Answer::Found;
        r.disc.title = doc->str("title");
        r.disc.artist = doc->str("artist");
        for (const JsonValue& t : doc->array("tracks")) r.disc.tracks.push_back({t.str("title"), t.str("artist")});
        return r;
    }
    // The best medium: among those listing this disc ID, else among all.
    const JsonValue* bestRelease = nullptr;
    const JsonValue* bestMedium = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (int pass = 0; pass < 2 && !bestMedium; ++pass) {
        for (const JsonValue& release : doc->array("releases")) {
            for (const JsonValue& medium : release.array("media")) {
                if (pass == 0 && !mediumHasDisc(medium, discId)) continue;
                double d = distance(medium, lengths);
                if (d < best) {
                    best = d;
                    bestRelease = &release;
                    bestMedium = &medium;
                }
            }
        }
    }
    if (!bestMedium) {
        r.answer = Answer::Unknown;
        return r;
    }
    r.answer = Answer::Found;
    r.disc.title = bestRelease->str("title");
    r.disc.artist = credit(*bestRelease);
    for (const JsonValue& t : bestMedium->array("tracks")) {
        std::string title = t.str("title");
        const JsonValue* recording = t.get("recording");
        if (title.empty() && recording) title = recording->str("title");
        std::string artist = credit(t);
        if (artist.empty() && recording) artist = credit(*recording);
        r.disc.tracks.push_back({title, artist.empty() ? r.disc.artist : artist});
    }
    return r;
}

LookupResult askMusicBrainz(const std::string& baseUrl, const DiscTable& disc) {
    mm::DiscIds ids = mm::discIds(disc.tracks, disc.leadout);
    if (ids.musicbrainz.empty()) return {Answer::Unknown, {}, ""};
    std::string base = baseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    // With the table of contents: a disc ID it does not know is then matched by its TOC.
    std::string toc = ids.toc;
    std::replace(toc.begin(), toc.end(), ' ', '+');
    HttpReply reply =
        httpGet(base + "/ws/2/discid/" + ids.musicbrainz + "?toc=" + toc + "&inc=recordings+artist-credits&fmt=json");
    if (reply.status == 0) return {Answer::Failed, {}, reply.error};
    return musicBrainzAnswer(reply.status, reply.body, ids.musicbrainz, disc);
}

FoundDisc xmcdEntry(const std::string& body, size_t tracks) {
    FoundDisc disc;
    disc.source = "gnudb";
    disc.tracks.resize(tracks);
    std::string dtitle;
    std::vector<std::string> ttitles(tracks);
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Entries are UTF-8 since protocol level 6; older ones Latin-1.
        std::string key = line.substr(0, eq), value = codepage::textAsUtf8(line.substr(eq + 1));
        // A long field goes on over several lines of the same key.
        if (key == "DTITLE") dtitle += value;
        if (key.rfind("TTITLE", 0) == 0) {
            char* end = nullptr;
            unsigned long n = std::strtoul(key.c_str() + 6, &end, 10);
            if (end && *end == 0 && end != key.c_str() + 6 && n < tracks) ttitles[n] += value;
        }
    }
    // DTITLE is "Artist / Title"; a track's TTITLE may be "Artist / Title" too.
    auto split = [](const std::string& text, std::string& artist, std::string& title) {
        size_t at = text.find(" / ");
        if (at == std::string::npos) {
            title = text;
            return false;
        }
        artist = text.substr(0, at);
        title = text.substr(at + 3);
        return true;
    };
    if (!split(dtitle, disc.artist, disc.title)) disc.artist = disc.title;
    for (size_t t = 0; t < tracks; ++t) {
        if (!split(ttitles[t], disc.tracks[t].artist, disc.tracks[t].title)) disc.tracks[t].artist = disc.artist;
    }
    return disc;
}

LookupResult askGnudb(const std::string& cgiUrl, const DiscTable& disc) {
    mm::DiscIds ids = mm::discIds(disc.tracks, disc.leadout);
    if (ids.freedb.empty()) return {Answer::Unknown, {}, ""};
    // cddb query DISCID NTRKS OFFSETS... NSECS, with the tracks the ID was made of.
    mm::AudioSession audio = mm::audioSession(disc.tracks, disc.leadout);
    std::string query = "cddb+query+" + ids.freedb + "+" + std::to_string(audio.tracks);
    for (size_t t = 0; t < audio.tracks; ++t) query += "+" + std::to_string(disc.tracks[t].start);
    query += "+" + std::to_string(audio.end / 75);
    std::string tail = "&hello=user+localhost+KORVA+" KORVA_VERSION "&proto=6";
    std::string sep = cgiUrl.find('?') == std::string::npos ? "?" : "&";
    HttpReply reply = httpGet(cgiUrl + sep + "cmd=" + query + tail);
    if (reply.status == 0) return {Answer::Failed, {}, reply.error};
    if (reply.status != 200) return {Answer::Failed, {}, "gnudb answered " + std::to_string(reply.status)};
    // 200 CATEG DISCID TITLE, or 210/211 and the matches one a line up to ".", or 202.
    std::istringstream lines(reply.body);
    std::string first;
    std::getline(lines, first);
    std::string category, id;
    if (first.rfind("200 ", 0) == 0) {
        std::istringstream words(first.substr(4));
        words >> category >> id;
    } else if (first.rfind("210", 0) == 0 || first.rfind("211", 0) == 0) {
        std::string match;
        std::getline(lines, match);
        std::istringstream words(match);
        words >> category >> id;
        if (category == ".") category.clear();
    } else if (first.rfind("202", 0) == 0) {
        return {Answer::Unknown, {}, ""};
    } else {
        return {Answer::Failed, {}, "gnudb: " + first};
    }
    if (category.empty() || id.empty()) return {Answer::Failed, {}, "gnudb: a match without a category"};
    reply = httpGet(cgiUrl + sep + "cmd=cddb+read+" + urlEscape(category) + "+" + urlEscape(id) + tail);
    if (reply.status == 0) return {Answer::Failed, {}, reply.error};
    if (reply.status != 200 || reply.body.rfind("210", 0) != 0) return {Answer::Failed, {}, "gnudb could not read the entry"};
    return {Answer::Found, xmcdEntry(reply.body, audio.tracks), ""};
}

}  // namespace korva::online
