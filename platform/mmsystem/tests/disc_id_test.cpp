// Disc IDs of tables of contents, against the example that libdiscid documents.
#include "platform/mmsystem/disc_id.h"

#include <gtest/gtest.h>

namespace korva::mm {
namespace {

// libdiscid's own example: 22 audio tracks, lead-out at 303602.
const uint32_t kStarts[] = {150,    9700,   25887,  39297,  53795,  63735,  77517,  94877,
                            107270, 123552, 135522, 148422, 161197, 174790, 192022, 205545,
                            218010, 228700, 239590, 255470, 266932, 288750};

std::vector<DiscTrack> exampleTable() {
    std::vector<DiscTrack> tracks;
    for (uint32_t s : kStarts) tracks.push_back({s, true});
    return tracks;
}

TEST(DiscId, TheDocumentedExample) {
    DiscIds ids = discIds(exampleTable(), 303602);
    EXPECT_EQ(ids.musicbrainz, "xUp1F2NkfP8s8jaeFn_Av3jNEI4-");
    EXPECT_EQ(ids.freedb, "370fce16");
}

TEST(DiscId, AnEnhancedCdsDataSessionIsLeftOut) {
    // The same audio tracks, then a data track 11400 sectors after the audio session ends.
    std::vector<DiscTrack> tracks = exampleTable();
    tracks.push_back({303602 + 11400, false});
    DiscIds ids = discIds(tracks, 303602 + 11400 + 20000);
    EXPECT_EQ(ids.musicbrainz, "xUp1F2NkfP8s8jaeFn_Av3jNEI4-");
    EXPECT_EQ(ids.freedb, "370fce16");
}

TEST(DiscId, NoAudioNoIds) {
    EXPECT_TRUE(discIds({}, 1000).musicbrainz.empty());
    EXPECT_TRUE(discIds({{150, false}}, 1000).musicbrainz.empty());
}

}  // namespace
}  // namespace korva::mm
