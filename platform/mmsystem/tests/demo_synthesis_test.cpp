// The demo disc's cheap synthesis against its closed form: the same music, sample for
// sample but for the last bit now and then.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korva::mm::testing
