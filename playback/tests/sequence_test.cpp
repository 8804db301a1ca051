// The random choice of a track and the seed, where the scenario runner cannot reach: the
// generator's own sequence and a disc without audio tracks.
#include <gtest/gtest.h>

#include <set>

#include "app/state.h"
#include "playback/sequence.h"
#include "status/poll.h"

namespace {

// The fields these tests touch, as at start-up.
void fresh() {
    state.numTracks = 0;
    state.continuousPlay = 0;
    for (int16_t& p : state.played) p = 0;
    for (uint16_t& e : state.programList) e = 0;
    state.programIndex = 0;
}

struct Sequence : ::testing::Test {
    void SetUp() override { fresh(); }
};

TEST_F(Sequence, GeneratorFromOneDrawsTheKnownSequence) {
    seedRandom(1);
    const uint16_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (uint16_t v : expected) EXPECT_EQ(drawRandom(), v);
}

TEST_F(Sequence, EveryTrackOnceACycleThenNothingWithoutContinuousPlay) {
    for (uint16_t tracks : {1, 4, 7, 20}) {
        fresh();
        state.numTracks = tracks;
        seedRandom(12345);
        std::set<uint16_t> seen;
        for (int i = 0; i < tracks; ++i) {
            uint16_t t = chooseRandomTrack();
            ASSERT_GE(t, 1);
            ASSERT_LE(t, tracks);
            EXPECT_TRUE(seen.insert(t).second) << "track " << t << " chosen twice of " << tracks;
        }
        EXPECT_EQ(chooseRandomTrack(), 0);
    }
}

TEST_F(Sequence, TheLastTrackLeftIsTheOneChosen) {
    state.numTracks = 4;
    state.played[1] = state.played[2] = state.played[4] = 1;
    seedRandom(99);
    EXPECT_EQ(chooseRandomTrack(), 3);
    EXPECT_EQ(state.played[3], 1);
}

// Each track equally likely: a draw from the top of the range that does not fill a whole
// block of n values (32766 and 32767 for 3 tracks) is thrown away and the next one taken.
TEST_F(Sequence, DrawsThatWouldFavourLowTracksAreThrownAway) {
    state.numTracks = 3;
    // From this state the generator draws 32767, then 15401.
    seedRandom(0xF01BF641u);
    EXPECT_EQ(chooseRandomTrack(), 15401 % 3 + 1);
    seedRandom(0xF01BF641u);
    EXPECT_EQ(drawRandom(), 32767);
    EXPECT_EQ(drawRandom(), 15401);
}

TEST_F(Sequence, NoTracksChoosesNothingAndNeverLoops) {
    state.numTracks = 0;
    EXPECT_EQ(chooseRandomTrack(), 0);
    state.continuousPlay = 1;
    EXPECT_EQ(chooseRandomTrack(), 0);
}

TEST_F(Sequence, SeedIsTheTimeModuloTheTrackCountAndSetForNoTracksToo) {
    EXPECT_EQ(seedFromTime(1000, 7), 1000 % 7);
    // The low 16 bits as a signed number, made positive.
    EXPECT_EQ(seedFromTime(0x1FFFF, 5), 1);
    EXPECT_EQ(seedFromTime(0x8000, 20), 32768 % 20);
    // No tracks: no division by zero, and a seed that is not the "unseeded" -1.
    for (long t : {0L, 1000L, 0x8000L, 0xFFFFL, 0x7FFFL}) {
        int16_t seed = seedFromTime(t, 0);
        EXPECT_GE(seed, 0) << t;
    }
}

TEST_F(Sequence, PlayListPassesOverTracksTheDiscLacks) {
    state.numTracks = 3;
    const uint16_t list[] = {5, 2, 4, 9, 3, 0, 1};
    for (size_t i = 0; i < std::size(list); ++i) state.programList[i] = list[i];
    state.programIndex = 0;
    EXPECT_EQ(programTrackAt(), 2);
    EXPECT_EQ(state.programIndex, 1);
    ++state.programIndex;
    EXPECT_EQ(programTrackAt(), 3);
    EXPECT_EQ(state.programIndex, 4);
    ++state.programIndex;
    EXPECT_EQ(programTrackAt(), 0);
    // A list with no end mark ends at its 99th entry.
    for (uint16_t& e : state.programList) e = 8;
    state.programIndex = 0;
    EXPECT_EQ(programTrackAt(), 0);
    EXPECT_EQ(state.programIndex, 99);
}

}  // namespace
