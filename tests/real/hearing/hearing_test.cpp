// What a user hears through a real sound server (PulseAudio, and PipeWire's pulse server),
// checked frame by frame on the null sink's monitor: the real korva-cdd plays a numbered
// image for the player's MCI calls. Every play is heard from its first frame to its last,
// tracks played one on another's notification join without a lost or an added frame, a
// change in mid-play loses nothing of the new range and leaves at most 50 ms of silence,
// and a resume goes on with the frame after the last one heard at the pause. And when the
// server is killed in mid-play and comes back, the play goes on from where it was.
#include <gtest/gtest.h>

#include "platform/testing/service_runtime.h"
#include "tests/real/hearing/cases.h"

namespace korva::hearing {
namespace {

constexpr uint64_t kMaxChangeSilence = kRate / 20;  // 50 ms

class Hearing : public ::testing::TestWithParam<ServerKind> {
protected:
    void SetUp() override {
        if (!SoundServer::installed(GetParam()))
            GTEST_SKIP() << serverName(GetParam()) << " is not installed (scripts/setup.sh)";
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("KORVA_AUDIO_CAPTURE");
        std::string why;
        ASSERT_TRUE(server_.start(GetParam(), runtime_.path(), why)) << why;
        cue_ = writeNumberedDisc(runtime_.path(), kTracks, kSectors);
    }

    korva::testing::ServiceRuntime runtime_;
    SoundServer server_;
    std::string cue_;
};

std::string show(const Heard& h) { return h.name + ": " + describe(h.pieces) + (h.note.empty() ? "" : " " + h.note); }

// The range [first, end) heard whole, and nothing else.
void expectWhole(const Heard& h, int64_t first, int64_t end) {
    ASSERT_EQ(h.pieces.size(), 1u) << show(h);
    EXPECT_EQ(h.pieces[0].first, first) << show(h);
    EXPECT_EQ(h.pieces[0].last(), end - 1) << show(h);
}

// The old range from its start (to `oldEnd` when it was heard whole), then silence (at
// most 50 ms), then the new range whole.
void expectChange(const Heard& h, int64_t oldFirst, int64_t end, int64_t oldEnd = -1) {
    ASSERT_GE(h.pieces.size(), 2u) << show(h);
    EXPECT_TRUE(h.pieces.front().audio() && h.pieces.front().first == oldFirst) << show(h);
    if (oldEnd >= 0) {
        EXPECT_EQ(h.pieces.front().last(), oldEnd - 1) << "the first range not heard to its end: " << show(h);
    }
    const Piece& last = h.pieces.back();
    EXPECT_EQ(last.first, h.expectFirst) << "frames of the new range lost at its start: " << show(h);
    EXPECT_EQ(last.last(), end - 1) << show(h);
    uint64_t silence = 0;
    for (size_t i = 1; i + 1 < h.pieces.size(); ++i) {
        EXPECT_EQ(h.pieces[i].first, kSilence) << "between the two ranges: " << show(h);
        silence += h.pieces[i].count;
    }
    EXPECT_LE(silence, kMaxChangeSilence) << show(h);
}

TEST_P(Hearing, EveryPlayIsHeardFromItsFirstFrameAndJoinsChangesAndResumesLoseNothing) {
    Monitor monitor;
    std::string why;
    ASSERT_TRUE(monitor.start(why)) << why;
    Deck deck;
    ASSERT_TRUE(deck.open(cue_, why)) << why;
    std::vector<Heard> cases = allCases(monitor, deck, cue_);
    ASSERT_EQ(cases.size(), 12u);
    {
        SCOPED_TRACE("a fresh service's first play, Play, a track button");
        expectWhole(cases[0], trackStart(2), trackEnd(2));
        expectWhole(cases[1], trackStart(1), trackEnd(1));
        expectWhole(cases[2], trackStart(4), trackEnd(4));
    }
    {
        SCOPED_TRACE("Next, Previous, the position slider in mid-play");
        expectChange(cases[3], trackStart(1), trackEnd(2));
        expectChange(cases[4], trackStart(3), trackEnd(2));
        expectChange(cases[5], trackStart(2), trackEnd(2));
        EXPECT_EQ(cases[5].expectFirst, trackStart(2) + 75 * 588);
    }
    {
        SCOPED_TRACE("pause and resume");
        const Heard& h = cases[6];
        ASSERT_EQ(h.pieces.size(), 3u) << show(h);
        EXPECT_EQ(h.pieces[0].first, trackStart(3)) << show(h);
        EXPECT_EQ(h.pieces[1].first, kSilence) << show(h);
        EXPECT_EQ(h.pieces[2].first, h.pieces[0].last() + 1) << "the resume does not go on from the pause: " << show(h);
        EXPECT_EQ(h.pieces[2].last(), trackEnd(3) - 1) << show(h);
        // The position the device gives at the pause is where the listener stopped.
        EXPECT_NEAR(double(h.paused), double(h.pieces[0].last() + 1), 2.0 * kFramesPerSector) << show(h);
    }
    {
        SCOPED_TRACE("three tracks, each played on the notification of the one before");
        EXPECT_EQ(cases[7].note, "");
        expectWhole(cases[7], trackStart(1), trackEnd(3));
    }
    {
        SCOPED_TRACE("the player's plays on a notification: the A-B loop, the intro scan, the play list");
        for (size_t i : {8u, 9u, 10u}) EXPECT_EQ(cases[i].note, "") << cases[i].name;
        int64_t a = trackStart(2) + 30 * 588, b = trackStart(2) + 105 * 588;
        expectChange(cases[8], a, b, b);
        expectChange(cases[9], trackStart(3) + 75 * 588, trackEnd(4), trackEnd(3));
        expectChange(cases[10], trackStart(4), trackEnd(2), trackEnd(4));
    }
    {
        SCOPED_TRACE("a play of another client, adopted in mid-play");
        EXPECT_EQ(cases[11].note, "");
        expectChange(cases[11], trackStart(1), trackEnd(3));
    }

    // The capture sink, the model of the server the other tests listen through, hears the
    // same: the same runs of frames (one that goes on from the last one's end, as after a
    // resume, counts as one with it), each from the same first frame to the same last
    // (where a command did not cut it at a moment of its own). It writes nothing while
    // nothing plays: its silences are not compared.
    deck.close();
    monitor.stop();
    pid_t service = runtime_.servicePid();
    ASSERT_GT(service, 0);
    ::kill(service, SIGTERM);
    ASSERT_TRUE(korva::testing::waitGone(service));
    std::string capture = runtime_.path() + "/capture.raw";
    ::setenv("KORVA_AUDIO_CAPTURE", capture.c_str(), 1);
    Monitor model;
    model.startFile(capture);
    Deck modelDeck;
    ASSERT_TRUE(modelDeck.open(cue_, why)) << why;
    std::vector<Heard> modelled = allCases(model, modelDeck, cue_);
    ::unsetenv("KORVA_AUDIO_CAPTURE");
    ASSERT_EQ(modelled.size(), cases.size());
    auto audio = [](const Heard& h) {
        std::vector<Piece> runs;
        for (const Piece& p : h.pieces) {
            if (!p.audio()) continue;
            if (!runs.empty() && p.first == runs.back().last() + 1)
                runs.back().count += p.count;
            else
                runs.push_back(p);
        }
        std::vector<std::pair<int64_t, int64_t>> shape;
        for (size_t i = 0; i < runs.size(); ++i)
            shape.push_back({runs[i].first, i + 1 < runs.size() ? -1 : runs[i].last()});
        return shape;
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(audio(modelled[i]), audio(cases[i])) << "the capture sink: " << show(modelled[i]) << "\nthe server: "
                                                       << show(cases[i]);
}

// The position the device gives, sampled while a play starts from stopped, plays, and
// joins the next track on its notification, against the frame leaving the server at that
// moment: the recording is made just behind the server's clock, so that a frame's place in
// it says when it left the server. Within two sectors of it while a frame of the play is
// heard; the first sector of the range while the silence before the play's start is.
TEST_P(Hearing, TheReadoutsFollowWhatIsHeardAtAStartWhilePlayingAndAtAJoin) {
    Monitor monitor;
    std::string why;
    ASSERT_TRUE(monitor.start(why, 10)) << why;
    Deck deck;
    ASSERT_TRUE(deck.open(cue_, why)) << why;
    struct Sample {
        Clock::time_point at;
        int64_t position;
    };
    std::vector<Sample> samples;
    // Only while the device says it plays: a play's end is told a moment before its last
    // frame is heard, and the position is then the range's end until the next play.
    auto sample = [&] {
        auto before = Clock::now();
        int64_t p = deck.position();
        auto after = Clock::now();
        if (deck.status(MCI_STATUS_MODE) == MCI_MODE_PLAY) samples.push_back({before + (after - before) / 2, p});
        std::this_thread::sleep_for(7ms);  // the sampling's pace
    };
    size_t mark = monitor.size();
    size_t n = deck.notified();
    ASSERT_EQ(deck.play(tmsf(2), trackEndTmsf(2)), 0u);
    auto limit = Clock::now() + 10s;
    while (deck.notified() == n && Clock::now() < limit) sample();
    ASSERT_EQ(deck.waitNotify(n + 1), MCI_NOTIFY_SUCCESSFUL);
    ASSERT_EQ(deck.play(tmsf(3), trackEndTmsf(3)), 0u);
    for (auto end = Clock::now() + 600ms; Clock::now() < end;) sample();
    hearTo(monitor, mark, trackEnd(3) - 1, true);
    // Whether every frame came through is the other test's; this one's recording may miss
    // a moment on a busy machine (the server's cycle is short), a frame of silence in it.
    std::vector<Piece> heard = hearing::heard(monitor, mark);
    ASSERT_FALSE(heard.empty());
    ASSERT_EQ(heard[0].first, trackStart(2)) << describe(heard);
    Clock::time_point firstHeard = monitor.timeOf(heard[0].at);

    int compared = 0, beforeStart = 0, nearJoin = 0;
    for (const Sample& s : samples) {
        int64_t f = monitor.frameAt(s.at);
        if (f == kSilence && s.at < firstHeard) {
            EXPECT_EQ(s.position, trackStart(2)) << "before the first frame is heard";
            ++beforeStart;
        } else if (f >= 0) {
            EXPECT_NEAR(double(f / kFramesPerSector), double(s.position / kFramesPerSector), 2.0)
                << "frame " << f << " heard, position " << s.position;
            ++compared;
            if (std::abs(f - trackStart(3)) < int64_t(kRate) / 2) ++nearJoin;
        }
    }
    // Enough of each moment was sampled for the comparison to mean something.
    EXPECT_GT(compared, 50);
    EXPECT_GT(nearJoin, 20);
}

// The server killed while a play runs and started again half a second later: the play
// goes on from about where the listener was (within 0.3 s: the dead server's last moments
// are not known to the letter, nor when the new one starts to mix), then frame after
// frame to the end of the range.
TEST_P(Hearing, AfterTheServerIsKilledAndBackThePlayGoesOnFromWhereItWas) {
    std::string why;
    int64_t lastBefore = 0;
    {
        // Recorded 50 ms behind: the last frames before the kill reach the recorder, and the
        // server's cycle stays long enough not to miss one on a busy machine.
        Monitor before;
        ASSERT_TRUE(before.start(why, 50)) << why;
        Deck deck;
        ASSERT_TRUE(deck.open(cue_, why)) << why;
        size_t mark = before.size();
        ASSERT_EQ(deck.play(tmsf(1), trackEndTmsf(kTracks)), 0u);
        ASSERT_TRUE(waitUntil([&] { return holds(before, mark, trackStart(1) + kRate); }, 10s));
        server_.kill();
        before.stop();
        std::vector<Piece> heard = hearing::heard(before, mark);
        ASSERT_FALSE(heard.empty());
        lastBefore = heard.back().last();
        std::this_thread::sleep_for(500ms);  // the outage itself, not a wait for anything
        // The recorder is in before the player's output comes back: it tries every
        // millisecond, the output every quarter of a second.
        server_.restart();
        Monitor after;
        ASSERT_TRUE(after.start(why, 50)) << why;
        size_t from = after.size();
        ASSERT_TRUE(waitUntil([&] { return holds(after, from, trackEnd(kTracks) - 1); }, 20s))
            << "the play did not go on: " << describe(hearing::heard(after, from));
        std::vector<Piece> again = hearing::heard(after, from);
        ASSERT_EQ(again.size(), 1u) << describe(again);
        EXPECT_NEAR(double(again[0].first), double(lastBefore + 1), double(kRate * 3 / 10))
            << "heard up to " << lastBefore << " before, then " << describe(again);
        EXPECT_EQ(again[0].last(), trackEnd(kTracks) - 1);
        EXPECT_EQ(deck.waitNotify(1), MCI_NOTIFY_SUCCESSFUL);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, Hearing, ::testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire),
                         [](const auto& info) { return std::string(serverName(info.param)); });

}  // namespace
}  // namespace korva::hearing
