// The CD audio device through mciSendCommand on the simulated drive: play forms, notify
// rules, pause, status items in TMSF, the tray, opens and the auxiliary device.
#include <gtest/gtest.h>

#include "platform/mmsystem/engine.h"
#include "platform/mmsystem/tests/cd_fixture.h"

namespace korva::mm::testing {
namespace {

using Notes = std::vector<Note>;

// Every test on this fixture starts with the three-track disc in the drive, the device open and
// its time format set to TMSF.
class DeviceTest : public CdAudioTest {
protected:
    // The base class sets up first, as the disc and the open both rely on it. The disc goes in
    // before the open.
    void SetUp() override {
        CdAudioTest::SetUp();
        ASSERT_TRUE(sim::insertDisc(kDisc));
        id = openTmsf();
    }
    // 3:59.74, 4:00.00 and 2:30.10.
    const std::vector<uint32_t> kDisc = {frames(3, 59, 74), frames(4, 0), frames(2, 30, 10)};
    // The open device used by the tests, 0 until SetUp has run. A test that closes it must not use
    // it for further plays.
    MCIDEVICEID id = 0;
};

// The clock time at which a play of this many frames, begun now, ends.
uint64_t endOf(uint32_t frameCount) { return playEndMs(clock::nowMs(), frameCount) - clock::nowMs(); }

// Track 1 is 17999 frames long, so the TO of 3:59:74 is the very point where track 2 begins. The
// play therefore lasts the full 17999 frames.
TEST_F(DeviceTest, NotifyPlaySucceedsExactlyWhenTheClockReachesItsEnd) {
    ASSERT_EQ(play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(1, 3, 59, 74)), 0u);
    // Taken right after the play starts, before the clock is moved, because endOf counts from the
    // present moment.
    uint64_t end = endOf(kDisc[0]);
    // One millisecond short of the end, nothing may have been sent and the mode must still be
    // play; the next millisecond brings both changes.
    advance(end - 1);
    EXPECT_EQ(takeNotes(), Notes{});
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_PLAY));
    advance(1);
    EXPECT_EQ(takeNotes(), (Notes{{id, kWindow, MCI_NOTIFY_SUCCESSFUL}}));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_STOP));
    // The end of track 1 is reported as the start of track 2.
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 0, 0, 0));
}

// The callbacks 5 and 6 tell the two plays apart. The first is answered at once, when the second
// begins, and not at the time it would have ended.
TEST_F(DeviceTest, NewNotifyPlaySupersedesThePendingOne) {
    play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(1, 3, 59, 74), 5);
    advance(1000);
    play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(3, 0, 0, 0), MCI_MAKE_TMSF(3, 0, 2, 0), 6);
    EXPECT_EQ(takeNotes(), (Notes{{id, 5, MCI_NOTIFY_SUPERSEDED}}));
    // From 0:00 to 0:02 is 150 frames, or 2000 ms.
    advance(2000);
    EXPECT_EQ(takeNotes(), (Notes{{id, 6, MCI_NOTIFY_SUCCESSFUL}}));
    // Five minutes is longer than the four minutes or so of the first play, so a second notice for
    // it would have shown up by now.
    advance(300000);
    EXPECT_EQ(takeNotes(), Notes{});
}

// Whatever breaks off a play answers its notify with one ABORTED. A new play does so too when it
// has no MCI_NOTIFY itself; with the flag, the old one would be superseded.
TEST_F(DeviceTest, PauseStopDoorAndPlayWithoutNotifyAbortThePendingNotify) {
    struct Case {
        const char* name;
        std::function<void()> interrupt;
        DWORD modeAfter;
    };
    const Case cases[] = {
        {"pause", [this] { mciSendCommand(id, MCI_PAUSE, 0, NULL); }, MCI_MODE_STOP},
        {"stop", [this] { mciSendCommand(id, MCI_STOP, 0, NULL); }, MCI_MODE_STOP},
        {"play", [this] { play(id, MCI_FROM, MCI_MAKE_TMSF(2, 0, 0, 0)); }, MCI_MODE_PLAY},
        {"door", [this] { mciSendCommand(id, MCI_SET, MCI_SET_DOOR_OPEN, NULL); }, MCI_MODE_OPEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The disc is put in again for each round, so that no case depends on how the one before
        // left the tray.
        sim::insertDisc(kDisc);
        play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(1, 3, 59, 74));
        advance(500);
        c.interrupt();
        EXPECT_EQ(takeNotes(), (Notes{{id, kWindow, MCI_NOTIFY_ABORTED}}));
        EXPECT_EQ(status(id, MCI_STATUS_MODE), c.modeAfter);
        // Runs past the point where the broken-off play would have ended, to show that no late
        // success follows the abort.
        advance(endOf(kDisc[0]));
        EXPECT_EQ(takeNotes(), Notes{});
        // In the "play" case the disc is still running from track 2; it is stopped so that the
        // next round's play has nothing to interrupt.
        mciSendCommand(id, MCI_STOP, 0, NULL);
    }
}

// Closing drops the pending notify without any message, not even an abort, while the drive keeps
// playing.
TEST_F(DeviceTest, NoNotificationAfterCloseButTheDiscPlaysOn) {
    play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(1, 3, 59, 74));
    advance(1000);
    ASSERT_EQ(mciSendCommand(id, MCI_CLOSE, 0, NULL), 0u);
    EXPECT_TRUE(sim::playing());
    advance(endOf(kDisc[0]));
    EXPECT_EQ(takeNotes(), Notes{});
    // The closed id is refused before the missing parameter block matters.
    EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, NULL), DWORD(MCIERR_INVALID_DEVICE_ID));
}

TEST_F(DeviceTest, HandOverAtCloseKeepsPlayingToTheEndOfTheDiscForTheNextOpen) {
    // The closing player pauses, plays with no flags and closes; a player started later
    // finds the disc playing where it has got to.
    play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(1, 3, 59, 74));
    // 60000 ms are 4500 frames, so the pause falls at 1:00 into track 1.
    advance(60000);
    mciSendCommand(id, MCI_PAUSE, 0, NULL);
    // With no flags the play goes on from the paused position to the end of the disc, and asks for
    // no notice.
    play(id, 0);
    mciSendCommand(id, MCI_CLOSE, 0, NULL);
    advance(frames(4, 0) * 1000 / 75);  // into track 2
    MCIDEVICEID again = openTmsf();
    EXPECT_EQ(status(again, MCI_STATUS_MODE), DWORD(MCI_MODE_PLAY));
    // The 240000 ms above add 18000 frames to the 4500 already played. Less the 17999 of track 1,
    // that leaves 4501, or 1:00 and one frame into track 2.
    EXPECT_EQ(status(again, MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 1, 0, 1));
    // 24759 frames are left, about 330 seconds, so ten minutes is well past the end.
    advance(600000);
    EXPECT_EQ(status(again, MCI_STATUS_MODE), DWORD(MCI_MODE_STOP));
    // The pause caused this one notice; neither the close nor the end of the disc adds another.
    EXPECT_EQ(takeNotes(), (Notes{{id, kWindow, MCI_NOTIFY_ABORTED}}));
}

// The mode after a pause reads as stopped, so a caller cannot tell the two apart by mode. What
// sets a pause off is the kept position, from which a play with MCI_TO alone carries on.
TEST_F(DeviceTest, PauseReportsStoppedKeepsThePositionAndResumesWithToOnly) {
    play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(2, 0, 0, 0), MCI_MAKE_TMSF(2, 4, 0, 74));
    // 10000 ms are 750 frames, which is the 0:10 read back after the pause.
    advance(10000);
    mciSendCommand(id, MCI_PAUSE, 0, NULL);
    EXPECT_EQ(takeNotes(), (Notes{{id, kWindow, MCI_NOTIFY_ABORTED}}));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_STOP));
    // The clock moves on by five seconds while paused, and the position must not.
    advance(5000);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 0, 10, 0));
    // Resume: to the end of track 2 from where it paused; the end is the start of track 3.
    ASSERT_EQ(play(id, MCI_NOTIFY | MCI_TO, 0, MCI_MAKE_TMSF(2, 4, 0, 74)), 0u);
    advance(2000);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 0, 12, 0));
    // Twelve of the track's 240 seconds are played, leaving 17100 frames. The TO of 4:00:74 lies
    // 74 frames beyond the track, and the time expected here shows that those frames are not
    // played.
    advance(endOf(frames(4, 0) - frames(0, 12)) - 1);
    EXPECT_EQ(takeNotes(), Notes{});
    advance(1);
    EXPECT_EQ(takeNotes(), (Notes{{id, kWindow, MCI_NOTIFY_SUCCESSFUL}}));
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(3, 0, 0, 0));
}

// Without MCI_TO the end is the end of the disc, here the same as the end of track 3, after 11260
// frames.
TEST_F(DeviceTest, FromAloneOnTheLastTrackPlaysToTheEndOfTheDisc) {
    ASSERT_EQ(play(id, MCI_NOTIFY | MCI_FROM, MCI_MAKE_TMSF(3, 0, 0, 0)), 0u);
    advance(endOf(kDisc[2]) - 1);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_PLAY));
    advance(1);
    EXPECT_EQ(takeNotes(), (Notes{{id, kWindow, MCI_NOTIFY_SUCCESSFUL}}));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_STOP));
    // No track follows, so the final position stays in track 3 at its full length instead of
    // moving on to a track 4.
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(3, 2, 30, 10));
}

// The first play only sets the position: it covers 30 seconds and then stops by itself at 3:30 of
// track 2.
TEST_F(DeviceTest, NotifyAloneGoesOnFromThePositionToTheEndOfTheDisc) {
    play(id, MCI_FROM | MCI_TO, MCI_MAKE_TMSF(2, 3, 0, 0), MCI_MAKE_TMSF(2, 3, 30, 0));
    // Ten seconds longer than the play lasts; the position must still be where it ended, not where
    // the clock would put it.
    advance(40000);
    ASSERT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 3, 30, 0));
    play(id, MCI_NOTIFY);
    // The remaining 30 seconds of track 2 and the whole of track 3 make 2250 + 11260 = 13510
    // frames.
    advance(endOf(frames(0, 30) + kDisc[2]) - 1);
    EXPECT_EQ(takeNotes(), Notes{});
    advance(1);
    EXPECT_EQ(takeNotes(), (Notes{{id, kWindow, MCI_NOTIFY_SUCCESSFUL}}));
}

TEST_F(DeviceTest, APlayThatEndedIsNotSupersededByTheNextCommand) {
    // One second, or 75 frames, matching the endOf(75) by which the clock is moved.
    play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(3, 0, 0, 0), MCI_MAKE_TMSF(3, 0, 1, 0));
    clock::advanceVirtual(endOf(75));  // due, but no alarm has run yet
    play(id, MCI_NOTIFY | MCI_FROM, MCI_MAKE_TMSF(3, 0, 0, 0));
    // The next command must settle a play that is already over before it deals with pending
    // notifies; otherwise the first would come out as superseded. The second play is still running
    // and has sent nothing.
    EXPECT_EQ(takeNotes(), (Notes{{id, kWindow, MCI_NOTIFY_SUCCESSFUL}}));
}

TEST_F(DeviceTest, EmptyRangeSucceedsAtOnceAndReversedRangeFails) {
    // A scan excerpt of a track shorter than ten seconds is empty.
    sim::insertDisc({frames(0, 5), frames(1, 0)});
    // Track 1 lasts five seconds, so 0:10 and 0:15:74 both lie beyond it and come down to the same
    // point. Such a range is no error: the play returns 0 and its success is sent without the
    // clock moving.
    ASSERT_EQ(play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(1, 0, 10, 0), MCI_MAKE_TMSF(1, 0, 15, 74)), 0u);
    EXPECT_EQ(takeNotes(), (Notes{{id, kWindow, MCI_NOTIFY_SUCCESSFUL}}));

    // This play of the one-minute track 2 stays pending through the refusals that follow.
    play(id, MCI_NOTIFY | MCI_FROM, MCI_MAKE_TMSF(2, 0, 0, 0));
    // Both points lie inside the track, so this range really runs backwards and is refused, unlike
    // the empty one above.
    EXPECT_EQ(play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(2, 0, 30, 0), MCI_MAKE_TMSF(2, 0, 20, 0)),
              DWORD(MCIERR_OUTOFRANGE));
    // The disc has two tracks, so a track 3 is refused outright and not moved to the end of the
    // disc.
    EXPECT_EQ(play(id, MCI_NOTIFY | MCI_FROM, MCI_MAKE_TMSF(3, 0, 0, 0)), DWORD(MCIERR_OUTOFRANGE));
    // The seconds field goes up to 59. A start past the end of this short track was accepted
    // above, so it is the 60 that is refused.
    EXPECT_EQ(play(id, MCI_NOTIFY | MCI_FROM, MCI_MAKE_TMSF(1, 0, 60, 0)), DWORD(MCIERR_OUTOFRANGE));
    EXPECT_EQ(takeNotes(), Notes{});  // the refused plays left the pending one alone
    // Track 2 lasts 60000 ms, so the first play still ends on time.
    advance(60000);
    EXPECT_EQ(takeNotes(), (Notes{{id, kWindow, MCI_NOTIFY_SUCCESSFUL}}));
}

// Taking the disc out, opening the tray from outside and a fault in the drive all count as
// failures, where the application's own door command counts as an abort.
TEST_F(DeviceTest, LosingTheDiscDuringAPlayFailsItsNotify) {
    const std::function<void()> losses[] = {[] { sim::removeDisc(); }, [] { sim::trayOpen(); }, [] { sim::failPlay(); }};
    for (const auto& lose : losses) {
        // Two of the losses leave the drive without a disc ready to play, so each round puts one
        // in.
        sim::insertDisc(kDisc);
        play(id, MCI_NOTIFY | MCI_FROM, MCI_MAKE_TMSF(1, 0, 0, 0));
        advance(3000);
        lose();
        EXPECT_EQ(takeNotes(), (Notes{{id, kWindow, MCI_NOTIFY_FAILURE}}));
        // The mode that follows differs between the losses, so the check is only that the drive no
        // longer claims to play.
        EXPECT_NE(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_PLAY));
    }
}

// A notify on a command that is done at once is answered at once. With STATUS the play's notify is
// superseded; with STOP it is aborted, because the play itself ends. In both, the play's notice
// comes before the command's own.
TEST_F(DeviceTest, OtherCommandsWithNotifySupersedeAndSucceed) {
    play(id, MCI_NOTIFY | MCI_FROM, MCI_MAKE_TMSF(1, 0, 0, 0), 0, 5);
    MCI_STATUS_PARMS s{};
    s.dwCallback = 6;
    s.dwItem = MCI_STATUS_MODE;
    mciSendCommand(id, MCI_STATUS, MCI_NOTIFY | MCI_STATUS_ITEM, &s);
    EXPECT_EQ(takeNotes(), (Notes{{id, 5, MCI_NOTIFY_SUPERSEDED}, {id, 6, MCI_NOTIFY_SUCCESSFUL}}));
    // Callback 6 has had its answer already, so this play finds only the first play's notify gone
    // and adds no notice of its own.
    play(id, MCI_NOTIFY | MCI_FROM, MCI_MAKE_TMSF(1, 0, 0, 0), 0, 5);
    MCI_GENERIC_PARMS g{};
    g.dwCallback = 7;
    mciSendCommand(id, MCI_STOP, MCI_NOTIFY, &g);
    EXPECT_EQ(takeNotes(), (Notes{{id, 5, MCI_NOTIFY_ABORTED}, {id, 7, MCI_NOTIFY_SUCCESSFUL}}));
}

// The same item means different things with and without a track: LENGTH is then one track's or the
// whole disc's, and POSITION is a track's start or the present place.
TEST_F(DeviceTest, StatusInTmsf) {
    EXPECT_EQ(status(id, MCI_STATUS_NUMBER_OF_TRACKS), 3u);
    EXPECT_EQ(status(id, MCI_STATUS_MEDIA_PRESENT), DWORD(TRUE));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_STOP));
    EXPECT_EQ(status(id, MCI_STATUS_TIME_FORMAT), DWORD(MCI_FORMAT_TMSF));
    // Lengths: minutes in byte 0, seconds in byte 1, frames in byte 2.
    EXPECT_EQ(status(id, MCI_STATUS_LENGTH, 1), MCI_MAKE_MSF(3, 59, 74));
    EXPECT_EQ(status(id, MCI_STATUS_LENGTH, 2), MCI_MAKE_MSF(4, 0, 0));
    EXPECT_EQ(status(id, MCI_STATUS_LENGTH, 3), MCI_MAKE_MSF(2, 30, 10));
    // 17999 + 18000 + 11260 = 47259 frames, which is 630 seconds and 9 frames.
    EXPECT_EQ(status(id, MCI_STATUS_LENGTH), MCI_MAKE_MSF(10, 30, 9));
    EXPECT_EQ(status(id, MCI_STATUS_POSITION, 3), MCI_MAKE_TMSF(3, 0, 0, 0));
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(1, 0, 0, 0));
    EXPECT_EQ(status(id, MCI_CDA_STATUS_TYPE_TRACK, 2), DWORD(MCI_CDA_TRACK_AUDIO));

    play(id, MCI_FROM, MCI_MAKE_TMSF(1, 0, 0, 0));
    advance(61500);  // 4612 whole frames: 1:01 and 37 frames
    // Half a frame is left over after 61500 ms and is dropped: the position counts whole frames
    // played.
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(1, 1, 1, 37));
    EXPECT_EQ(status(id, MCI_STATUS_CURRENT_TRACK), 1u);
    advance(frames(3, 0) * 1000 / 75);  // over the boundary into track 2
    // 241500 ms in all are 18112 whole frames. Less the 17999 of track 1, 113 remain, or one
    // second and 38 frames.
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 0, 1, 38));

    MCI_STATUS_PARMS s{};
    s.dwItem = MCI_STATUS_LENGTH;
    s.dwTrack = 4;
    // The disc has three tracks, so the fourth is refused and not answered with a length of 0.
    EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK, &s), DWORD(MCIERR_OUTOFRANGE));
}

// A new time format changes how positions and lengths are given and how FROM is read, but not
// where the disc stands.
TEST_F(DeviceTest, PositionsInMsfAndMilliseconds) {
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MSF;
    ASSERT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, &set), 0u);
    // Track 2 starts after 17999 frames; with 150 of lead-in that is 18149, or 241 seconds and 74
    // frames.
    EXPECT_EQ(status(id, MCI_STATUS_POSITION, 2), MCI_MAKE_MSF(4, 1, 74));  // two seconds of lead-in
    play(id, MCI_FROM, MCI_MAKE_MSF(4, 1, 74));
    // The same value sent back as FROM must land on the start of track 2, so the lead-in added on
    // the way out is taken off again on the way in.
    EXPECT_EQ(sim::positionTmsf(), MCI_MAKE_TMSF(2, 0, 0, 0));
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    ASSERT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, &set), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_LENGTH, 2), 240000u);
    // An unknown format is refused with an error of its own.
    set.dwTimeFormat = 7;
    EXPECT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, &set), DWORD(MCIERR_BAD_TIME_FORMAT));
}

// Three states are told apart: tray open, tray shut with a disc, and tray shut without one. Media
// counts as present only in the second.
TEST_F(DeviceTest, TrayAndDiscFromOutsideAndByCommand) {
    ASSERT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_DOOR_OPEN, NULL), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_OPEN));
    EXPECT_EQ(status(id, MCI_STATUS_MEDIA_PRESENT), DWORD(FALSE));
    // The disc went in with the tray and comes back with it, so the drive is stopped and not
    // merely unready.
    ASSERT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_DOOR_CLOSED, NULL), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_STOP));
    sim::removeDisc();
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_NOT_READY));
    EXPECT_EQ(status(id, MCI_STATUS_MEDIA_PRESENT), DWORD(FALSE));
    // A refused play registers no notify; the empty list at the end of the test confirms that.
    EXPECT_EQ(play(id, MCI_NOTIFY | MCI_FROM, MCI_MAKE_TMSF(1, 0, 0, 0)), DWORD(MCIERR_DEVICE_NOT_READY));
    sim::trayOpen();
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_OPEN));
    sim::insertDisc({frames(1, 0)});
    // The count comes from the new disc and no longer from the three tracks of the old one.
    EXPECT_EQ(status(id, MCI_STATUS_NUMBER_OF_TRACKS), 1u);
    EXPECT_EQ(takeNotes(), Notes{});
}

// Changes from outside show through the same calls: the application's notify is aborted, yet
// status reports the other program's play and its position.
TEST_F(DeviceTest, AnotherProgramStartsPlayAndSetsTheVolume) {
    play(id, MCI_NOTIFY | MCI_FROM, MCI_MAKE_TMSF(1, 0, 0, 0));
    ASSERT_TRUE(sim::externalPlay(2, frames(1, 30)));
    EXPECT_EQ(takeNotes(), (Notes{{id, kWindow, MCI_NOTIFY_ABORTED}}));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_PLAY));
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 1, 30, 0));
    // The disc has no track 4, so this start is refused.
    EXPECT_FALSE(sim::externalPlay(4, 0));
    sim::setVolumeFromOutside(1000, 2000);
    DWORD v = 0;
    EXPECT_EQ(auxGetVolume(0, &v), UINT(MMSYSERR_NOERROR));
    // The left channel is in the low word and the right in the high word.
    EXPECT_EQ(v, DWORD(1000 | 2000 << 16));
}

// The fault hits one command and is then used up. The failed play leaves the drive stopped and
// sends no notice, and the same play then works.
TEST_F(DeviceTest, FaultOnDemandFailsTheNextCommandOnly) {
    sim::failNextCommand();
    EXPECT_EQ(play(id, MCI_NOTIFY | MCI_FROM, MCI_MAKE_TMSF(1, 0, 0, 0)), DWORD(MCIERR_HARDWARE));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_STOP));
    EXPECT_EQ(play(id, MCI_NOTIFY | MCI_FROM, MCI_MAKE_TMSF(1, 0, 0, 0)), 0u);
    // The second play is still running, so an empty list shows that the first one's notify was
    // never registered.
    EXPECT_EQ(takeNotes(), Notes{});
}

// One call of each kind is sent and its log line compared, so a change to the wording breaks this
// test. FROM and TO are written as track:minute:second:frame without leading zeros, NOTIFY last.
TEST_F(DeviceTest, CommandLogInCanonicalForm) {
    // SetUp has already logged its own commands; the mark leaves them out.
    size_t mark = sim::commandCount();
    status(id, MCI_STATUS_MODE);
    status(id, MCI_STATUS_MEDIA_PRESENT);
    status(id, MCI_STATUS_NUMBER_OF_TRACKS);
    status(id, MCI_STATUS_LENGTH, 2);
    status(id, MCI_STATUS_POSITION);
    play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(1, 3, 59, 74));
    // The disc has no track 12, but the command is logged all the same: the log holds what was
    // asked, not what succeeded.
    play(id, MCI_NOTIFY | MCI_FROM, MCI_MAKE_TMSF(12, 0, 10, 0));
    play(id, MCI_NOTIFY | MCI_TO, 0, MCI_MAKE_TMSF(2, 0, 15, 74));
    play(id, MCI_NOTIFY);
    play(id, MCI_FROM | MCI_TO, MCI_MAKE_TMSF(3, 1, 2, 3), MCI_MAKE_TMSF(3, 2, 0, 0));
    play(id, 0);
    mciSendCommand(id, MCI_PAUSE, 0, NULL);
    mciSendCommand(id, MCI_STOP, 0, NULL);
    mciSendCommand(id, MCI_SET, MCI_SET_DOOR_OPEN, NULL);
    mciSendCommand(id, MCI_SET, MCI_SET_DOOR_CLOSED, NULL);
    DWORD v;
    auxGetVolume(0, &v);
    auxSetVolume(0, MAKELONG(100, 65535));
    mciSendCommand(id, MCI_CLOSE, 0, NULL);
    // This one call gives two log lines, the open and the choice of the time format.
    openTmsf();
    EXPECT_EQ(sim::commandsSince(mark),
              (std::vector<std::string>{"STATUS MODE", "STATUS PRESENT", "STATUS TRACKS", "STATUS LENGTH 2",
                                        "STATUS POSITION", "PLAY FROM 1:0:0:0 TO 1:3:59:74 NOTIFY",
                                        "PLAY FROM 12:0:10:0 NOTIFY", "PLAY TO 2:0:15:74 NOTIFY", "PLAY NOTIFY",
                                        "PLAY FROM 3:1:2:3 TO 3:2:0:0", "PLAY", "PAUSE", "STOP", "DOOR OPEN",
                                        "DOOR CLOSED", "AUXGET", "AUXSET 100 65535", "CLOSE", "OPEN", "SET TMSF"}));
    // The latest play stays on record after the pause, the stop and the close that follow it.
    EXPECT_EQ(sim::lastPlay(), "PLAY");
}

// With MCI_OPEN_TYPE_ID the type pointer carries a number, and without it the address of a name.
// Sharing has to be asked for by the first open as well as by the later ones.
TEST_F(CdAudioTest, OpenByTypeIdOrNameAndSharing) {
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = (LPCSTR)MCI_DEVTYPE_CD_AUDIO;
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open), 0u);
    MCIDEVICEID first = open.wDeviceID;
    EXPECT_NE(first, 0u);
    // Open already: a plain open must ask to share, and cannot share an exclusive open.
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open), DWORD(MCIERR_MUST_USE_SHAREABLE));
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &open),
              DWORD(MCIERR_DEVICE_OPEN));
    // The exclusive open has to go before the shareable ones below can succeed.
    mciSendCommand(first, MCI_CLOSE, 0, NULL);

    MCI_OPEN_PARMS byName{};
    byName.lpstrDeviceType = "CDAudio";
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE, &byName), 0u);
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &open), 0u);
    // Two shared opens get separate ids, even though one went by name and the other by type id.
    EXPECT_NE(open.wDeviceID, byName.wDeviceID);
    // A type id without MCI_OPEN_TYPE_ID is not read as a name.
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE, &open), DWORD(MCIERR_INVALID_DEVICE_NAME));

    MCI_OPEN_PARMS other{};
    other.lpstrDeviceType = (LPCSTR)0x0201;
    // The device is still open and shareable here, but a type id other than CD audio is refused
    // for what it is, not for the missing share flag.
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &other), DWORD(MCIERR_INVALID_DEVICE_NAME));
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, NULL), DWORD(MCIERR_NULL_PARAMETER_BLOCK));
}

// An open without and one with the shareable flag must both fail, so a caller that falls back from
// the first to the second gets no device either.
TEST_F(CdAudioTest, AbsentDeviceFailsBothOpensUntilItAppears) {
    sim::deviceAbsent(true);
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = (LPCSTR)MCI_DEVTYPE_CD_AUDIO;
    EXPECT_NE(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open), 0u);
    EXPECT_NE(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &open), 0u);
    sim::deviceAbsent(false);
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open), 0u);
    // Failed opens are logged too, in the order they were tried.
    EXPECT_EQ(sim::commandLog(), (std::vector<std::string>{"OPEN", "OPEN SHAREABLE", "OPEN"}));
}

// Three set-ups in turn: a working auxiliary device, none at all, and one that is counted but
// whose volume cannot be read.
TEST_F(CdAudioTest, AuxiliaryDeviceConfigurations) {
    AUXCAPS caps{};
    ASSERT_EQ(auxGetNumDevs(), 1u);
    ASSERT_EQ(auxGetDevCaps(0, &caps, sizeof caps), UINT(MMSYSERR_NOERROR));
    EXPECT_STREQ(caps.szPname, "CD Audio");
    DWORD v = 0;
    EXPECT_EQ(auxGetVolume(0, &v), UINT(MMSYSERR_NOERROR));
    // Both channels start at full volume, 0xFFFF in each word.
    EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_EQ(auxSetVolume(0, MAKELONG(0, 40000)), UINT(MMSYSERR_NOERROR));
    // Left is 0 and right 40000, so the value sits wholly in the high word.
    EXPECT_EQ(sim::auxVolume(), DWORD(40000) << 16);
    // There is one device, so index 1 is already out of range.
    EXPECT_EQ(auxGetVolume(1, &v), UINT(MMSYSERR_BADDEVICEID));

    sim::setAux(sim::Aux::None);
    EXPECT_EQ(auxGetNumDevs(), 0u);
    EXPECT_EQ(auxGetDevCaps(0, &caps, sizeof caps), UINT(MMSYSERR_BADDEVICEID));
    EXPECT_EQ(auxGetVolume(0, &v), UINT(MMSYSERR_BADDEVICEID));

    for (UINT error : {UINT(MMSYSERR_BADDEVICEID), UINT(MMSYSERR_NODRIVER)}) {
        sim::setAux(sim::Aux::Error, uint16_t(error));
        // The device still counts as present here, even when the error its volume read returns is
        // the one for a bad device id.
        EXPECT_EQ(auxGetNumDevs(), 1u);
        EXPECT_EQ(auxGetVolume(0, &v), error);
        // Setting the volume goes through although reading it fails, and the value is kept, as the
        // last check shows.
        EXPECT_EQ(auxSetVolume(0, MAKELONG(7, 8)), UINT(MMSYSERR_NOERROR));
    }
    EXPECT_EQ(sim::auxVolume(), DWORD(MAKELONG(7, 8)));
}

}  // namespace
}  // namespace korva::mm::testing
