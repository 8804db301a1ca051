// The demo disc's cheap synthesis against its closed form: the same music, sample for
// sample but for the last bit now and then.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/mmsystem/demo_disc.h"
#include "platform/mmsystem/drive.h"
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

// Made ahead into memory, made while playing, or both as the rendering thread catches up:
// the drive reads the same sectors, up to the leadout and past it (silence).
TEST(DemoDisc, ReadsTheSameAudioHoweverItIsMade) {
    uint32_t leadout = 0;
    for (const demo::Song& song : demo::kSongs) leadout += demo::songFrames(song);
    const uint32_t total = leadout + 10;
    std::vector<int16_t> want(size_t(total) * kSamplesPerFrame * 2);
    renderDemoSectors(0, total, want.data());
    ASSERT_EQ(std::count(want.end() - 10 * kSamplesPerFrame * 2, want.end(), 0), 10 * kSamplesPerFrame * 2);

    for (DemoRender how : {DemoRender::BeforeOpen, DemoRender::Ahead, DemoRender::OnTheFly}) {
        SCOPED_TRACE(int(how));
        auto drive = openDemoDisc(how);
        ASSERT_TRUE(drive);
        // A piece from its middle first, then the whole disc in reads of uneven size.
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
    }
}

}  // namespace
}  // namespace korva::mm::testing
