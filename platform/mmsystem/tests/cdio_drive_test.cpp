// The CD drive class run for real over libcdio's own BIN/CUE driver: the same code from
// cdio_open on as a drive in /dev, its audio read through paranoia, checked frame for frame
// against the project's own image reader, and the faults of real drives made by a table of
// calls that fails or holds some of libcdio's. Its own program: it plays on the real clock.
#include <gtest/gtest.h>
#include <linux/cdrom.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/mmsystem/cd_device.h"
#include "platform/mmsystem/cdio_calls.h"
#include "platform/mmsystem/cdio_drive.h"
#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/image_drive.h"
#include "platform/mmsystem/tests/audio_files.h"
#include "platform/mmsystem/tests/cd_play.h"
#include "platform/mmsystem/tests/fault_calls.h"
#include "platform/mmsystem/watched_drive.h"
#include "platform/online/services.h"
#include "platform/win16/mmsystem.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVA_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KORVA_LEAK_CHECK 1
#endif
#ifdef KORVA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace korva::mm::testing {
namespace {

constexpr uint32_t kTrackFrames = 150;  // two seconds a track, three tracks
constexpr uint32_t kDiscFrames = 3 * kTrackFrames;

class DriveOnImage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(clock::isVirtual());
        // One FILE, and the .bin named after the .cue: libcdio's BIN/CUE driver reads that.
        samples_ = pattern(7, size_t(kDiscFrames) * kSamplesPerFrame);
        dir_.write("disc.bin", leBytes(samples_));
        dir_.write("disc.cue",
                   "CATALOG 4006381333931\nFILE \"disc.bin\" BINARY\n"
                   "  TRACK 01 AUDIO\n    ISRC DEXXX2700001\n    INDEX 01 00:00:00\n"
                   "  TRACK 02 AUDIO\n    ISRC DEXXX2700002\n    INDEX 01 00:02:00\n"
                   "  TRACK 03 AUDIO\n    INDEX 01 00:04:00\n");
        capture_ = dir_.file("heard.raw");
        setenv("KORVA_AUDIO_CAPTURE", capture_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KORVA_AUDIO_CAPTURE");
        selectDrive("none");
    }

    // The drive behind its own thread, as a device path is opened, once that thread has read
    // the disc.
    void useWatched(std::shared_ptr<Faults> f) {
        DriveOpen cd = open(std::move(f));
        ASSERT_TRUE(cd.drive) << cd.status.message;
        std::unique_ptr<Drive> watched = watchDrive(std::move(cd.drive));
        Toc toc;
        for (int i = 0; i < 30000 && !(watched->media() == Media::Present && watched->readToc(&toc)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(toc.count(), 3);
        inProcessDevice().useDrive({.drive = std::move(watched)});
    }

    DriveOpen open(std::shared_ptr<Faults> f) { return openCdioDrive(dir_.file("disc.cue"), faultyCalls(std::move(f))); }

    // Samples [from, to) of the disc as the project's own image reader reads them.
    std::vector<int16_t> imageSamples(uint32_t from, uint32_t to) {
        DriveOpen image = openCueImage(dir_.file("disc.cue"));
        std::vector<int16_t> out(size_t(to - from) * kSamplesPerFrame * 2);
        EXPECT_TRUE(image.drive && image.drive->readAudio(from, to - from, out.data()));
        return out;
    }

    // What the output was given, from the first sound on.
    std::vector<int16_t> heard() {
        std::vector<int16_t> h = readSamples(capture_);
        auto first = std::find_if(h.begin(), h.end(), [](int16_t v) { return v != 0; });
        h.erase(h.begin(), h.begin() + (first - h.begin()) / 2 * 2);
        return h;
    }

    TempDir dir_;
    std::vector<int16_t> samples_;
    std::string capture_;
};

TEST_F(DriveOnImage, TrackTableCodesAndEveryFrameAreTheImageReadersOwn) {
    auto f = std::make_shared<Faults>();
    DriveOpen cd = open(f);
    ASSERT_TRUE(cd.drive) << cd.status.message;
    DriveOpen image = openCueImage(dir_.file("disc.cue"));
    ASSERT_TRUE(image.drive) << image.status.message;

    ASSERT_EQ(cd.drive->media(), Media::Present);
    Toc toc, expected;
    ASSERT_TRUE(cd.drive->readToc(&toc));
    ASSERT_TRUE(image.drive->readToc(&expected));
    ASSERT_EQ(toc.count(), 3);
    for (int t = 1; t <= 3; ++t) {
        EXPECT_EQ(toc.start(t), expected.start(t)) << "track " << t;
        EXPECT_TRUE(toc.tracks[t - 1].audio);
    }
    EXPECT_EQ(toc.leadout, expected.leadout);
    EXPECT_EQ(toc.catalog, "4006381333931");
    EXPECT_EQ(toc.tracks[0].isrc, "DEXXX2700001");
    EXPECT_EQ(toc.tracks[1].isrc, "DEXXX2700002");
    EXPECT_EQ(toc.tracks[2].isrc, "");

    // Every frame of the disc, read through paranoia in the chunks the read-ahead asks for
    // and from a place it seeks to.
    std::vector<int16_t> got(samples_.size());
    for (uint32_t at = 0; at < kDiscFrames; at += 25) {
        uint32_t n = std::min<uint32_t>(25, kDiscFrames - at);
        ASSERT_TRUE(cd.drive->readAudio(at, n, got.data() + size_t(at) * kSamplesPerFrame * 2));
    }
    EXPECT_TRUE(got == imageSamples(0, kDiscFrames));
    std::vector<int16_t> one(kSamplesPerFrame * 2);
    ASSERT_TRUE(cd.drive->readAudio(222, 1, one.data()));
    EXPECT_TRUE(std::equal(one.begin(), one.end(), samples_.begin() + 222 * kSamplesPerFrame * 2));
    EXPECT_EQ(cd.drive->badSectors(), 0u);
}

// A play through the CD audio device, as the player makes it: the drive's thread of its own,
// the read-ahead, the output. From a second into track 1 to a second into track 3.
TEST_F(DriveOnImage, APlayAcrossTracksIsHeardFrameForFrame) {
    ASSERT_NO_FATAL_FAILURE(useWatched(std::make_shared<Faults>()));
    std::vector<uint16_t> codes;
    DWORD position = 0;
    ASSERT_NO_FATAL_FAILURE(playToNotification(MCI_MAKE_TMSF(1, 0, 1, 0), MCI_MAKE_TMSF(3, 0, 1, 0),
                                               MAKELONG(65535, 65535), codes, position));
    EXPECT_EQ(codes, std::vector<uint16_t>{MCI_NOTIFY_SUCCESSFUL});
    EXPECT_EQ(position, DWORD(MCI_MAKE_TMSF(3, 0, 1, 0)));
    std::vector<int16_t> expected = imageSamples(75, 375);
    std::vector<int16_t> h = heard();
    ASSERT_GE(h.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), h.begin()));
}

// A scratch: paranoia gives up on ten sectors of track 2. The play goes on to its end; those
// sectors are heard as silence, those around them as the disc holds them; the disc's count
// is ten.
TEST_F(DriveOnImage, UnreadableSectorsAreHeardAsSilenceAndCountedForTheDisc) {
    auto f = std::make_shared<Faults>();
    for (lsn_t s = 180; s < 190; ++s) f->unreadable.insert(s);
    DriveOpen cd = open(f);
    ASSERT_TRUE(cd.drive) << cd.status.message;
    inProcessDevice().useDrive(std::move(cd));
    std::vector<uint16_t> codes;
    DWORD position = 0, bad = 0;
    ASSERT_NO_FATAL_FAILURE(playToNotification(MCI_MAKE_TMSF(2, 0, 0, 0), MCI_MAKE_TMSF(2, 0, 1, 0),
                                               MAKELONG(65535, 65535), codes, position, &bad));
    EXPECT_EQ(bad, 10u);
    EXPECT_EQ(codes, std::vector<uint16_t>{MCI_NOTIFY_SUCCESSFUL});
    std::vector<int16_t> expected = imageSamples(150, 225);
    std::fill(expected.begin() + 30 * kSamplesPerFrame * 2, expected.begin() + 40 * kSamplesPerFrame * 2, int16_t(0));
    std::vector<int16_t> h = heard();
    ASSERT_GE(h.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), h.begin()));
}

// The device as the player asks it, by type id and shareable, in TMSF.
MCIDEVICEID openDevice() {
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = (LPCSTR)MCI_DEVTYPE_CD_AUDIO;
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &open) != 0) return 0;
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT, &set);
    return open.wDeviceID;
}

DWORD statusOf(MCIDEVICEID id, DWORD item, DWORD* error = nullptr) {
    MCI_STATUS_PARMS st{};
    st.dwItem = item;
    DWORD e = mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, &st);
    if (error) *error = e;
    return st.dwReturn;
}

// Notifications of plays, as the player's window would have them.
struct Notes {
    std::mutex lock;
    std::condition_variable came;
    std::vector<uint16_t> codes;
    Notes() {
        setNotifyHook([this](uint16_t, uint16_t, uint16_t code) {
            std::lock_guard g(lock);
            codes.push_back(code);
            came.notify_all();
        });
    }
    ~Notes() { setNotifyHook({}); }
    bool await(size_t n) {
        std::unique_lock g(lock);
        return came.wait_for(g, std::chrono::seconds(60), [&] { return codes.size() >= n; });
    }
};

DWORD playFrom(MCIDEVICEID id, DWORD from, DWORD to) {
    MCI_PLAY_PARMS p{};
    p.dwCallback = 1;
    p.dwFrom = from;
    p.dwTo = to;
    return mciSendCommand(id, MCI_PLAY, MCI_NOTIFY | MCI_FROM | MCI_TO, &p);
}

// Waits, asking the device as the player's poll does, until `done` holds.
template <class Fn>
bool pollUntil(Fn done) {
    for (int i = 0; i < 30000; ++i) {
        inProcessDevice().poke();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A drive spinning up: its read is held shut on the test's gate. Meanwhile the player's poll
// and a second client are answered at once; when the read comes the play runs to its end.
TEST_F(DriveOnImage, AReadThatBlocksHoldsUpNoPollAndNoOtherClient) {
    auto f = std::make_shared<Faults>();
    ASSERT_NO_FATAL_FAILURE(useWatched(f));
    Notes notes;
    MCIDEVICEID player = openDevice(), other = openDevice();
    ASSERT_NE(player, 0u);
    ASSERT_NE(other, 0u);
    f->readGate.shut();
    ASSERT_EQ(playFrom(player, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(1, 0, 1, 0)), 0u);
    ASSERT_TRUE(f->readGate.awaitHeld());
    for (int i = 0; i < 20; ++i) {
        inProcessDevice().poke();
        EXPECT_EQ(statusOf(player, MCI_STATUS_MODE), DWORD(MCI_MODE_PLAY));
        EXPECT_EQ(statusOf(other, MCI_STATUS_MEDIA_PRESENT), 1u);
        EXPECT_EQ(statusOf(other, MCI_STATUS_NUMBER_OF_TRACKS), 3u);
        EXPECT_EQ(MCI_TMSF_TRACK(statusOf(player, MCI_STATUS_POSITION)), 1u);
    }
    {
        std::lock_guard g(notes.lock);
        EXPECT_TRUE(notes.codes.empty());
    }
    f->readGate.open();
    ASSERT_TRUE(notes.await(1));
    EXPECT_EQ(notes.codes[0], MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(statusOf(player, MCI_STATUS_POSITION), DWORD(MCI_MAKE_TMSF(1, 0, 1, 0)));
    mciSendCommand(other, MCI_CLOSE, 0, NULL);
    mciSendCommand(player, MCI_CLOSE, 0, NULL);
}

// The tray opened by hand, and a USB drive pulled out, while a disc plays: the play ends as
// failed, the device has no disc; when the tray closes or the drive comes back the disc
// plays again.
TEST_F(DriveOnImage, TrayOpenedByHandOrDriveGoneEndsThePlayAndTheDiscComesBack) {
    struct Case {
        const char* name;
        int status;
        int error;
        DWORD mode;
    } cases[] = {
        {"tray opened", CDS_TRAY_OPEN, 0, MCI_MODE_OPEN},
        {"drive gone", -1, ENOENT, MCI_MODE_NOT_READY},
    };
    auto f = std::make_shared<Faults>();
    ASSERT_NO_FATAL_FAILURE(useWatched(f));
    Notes notes;
    MCIDEVICEID id = openDevice();
    ASSERT_NE(id, 0u);
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f->readGate.shut();
        ASSERT_EQ(playFrom(id, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(3, 0, 1, 0)), 0u);
        ASSERT_TRUE(f->readGate.awaitHeld());
        {
            std::lock_guard g(f->lock);
            f->status = c.status;
            f->error = c.error;
        }
        f->readGate.open();
        ASSERT_TRUE(pollUntil([&] { return statusOf(id, MCI_STATUS_MODE) == c.mode; }));
        ASSERT_TRUE(notes.await(++seen));
        EXPECT_EQ(notes.codes.back(), MCI_NOTIFY_FAILURE);
        EXPECT_EQ(statusOf(id, MCI_STATUS_MEDIA_PRESENT), 0u);
        DWORD error = 0;
        statusOf(id, MCI_STATUS_NUMBER_OF_TRACKS, &error);
        EXPECT_NE(error, 0u);

        {
            std::lock_guard g(f->lock);
            f->status = CDS_DISC_OK;
            f->error = 0;
            f->changed = true;
        }
        ASSERT_TRUE(pollUntil([&] { return statusOf(id, MCI_STATUS_MODE) == MCI_MODE_STOP; }));
        EXPECT_EQ(statusOf(id, MCI_STATUS_NUMBER_OF_TRACKS), 3u);
        ASSERT_EQ(playFrom(id, MCI_MAKE_TMSF(3, 0, 1, 0), MCI_MAKE_TMSF(3, 0, 1, 10)), 0u);
        ASSERT_TRUE(notes.await(++seen));
        EXPECT_EQ(notes.codes.back(), MCI_NOTIFY_SUCCESSFUL);
    }
    mciSendCommand(id, MCI_CLOSE, 0, NULL);
}

// Discs that hold no audio to play, and one whose table of contents cannot be read: the
// device is not ready and has no tracks, and nothing is read from the disc.
TEST_F(DriveOnImage, NoDiscADataCdABlankCdrAndAFailedTocHaveNoTracks) {
    struct Case {
        const char* name;
        int status;
        discmode_t mode;
        bool tocFails;
        bool dataDisc = false;
    } cases[] = {
        {"no disc", CDS_NO_DISC, CDIO_DISC_MODE_CD_DA, false},
        {"data CD", CDS_DISC_OK, CDIO_DISC_MODE_CD_DA, false, true},
        {"blank CD-R", CDS_DISC_OK, CDIO_DISC_MODE_NO_INFO, false},
        {"TOC read fails", CDS_DISC_OK, CDIO_DISC_MODE_CD_DA, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = std::make_shared<Faults>();
        f->status = c.status;
        f->mode = c.mode;
        f->tocFails = c.tocFails;
        // A data CD as libcdio's driver reads one: a single Mode 1 track.
        dir_.write("data.bin", std::string(size_t(kTrackFrames) * kBytesPerFrame, '\0'));
        dir_.write("data.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
        DriveOpen cd = openCdioDrive(dir_.file(c.dataDisc ? "data.cue" : "disc.cue"), faultyCalls(f));
        ASSERT_TRUE(cd.drive) << cd.status.message;
        inProcessDevice().useDrive(std::move(cd));
        MCIDEVICEID id = openDevice();
        ASSERT_NE(id, 0u);
        EXPECT_EQ(statusOf(id, MCI_STATUS_MEDIA_PRESENT), 0u);
        DWORD error = 0;
        statusOf(id, MCI_STATUS_NUMBER_OF_TRACKS, &error);
        EXPECT_EQ(error, DWORD(MCIERR_DEVICE_NOT_READY));
        EXPECT_NE(playFrom(id, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(1, 0, 1, 0)), 0u);
        EXPECT_EQ(f->reads.load(), 0);
        mciSendCommand(id, MCI_CLOSE, 0, NULL);
    }
}

// The read speed is set low on each disc the drive opens, and left as it is with 0.
TEST_F(DriveOnImage, TheReadSpeedIsSetOnEachDisc) {
    auto f = std::make_shared<Faults>();
    DriveOpen cd = openCdioDrive(dir_.file("disc.cue"), faultyCalls(f), 2);
    ASSERT_TRUE(cd.drive) << cd.status.message;
    Toc toc;
    ASSERT_EQ(cd.drive->media(), Media::Present);
    ASSERT_TRUE(cd.drive->readToc(&toc));
    EXPECT_EQ(f->speeds, std::vector<int>{2});
    {
        std::lock_guard g(f->lock);
        f->changed = true;  // another disc
    }
    ASSERT_EQ(cd.drive->media(), Media::Present);
    ASSERT_TRUE(cd.drive->readToc(&toc));
    EXPECT_EQ(f->speeds, (std::vector<int>{2, 2}));

    auto own = std::make_shared<Faults>();
    DriveOpen asItIs = openCdioDrive(dir_.file("disc.cue"), faultyCalls(own), 0);
    ASSERT_TRUE(asItIs.drive && asItIs.drive->readToc(&toc));
    EXPECT_TRUE(own->speeds.empty());
}

// A disc of audio and data (an enhanced CD): the data track is listed as data and none of
// its sectors is read, however the play is asked for.
TEST_F(DriveOnImage, AMixedDiscsDataTrackIsNeverRead) {
    auto f = std::make_shared<Faults>();
    dir_.write("mixed.bin", leBytes(pattern(5, size_t(2 * kTrackFrames) * kSamplesPerFrame)));
    dir_.write("mixed.cue", "FILE \"mixed.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                            "  TRACK 02 MODE1/2352\n    INDEX 01 00:02:00\n");
    DriveOpen cd = openCdioDrive(dir_.file("mixed.cue"), faultyCalls(f));
    ASSERT_TRUE(cd.drive) << cd.status.message;
    inProcessDevice().useDrive(std::move(cd));
    Notes notes;
    MCIDEVICEID id = openDevice();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(statusOf(id, MCI_STATUS_NUMBER_OF_TRACKS), 2u);
    MCI_STATUS_PARMS st{};
    st.dwItem = MCI_CDA_STATUS_TYPE_TRACK;
    st.dwTrack = 2;
    ASSERT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK, &st), 0u);
    EXPECT_EQ(st.dwReturn, DWORD(MCI_CDA_TRACK_OTHER));
    DWORD started = playFrom(id, MCI_MAKE_TMSF(1, 0, 1, 50), MCI_MAKE_TMSF(2, 0, 0, 30));
    if (started == 0) {
        ASSERT_TRUE(notes.await(1));
    }
    mciSendCommand(id, MCI_CLOSE, 0, NULL);
    std::lock_guard g(f->lock);
    EXPECT_FALSE(f->readAt.empty());
    EXPECT_LT(*f->readAt.rbegin(), lsn_t(kTrackFrames));
}

// An enhanced CD: three audio tracks, then the gap between the sessions, then a data track.
// Where the drive tells of a second session starting at the data track, the last audio
// track ends with the first session: its length, a play to its end or to the disc's end
// (heard frame for frame; no sector of the gap read, none counted bad) and the disc IDs, as
// those of the audio alone. Where the drive tells of one session, or cannot tell, the
// sectors up to the data track are the track's own audio and nothing is cut.
TEST_F(DriveOnImage, AnEnhancedCdsLastAudioTrackEndsWithItsSession) {
    constexpr uint32_t kData = kDiscFrames + kSessionGap;  // the data track's first sector
    std::vector<int16_t> audio = pattern(9, size_t(kData) * kSamplesPerFrame);
    dir_.write("extra.bin", leBytes(audio) + std::string(size_t(kTrackFrames) * kBytesPerFrame, '\0'));
    dir_.write("extra.cue", "FILE \"extra.bin\" BINARY\n"
                            "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"
                            "  TRACK 03 AUDIO\n    INDEX 01 00:04:00\n  TRACK 04 MODE1/2352\n    INDEX 01 02:38:00\n");
    // The IDs of the three audio tracks alone, on a disc of nothing else.
    DiscIds alone = discIds({{150, true}, {300, true}, {450, true}}, kDiscFrames + kMsfOffset);
    ASSERT_FALSE(alone.musicbrainz.empty());
    struct Case {
        const char* name;
        std::optional<lsn_t> lastSession;  // as the drive tells it
        uint32_t end;                      // where track 3 ends
    } const cases[] = {
        {"two sessions", lsn_t(kData), kDiscFrames},
        {"one session", lsn_t(0), kData},
        {"the drive cannot tell", std::nullopt, kData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(capture_);  // each case's output records anew
        auto f = std::make_shared<Faults>();
        f->lastSession = c.lastSession;
        // The gap, which a real drive cannot read.
        for (uint32_t s = c.end; s < kData; ++s) f->unreadable.insert(lsn_t(s));
        DriveOpen cd = openCdioDrive(dir_.file("extra.cue"), faultyCalls(f));
        ASSERT_TRUE(cd.drive) << cd.status.message;
        inProcessDevice().useDrive(std::move(cd));
        Notes notes;
        MCIDEVICEID id = openDevice();
        ASSERT_NE(id, 0u);
        EXPECT_EQ(statusOf(id, MCI_STATUS_NUMBER_OF_TRACKS), 4u);
        MCI_STATUS_PARMS st{};
        st.dwItem = MCI_CDA_STATUS_TYPE_TRACK;
        st.dwTrack = 4;
        ASSERT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK, &st), 0u);
        EXPECT_EQ(st.dwReturn, DWORD(MCI_CDA_TRACK_OTHER));
        uint32_t length = c.end - 2 * kTrackFrames, secs = length / 75;
        st.dwItem = MCI_STATUS_LENGTH;
        st.dwTrack = 3;
        ASSERT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK, &st), 0u);
        EXPECT_EQ(st.dwReturn, DWORD(MCI_MAKE_MSF(secs / 60, secs % 60, length % 75)));
        online::DiscTable table;
        ASSERT_EQ(online::readDiscTable(id, &table), 0u);
        DiscIds ids = discIds(table.tracks, table.leadout);
        EXPECT_EQ(ids.musicbrainz, alone.musicbrainz);
        EXPECT_EQ(ids.freedb, alone.freedb);

        // The track's last second, played to its end as the player asks it (to its last
        // second's last frame) and to the disc's end.
        DWORD from = MCI_MAKE_TMSF(3, (secs - 1) / 60, (secs - 1) % 60, 0);
        std::vector<int16_t> expected(audio.begin() + size_t(c.end - 75) * kSamplesPerFrame * 2,
                                      audio.begin() + size_t(c.end) * kSamplesPerFrame * 2);
        for (bool toTheTracksEnd : {true, false}) {
            SCOPED_TRACE(toTheTracksEnd ? "to the track's end" : "to the disc's end");
            size_t mark = readSamples(capture_).size();
            size_t seen = notes.codes.size();
            MCI_PLAY_PARMS p{};
            p.dwCallback = 1;
            p.dwFrom = from;
            p.dwTo = MCI_MAKE_TMSF(3, secs / 60, secs % 60, 74);
            DWORD flags = MCI_NOTIFY | MCI_FROM | (toTheTracksEnd ? MCI_TO : 0);
            ASSERT_EQ(mciSendCommand(id, MCI_PLAY, flags, &p), 0u);
            ASSERT_TRUE(notes.await(seen + 1));
            EXPECT_EQ(notes.codes.back(), MCI_NOTIFY_SUCCESSFUL);
            std::vector<int16_t> h = readSamples(capture_);
            ASSERT_LE(mark, h.size());
            EXPECT_NE(std::search(h.begin() + mark, h.end(), expected.begin(), expected.end()), h.end());
            EXPECT_EQ(statusOf(id, MCI_CDA_STATUS_BAD_SECTORS), 0u);
            std::lock_guard g(f->lock);
            ASSERT_FALSE(f->readAt.empty());
            EXPECT_EQ(*f->readAt.rbegin(), lsn_t(c.end - 1));
        }
        mciSendCommand(id, MCI_CLOSE, 0, NULL);
        selectDrive("none");
    }
}

// An NRG image (version 2) of `sessions`, each a list of tracks of two seconds, audio or
// data, as Nero lays one out: the first track's pregap and every track's sectors in the
// file, session after session; one cue of every track at its place on the disc (the gap
// between sessions included); a DAO table and a session's count of tracks for each session.
// An audio track's every byte is its number.
std::string nrgImage(const std::vector<std::vector<bool>>& sessions) {
    auto be = [](uint64_t v, int bytes) {
        std::string b(size_t(bytes), '\0');
        for (int i = bytes - 1; i >= 0; --i, v >>= 8) b[size_t(i)] = char(v & 0xff);
        return b;
    };
    auto chunk = [&](const char* id, const std::string& body) { return id + be(body.size(), 4) + body; };
    // Track and index in BCD; the lead-out is track AA.
    auto cue = [&](bool data, int track, int index, int32_t lsn) {
        char number = char(track == 0xAA ? 0xAA : (track / 10) << 4 | track % 10);
        return std::string{char(data ? 0x41 : 0x01), number, char(index), '\0'} + be(uint32_t(lsn), 4);
    };
    std::string file(size_t(kMsfOffset) * kBytesPerFrame, '\0'), cues = cue(false, 0, 0, -150), daos, sinfs;
    int track = 1;
    int32_t lsn = 0;
    for (size_t s = 0; s < sessions.size(); ++s) {
        if (s > 0) lsn += int32_t(kSessionGap);
        std::string entries;
        int first = track;
        for (bool data : sessions[s]) {
            uint64_t index0 = track == 1 ? 0 : file.size(), index1 = file.size();
            file += std::string(size_t(kTrackFrames) * kBytesPerFrame, data ? '\0' : char(track));
            entries += std::string(12, '\0') + be(kBytesPerFrame, 2) + std::string{char(data ? 0x06 : 0x07), 0, 0, 1} +
                       be(index0, 8) + be(index1, 8) + be(file.size(), 8);
            cues += cue(data, track, 0, track == 1 ? -150 : lsn) + cue(data, track, 1, lsn);
            lsn += int32_t(kTrackFrames);
            ++track;
        }
        std::string head = std::string(13, '\0') + std::string(3, '\0') + char(first) + char(track - 1);
        daos += chunk("DAOX", be(4 + head.size() + entries.size(), 4) + head + entries);
        sinfs += chunk("SINF", be(sessions[s].size(), 4));
    }
    cues += cue(sessions.back().back(), 0xAA, 1, lsn);
    uint64_t chunks = file.size();
    return file + chunk("CUEX", cues) + daos + sinfs + chunk("MTYP", be(1, 4)) + chunk("END!", "") + "NER5" +
           be(chunks, 8);
}

// libcdio's NRG driver loses what it read of each session's DAO table but the last's (some
// hundred bytes an image of two sessions, never freed by cdio_destroy): its own, not ours.
DriveOpen openNrgAsLibcdioLeaks(const std::string& path) {
#ifdef KORVA_LEAK_CHECK
    __lsan::ScopedDisabler libcdiosOwn;
#endif
    return openNrgImage(path);
}

// NRG images through libcdio's NRG driver: each track audio or data as the image's cue says
// (the driver itself gives every track one format), and an enhanced CD's last audio track
// ending with its session, its last sector read as the image holds it.
TEST(NrgImage, DataTracksAndSessionsAreTheImagesOwn) {
    struct Case {
        const char* name;
        std::vector<std::vector<bool>> sessions;  // true: a data track
        std::vector<bool> audio;                  // of each track, as listed
        uint32_t dataStart;                       // the data track's first sector, 0 for none
    } const cases[] = {
        {"audio only", {{false, false}}, {true, true}, 0},
        {"one session, a data track last", {{false, false, true}}, {true, true, false}, 2 * kTrackFrames},
        {"an enhanced CD", {{false, false}, {true}}, {true, true, false}, 2 * kTrackFrames + kSessionGap},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("disc.nrg", nrgImage(c.sessions));
        DriveOpen image = openNrgAsLibcdioLeaks(dir.file("disc.nrg"));
        ASSERT_TRUE(image.drive) << image.status.message;
        Toc toc;
        ASSERT_TRUE(image.drive->readToc(&toc));
        ASSERT_EQ(toc.count(), int(c.audio.size()));
        for (int t = 1; t <= toc.count(); ++t) EXPECT_EQ(toc.tracks[size_t(t - 1)].audio, c.audio[size_t(t - 1)]) << t;
        if (c.dataStart) {
            EXPECT_EQ(toc.start(3), c.dataStart);
        }
        EXPECT_EQ(toc.length(2), kTrackFrames);
        EXPECT_EQ(toc.audioEnd(0), 2 * kTrackFrames);
        std::vector<int16_t> last(kSamplesPerFrame * 2);
        ASSERT_TRUE(image.drive->readAudio(toc.end(2) - 1, 1, last.data()));
        EXPECT_EQ(last.front(), 0x0202);
        EXPECT_EQ(last.back(), 0x0202);
    }
}

// A drive this user may not open: one line that names the group whose members may.
TEST_F(DriveOnImage, ADriveTheUserMayNotOpenNamesTheGroup) {
    auto f = std::make_shared<Faults>();
    f->status = -1;
    f->error = EACCES;
    DriveOpen cd = open(f);
    EXPECT_FALSE(cd.drive);
    EXPECT_NE(cd.status.message.find("may not open the CD drive"), std::string::npos) << cd.status.message;
    EXPECT_NE(cd.status.message.find("group \""), std::string::npos) << cd.status.message;
    EXPECT_EQ(cd.status.message.find('\n'), std::string::npos);
    f->error = ENOTTY;
    EXPECT_EQ(open(f).status.message, "\"" + dir_.file("disc.cue") + "\" is not a CD drive");
}

// An image on a stale network mount: libcdio's read of it is held shut. The player's poll
// and a second client are answered meanwhile; the play ends well once the read comes.
TEST_F(DriveOnImage, AnImageReadThatBlocksHoldsUpNoPollAndNoOtherClient) {
    auto f = std::make_shared<Faults>();
    DriveOpen image = openCdioImage(dir_.file("disc.cue"), faultyCalls(f));
    ASSERT_TRUE(image.drive) << image.status.message;
    inProcessDevice().useDrive(std::move(image));
    Notes notes;
    MCIDEVICEID player = openDevice(), other = openDevice();
    ASSERT_NE(player, 0u);
    ASSERT_NE(other, 0u);
    f->readGate.shut();
    ASSERT_EQ(playFrom(player, MCI_MAKE_TMSF(2, 0, 0, 0), MCI_MAKE_TMSF(2, 0, 1, 0)), 0u);
    ASSERT_TRUE(f->readGate.awaitHeld());
    for (int i = 0; i < 20; ++i) {
        inProcessDevice().poke();
        EXPECT_EQ(statusOf(player, MCI_STATUS_MODE), DWORD(MCI_MODE_PLAY));
        EXPECT_EQ(statusOf(other, MCI_STATUS_NUMBER_OF_TRACKS), 3u);
        EXPECT_EQ(MCI_TMSF_TRACK(statusOf(other, MCI_STATUS_POSITION)), 2u);
    }
    f->readGate.open();
    ASSERT_TRUE(notes.await(1));
    EXPECT_EQ(notes.codes[0], MCI_NOTIFY_SUCCESSFUL);
    mciSendCommand(other, MCI_CLOSE, 0, NULL);
    mciSendCommand(player, MCI_CLOSE, 0, NULL);
}

// The project's own image reader with its BIN cut short, or its files deleted, while it
// plays: a cut file ends the play as failed when the read-ahead reaches the cut (and what is
// left still plays); deleted files play on from the files held open.
TEST_F(DriveOnImage, AnImageCutOrDeletedWhilePlaying) {
    const uint32_t frames = 20 * 75;  // longer than the read-ahead holds
    for (bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut" : "deleted");
        dir_.write("long.bin", leBytes(pattern(3, size_t(frames) * kSamplesPerFrame)));
        dir_.write("long.cue", "FILE \"long.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        ASSERT_EQ(selectDrive(dir_.file("long.cue")).message, "");
        Notes notes;
        MCIDEVICEID id = openDevice();
        ASSERT_NE(id, 0u);
        DWORD to = cut ? MCI_MAKE_TMSF(1, 0, 20, 0) : MCI_MAKE_TMSF(1, 0, 1, 0);
        ASSERT_EQ(playFrom(id, MCI_MAKE_TMSF(1, 0, 0, 0), to), 0u);
        if (cut) {
            std::filesystem::resize_file(dir_.file("long.bin"), 75 * kBytesPerFrame);
        } else {
            std::filesystem::remove(dir_.file("long.bin"));
            std::filesystem::remove(dir_.file("long.cue"));
        }
        ASSERT_TRUE(notes.await(1));
        EXPECT_EQ(notes.codes[0], cut ? MCI_NOTIFY_FAILURE : MCI_NOTIFY_SUCCESSFUL);
        EXPECT_EQ(statusOf(id, MCI_STATUS_MODE), DWORD(MCI_MODE_STOP));
        if (cut) {
            ASSERT_EQ(playFrom(id, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(1, 0, 0, 30)), 0u);
            ASSERT_TRUE(notes.await(2));
            EXPECT_EQ(notes.codes[1], MCI_NOTIFY_SUCCESSFUL);
        }
        mciSendCommand(id, MCI_CLOSE, 0, NULL);
        selectDrive("none");
    }
}

}  // namespace
}  // namespace korva::mm::testing
