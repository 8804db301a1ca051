// Disc IDs of tables of contents as a drive reports them, against the values libdiscid
// documents and, where none is documented, against libdiscid itself computing from the
// same table written as it takes one (the first and last audio track, and the offsets
// with the audio session's end first).
#include "platform/mmsystem/disc_id.h"

#include <discid/discid.h>
#include <gtest/gtest.h>

#include <memory>

namespace korva::mm {
namespace {

// libdiscid's example: 22 audio tracks, lead-out at 303602, with the IDs documented for it.
const std::vector<int> kExample = {303602, 150,    9700,   25887,  39297,  53795,  63735,  77517,
                                   94877,  107270, 123552, 135522, 148422, 161197, 174790, 192022,
                                   205545, 218010, 228700, 239590, 255470, 266932, 288750};
// The table discid.h gives for discid_get_toc_string: 7 tracks, no ID documented.
const std::vector<int> kSevenTracks = {164900, 150, 22460, 50197, 80614, 100828, 133318, 144712};

// The drive's view of a libdiscid table: its audio tracks and, for `data` sectors more, a
// data session after the gap of 11400 sectors.
std::vector<DiscTrack> driveTable(const std::vector<int>& offsets, bool dataTrack) {
    std::vector<DiscTrack> tracks;
    for (size_t t = 1; t < offsets.size(); ++t) tracks.push_back({uint32_t(offsets[t]), true});
    if (dataTrack) tracks.push_back({uint32_t(offsets[0]) + 11400, false});
    return tracks;
}

DiscIds fromLibdiscid(const std::vector<int>& offsets) {
    int table[100] = {};
    std::copy(offsets.begin(), offsets.end(), table);
    std::unique_ptr<DiscId, decltype(&discid_free)> disc(discid_new(), discid_free);
    if (!disc || !discid_put(disc.get(), 1, int(offsets.size()) - 1, table)) return {};
    return {discid_get_id(disc.get()), discid_get_freedb_id(disc.get()), discid_get_toc_string(disc.get())};
}

std::vector<int> evenTracks(int count, int length) {
    std::vector<int> offsets = {150 + count * length};
    for (int t = 0; t < count; ++t) offsets.push_back(150 + t * length);
    return offsets;
}

TEST(DiscId, TablesAgainstTheDocumentedIdsAndLibdiscid) {
    struct Case {
        const char* name;
        std::vector<int> offsets;    // libdiscid's form of the audio session
        bool dataTrack;              // an enhanced CD: a data session after it
        uint32_t dataSectors;        // its length
        DiscIds documented;          // what is documented of it; "" where nothing is
    };
    const Case cases[] = {
        {"libdiscid's example", kExample, false, 0, {"xUp1F2NkfP8s8jaeFn_Av3jNEI4-", "370fce16", ""}},
        {"the example, enhanced", kExample, true, 20000, {"xUp1F2NkfP8s8jaeFn_Av3jNEI4-", "370fce16", ""}},
        {"discid.h's table", kSevenTracks, false, 0, {"", "", "1 7 164900 150 22460 50197 80614 100828 133318 144712"}},
        {"discid.h's table, enhanced", kSevenTracks, true, 9000,
         {"", "", "1 7 164900 150 22460 50197 80614 100828 133318 144712"}},
        {"one track", {22650, 150}, false, 0, {}},
        {"one track, enhanced", {22650, 150}, true, 300000, {}},
        {"99 tracks", evenTracks(99, 3000), false, 0, {}},
        {"99 tracks of a second", evenTracks(99, 75), false, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<DiscTrack> tracks = driveTable(c.offsets, c.dataTrack);
        uint32_t leadout = c.dataTrack ? tracks.back().start + c.dataSectors : uint32_t(c.offsets[0]);
        DiscIds ours = discIds(tracks, leadout);
        DiscIds theirs = fromLibdiscid(c.offsets);
        ASSERT_FALSE(theirs.musicbrainz.empty()) << c.name;
        EXPECT_EQ(ours.musicbrainz, theirs.musicbrainz) << c.name;
        EXPECT_EQ(ours.freedb, theirs.freedb) << c.name;
        EXPECT_EQ(ours.toc, theirs.toc) << c.name;
        if (!c.documented.musicbrainz.empty()) {
            EXPECT_EQ(ours.musicbrainz, c.documented.musicbrainz) << c.name;
        }
        if (!c.documented.freedb.empty()) {
            EXPECT_EQ(ours.freedb, c.documented.freedb) << c.name;
        }
        if (!c.documented.toc.empty()) {
            EXPECT_EQ(ours.toc, c.documented.toc) << c.name;
        }
        // Enhanced or not, one audio session has one ID.
        EXPECT_EQ(ours.musicbrainz.size(), 28u) << c.name;
        EXPECT_EQ(ours.freedb.size(), 8u) << c.name;
    }
}

TEST(DiscId, NoAudioCdNoIds) {
    EXPECT_TRUE(discIds({}, 1000).musicbrainz.empty());
    EXPECT_TRUE(discIds({{150, false}}, 1000).musicbrainz.empty());
    // A hundred tracks is more than a CD holds.
    std::vector<int> hundred = evenTracks(100, 3000);
    DiscIds ids = discIds(driveTable(hundred, false), uint32_t(hundred[0]));
    EXPECT_TRUE(ids.musicbrainz.empty());
    EXPECT_TRUE(ids.freedb.empty());
}

TEST(DiscId, TheAudioSessionOfAnEnhancedCd) {
    std::vector<DiscTrack> tracks = driveTable(kSevenTracks, true);
    AudioSession session = audioSession(tracks, tracks.back().start + 9000);
    EXPECT_EQ(session.tracks, 7u);
    EXPECT_EQ(session.end, 164900u);
    session = audioSession(driveTable(kSevenTracks, false), 164900);
    EXPECT_EQ(session.tracks, 7u);
    EXPECT_EQ(session.end, 164900u);
}

}  // namespace
}  // namespace korva::mm
