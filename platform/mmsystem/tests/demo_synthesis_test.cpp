// The demo disc's cheap synthesis against its closed form: the same music, sample for
// sample but for the last bit now and then.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/mmsystem/demo_disc.h"
#include "platform/mmsystem/drive.h"
#include "platform/mmsystem/engine.h"
#include "platform/mmsystem/tests/demo_disc_reference.h"

namespace korva::mm::testing {
namespace {

TEST(DemoDisc, SoundsAsTheClosedFormToTheLastBitNowAndThen) {
    // Every piece whole: its notes, beats, bars and both ends.
    uint32_t lba = 0;
    for (const demo::Song& song : demo::kSongs) {
        SCOPED_TRACE(song.title);
        uint32_t frames = demo::songFrames(song);
        std::vector<int16_t> got(size_t(frames) * kSamplesPerFrame * 2);
        renderDemoSectors(lba, frames, got.data());
        size_t differ = 0;
        int worst = 0;
        for (uint64_t n = 0; n < uint64_t(frames) * kSamplesPerFrame; ++n) {
            demo::Stereo v = reference::songSample(song, n);
            int dl = std::abs(got[2 * n] - reference::toSample(v.l));
            int dr = std::abs(got[2 * n + 1] - reference::toSample(v.r));
            worst = std::max({worst, dl, dr});
            differ += (dl != 0) + (dr != 0);
        }
        EXPECT_LE(worst, 1);
        EXPECT_LE(differ, got.size() / 1000) << "samples off by one: " << differ << " of " << got.size();
        lba += frames;
    }
}

uint32_t demoLeadout() {
    uint32_t leadout = 0;
    for (const demo::Song& song : demo::kSongs) leadout += demo::songFrames(song);
    return leadout;
}

// Read straight from the drive, in reads of uneven size, from a piece's middle and up to
// the leadout and past it (silence): the same sectors as made in one go.
TEST(DemoDisc, ReadsTheSameAudioInReadsOfAnySize) {
    const uint32_t leadout = demoLeadout(), total = leadout + 10;
    std::vector<int16_t> want(size_t(total) * kSamplesPerFrame * 2);
    renderDemoSectors(0, total, want.data());
    ASSERT_EQ(std::count(want.end() - 10 * kSamplesPerFrame * 2, want.end(), 0), 10 * kSamplesPerFrame * 2);

    auto drive = openDemoDisc();
    std::vector<int16_t> got(want.size());
    const uint32_t third = leadout / 3;
    ASSERT_TRUE(drive->readAudio(third, 40, got.data() + size_t(third) * kSamplesPerFrame * 2));
    EXPECT_TRUE(std::equal(want.begin() + third * kSamplesPerFrame * 2, want.begin() + (third + 40) * kSamplesPerFrame * 2,
                           got.begin() + third * kSamplesPerFrame * 2));
    for (uint32_t lba = 0; lba < total;) {
        uint32_t n = std::min<uint32_t>(lba % 7 + 1, total - lba);
        ASSERT_TRUE(drive->readAudio(lba, n, got.data() + size_t(lba) * kSamplesPerFrame * 2));
        lba += n;
    }
    EXPECT_TRUE(got == want);
    EXPECT_EQ(demoSectorsMade(*drive), 40u + total);
}

// Through the engine as the service drives it: an open, a look at the disc and a seek
// make nothing; a play from any point makes what it plays and no more than the
// read-ahead holds beyond it, the same samples as the disc made in one go.
TEST(DemoDisc, MakesNothingUntilPlayedThenOnlyAheadOfThePlay) {
    const uint32_t leadout = demoLeadout();
    std::vector<int16_t> disc(size_t(leadout) * kSamplesPerFrame * 2);
    renderDemoSectors(0, leadout, disc.data());

    auto drive = std::shared_ptr<Drive>(openDemoDisc());
    Engine e(drive, Pacing::Rendered, Output::Manual);
    Toc toc;
    ASSERT_TRUE(e.toc(&toc));
    EXPECT_EQ(e.mode(), EngineMode::Stopped);
    EXPECT_EQ(e.position(), 0u);
    e.setVolume(65535, 65535);
    EXPECT_EQ(demoSectorsMade(*drive), 0u) << "made at the open";

    // The read-ahead's buffer and one read in flight.
    constexpr uint64_t kAhead = 300 + 25;
    const uint32_t second = toc.tracks[1].start;
    struct Case {
        uint32_t from;
        size_t samples;
    };
    for (Case c : {Case{0, 588 * 30}, Case{1237, 588 * 20 + 17}, Case{second - 3, 588 * 9}, Case{leadout - 40, 588 * 40},
                   Case{2 * second + 101, 588 * 400}}) {
        SCOPED_TRACE(c.from);
        const uint64_t before = demoSectorsMade(*drive);
        ASSERT_NE(e.play(c.from, leadout), 0u);
        std::vector<int16_t> got(c.samples * 2);
        for (size_t done = 0; done < c.samples;) {
            done += e.render(got.data() + 2 * done, c.samples - done).samples;
            EXPECT_LE(demoSectorsMade(*drive) - before, done / kSamplesPerFrame + 1 + kAhead);
        }
        e.stop();
        const int16_t* want = disc.data() + size_t(c.from) * kSamplesPerFrame * 2;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want));
        EXPECT_LE(demoSectorsMade(*drive) - before, c.samples / kSamplesPerFrame + 1 + kAhead);
    }
}

}  // namespace
}  // namespace korva::mm::testing
