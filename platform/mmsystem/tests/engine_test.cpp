// The disc engine paced by the audio taken from it: volume on the samples, the position
// following what was rendered, the end of a range, data tracks and read errors.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/kernel/clock.h"
#include "platform/mmsystem/engine.h"
#include "platform/mmsystem/sim_disc.h"

namespace korva::mm::testing {
namespace {

// Fills the buffer with ones first, so a sample the engine fails to write shows up as 1 instead of
// passing for silence. `samples` counts stereo samples; the result holds twice as many values,
// left before right.
std::vector<int16_t> render(Engine& e, size_t samples) {
    std::vector<int16_t> out(samples * 2, 1);
    e.render(out.data(), samples);
    return out;
}

// The disc goes in before the engine is made, so the engine finds it at its first look. With
// Pacing::Rendered the play moves on only as a test calls render, which makes positions exact.
std::unique_ptr<Engine> simEngine(const std::vector<uint32_t>& tracks) {
    auto drive = std::shared_ptr<Drive>(openSimDrive());
    simInsertDisc(*drive, tracks);
    return std::make_unique<Engine>(drive, Pacing::Rendered, Output::Manual);
}

TEST(EngineRendered, VolumePerChannelIsAppliedToTheSamples) {
    struct Case {
        uint16_t left, right;
    };
    // The pairs cover full volume, each channel muted alone, uneven levels and the values next to
    // both ends. At 32768 and 16384 a sample of 1000 becomes 500 on the left and -250 on the
    // right, since the division drops the fraction.
    for (Case c : {Case{65535, 65535}, Case{0, 65535}, Case{65535, 0}, Case{32768, 16384}, Case{1, 65534}}) {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.right));
        auto e = simEngine({750, 750});
        e->setVolume(c.left, c.right);
        ASSERT_NE(e->play(100, 200), 0u);
        auto out = render(*e, 3000);
        // 3000 samples are five sectors of 588 and 60 samples more, so the scaling is checked
        // across sector boundaries too. The simulated disc's right channel is its left one
        // negated. A 16-bit sample times 65535 still fits in 32 bits.
        for (size_t i = 0; i < 3000; ++i) {
            int32_t s = simSample(100 * 588 + i);
            ASSERT_EQ(out[2 * i], int16_t(s * c.left / 65535)) << i;
            ASSERT_EQ(out[2 * i + 1], int16_t(-s * c.right / 65535)) << i;
        }
    }
}

TEST(EngineRendered, PositionFollowsTheRenderedAudioToTheEndOfTheRange) {
    auto e = simEngine({750, 750});
    std::atomic<int> wakes{0};
    e->setWakeHandler([&] { ++wakes; });
    uint64_t play = e->play(740, 760);  // over the boundary of tracks 1 and 2
    EXPECT_EQ(e->position(), 740u);
    // Twelve whole sectors and 300 samples of the next: the position counts whole sectors begun
    // from 740, so it reads 752 and not 753.
    auto first = render(*e, 588 * 12 + 300);
    EXPECT_EQ(e->position(), 752u);
    EXPECT_EQ(e->mode(), EngineMode::Playing);
    // Takes the other 8 * 588 - 300 samples of the range and 1000 beyond it, so the end falls
    // inside one render call and the remainder of that buffer has to be silence.
    auto rest = render(*e, 588 * 8 - 300 + 1000);
    EXPECT_EQ(e->mode(), EngineMode::Stopped);
    EXPECT_EQ(e->position(), 760u);
    EXPECT_EQ(wakes.load(), 1);
    auto events = e->takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].play, play);
    EXPECT_FALSE(events[0].failed);
    // Exactly the range, without gap or repeat, then silence.
    first.insert(first.end(), rest.begin(), rest.end());
    // The end is exclusive: 740 to 760 is 20 sectors, 11760 samples. Comparing the two buffers as
    // one shows that the cut in mid-sector lost nothing.
    for (size_t i = 0; i < 20 * 588; ++i) ASSERT_EQ(first[2 * i], simSample(740 * 588 + i)) << i;
    for (size_t i = 20 * 588; i < first.size() / 2; ++i) ASSERT_EQ(first[2 * i], 0) << i;
    // Nothing plays: silence, and the position stays.
    EXPECT_EQ(render(*e, 100), std::vector<int16_t>(200, 0));
    EXPECT_EQ(e->position(), 760u);
}

TEST(EngineRendered, PauseKeepsThePositionAndStopGoesBackToTheStart) {
    auto e = simEngine({750, 750});
    e->play(300, 1500);
    render(*e, 588 * 10);
    e->pause();
    EXPECT_EQ(e->mode(), EngineMode::Stopped);
    EXPECT_EQ(e->position(), 310u);
    EXPECT_EQ(render(*e, 588), std::vector<int16_t>(2 * 588, 0));
    e->play(e->position(), 1500);
    // The first sample after the resume is the first of sector 310: the ten sectors rendered
    // before the pause are neither repeated nor followed by a skip.
    EXPECT_EQ(render(*e, 1)[0], simSample(310 * 588));
    e->stop();
    EXPECT_EQ(e->position(), 0u);
    EXPECT_TRUE(e->takeEvents().empty());  // neither ended its play
}

// A drive whose sectors all hold one value, with a data track first; reads and its table
// of contents fail on demand.
struct FakeDrive {
    bool failReads = false;
    bool failToc = false;
};
const DriveClass fakeClass = {
    .name = "fake",
    .virtualTray = true,
    .media = [](void*) { return Media::Present; },
    .readToc =
        [](void* self, Toc* toc) {
            // Fails before `*toc` is touched, so the caller's table stays as it was.
            if (static_cast<FakeDrive*>(self)->failToc) return kernel::failure(EIO, "the fake drive's lead-in is unreadable");
            *toc = Toc{};
            // Data fills sectors 0 to 99 and audio 100 to 299, the lead-out at 300 being the first
            // sector past the disc.
            toc->tracks = {TocTrack{.start = 0, .audio = false}, TocTrack{.start = 100, .audio = true}};
            toc->leadout = 300;
            return Status{};
        },
    .readAudio =
        [](void* self, uint32_t lba, uint32_t count, int16_t* out) {
            if (static_cast<FakeDrive*>(self)->failReads)
                return kernel::failure(EIO, "sector " + std::to_string(lba) + ": the fake drive's medium error");
            std::fill(out, out + size_t(count) * 588 * 2, int16_t(0x1234));
            return Status{};
        },
    .eject = [](void*) { return Status{}; },
    .closeTray = [](void*) { return Status{}; },
    .destroy = [](void* self) { delete static_cast<FakeDrive*>(self); },
};

TEST(EngineRendered, DataTrackPlaysAsSilenceAndAReadErrorFailsThePlay) {
    // Not deleted here: the drive gets the pointer together with fakeClass, whose `destroy`
    // deletes it.
    auto* fake = new FakeDrive;
    auto drive = std::make_shared<Drive>(fakeClass, fake);
    Engine e(drive, Pacing::Rendered, Output::Manual);
    // Two sectors on each side of the track boundary: 98 and 99 are data and come out as zeros,
    // 100 and 101 are audio and hold 0x1234.
    e.play(98, 102);
    auto out = render(e, 4 * 588);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 2 * 2 * 588), std::vector<int16_t>(2 * 2 * 588, 0));
    EXPECT_EQ(std::vector<int16_t>(out.begin() + 2 * 2 * 588, out.end()), std::vector<int16_t>(2 * 2 * 588, 0x1234));

    drive->locked([](void* self) { return static_cast<FakeDrive*>(self)->failReads = true; });
    ::testing::internal::CaptureStderr();
    uint64_t play = e.play(150, 200);
    render(e, 588);
    EXPECT_EQ(e.mode(), EngineMode::Stopped);
    // The first play was rendered to its end as well, so its own event may come before this one;
    // only the last event is compared.
    auto events = e.takeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().play, play);
    EXPECT_TRUE(events.back().failed);
    // What the drive said reaches the log, not only the failed notification.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("sector 150: the fake drive's medium error"),
              std::string::npos);
}

TEST(EngineRendered, ADiscWhoseTocFailsReadsAsNoneAndTheLogSaysWhyOnce) {
    auto* fake = new FakeDrive{.failToc = true};
    auto drive = std::make_shared<Drive>(fakeClass, fake);
    ::testing::internal::CaptureStderr();
    Engine e(drive, Pacing::Rendered, Output::Manual);
    for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(e.mode(), EngineMode::NoDisc);
    std::string log = ::testing::internal::GetCapturedStderr();
    const std::string said = "the disc's table of contents cannot be read: the fake drive's lead-in is unreadable";
    ASSERT_NE(log.find(said), std::string::npos) << log;
    // Searches again from one character past the first match, so a second copy of the message
    // anywhere in the log would be found.
    EXPECT_EQ(log.find(said, log.find(said) + 1), std::string::npos) << "said once, not at every poll";

    drive->locked([](void* self) { return static_cast<FakeDrive*>(self)->failToc = false; });
    // The failure is not final: once the table can be read, the same engine sees the disc without
    // a new drive or an eject.
    EXPECT_EQ(e.mode(), EngineMode::Stopped);
}

}  // namespace
}  // namespace korva::mm::testing
