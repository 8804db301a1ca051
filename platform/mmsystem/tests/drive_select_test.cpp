// Choosing the drive: SYSTEM.INI's [cdaudio] drive value, the demo disc, images, and
// values that name nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/kernel/testing_hooks.h"
#include "platform/mmsystem/cdio_drive.h"
#include "platform/mmsystem/demo_disc.h"
#include "platform/mmsystem/disc_switch.h"
#include "platform/mmsystem/drive_list.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/image_drive.h"
#include "platform/mmsystem/tests/audio_files.h"
#include "platform/mmsystem/tests/cd_fixture.h"

namespace korva::mm::testing {
namespace {

// Each test picks a drive by value with selectDrive or switchDrive, then checks the outcome
// through MCI commands as a program would send them. An empty message means the value was
// accepted; a refusal is described in the message.
class DriveSelectTest : public CdAudioTest {
protected:
    // The module path is set through a free function and so outlives the fixture object. Left set,
    // it would send a later test to this test's directory for SYSTEM.INI and relative image paths.
    void TearDown() override {
        kernel::testing::setModulePath("");
        CdAudioTest::TearDown();
    }
    // Opens the device as the player does; 0 when both opens fail.
    MCIDEVICEID openAsPlayer() {
        MCI_OPEN_PARMS open{};
        // With MCI_OPEN_TYPE_ID the pointer field carries a numeric device type instead of a name,
        // hence the cast.
        open.lpstrDeviceType = (LPCSTR)MCI_DEVTYPE_CD_AUDIO;
        if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open) == 0) return open.wDeviceID;
        // The second try asks for shared use, which can succeed where an exclusive open is refused
        // because the device is already open. A result of 0 therefore rules out both ways in.
        if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &open) == 0)
            return open.wDeviceID;
        return 0;
    }
    // gtest builds a new fixture for each test, so no files carry over from one to the next. The
    // directory lasts until after TearDown.
    TempDir dir;
};

TEST_F(DriveSelectTest, SystemIniNamesTheDrive) {
    // No file named korva is written; only the directory part of the path matters here.
    kernel::testing::setModulePath(dir.file("korva"));
    EXPECT_EQ(driveSettingFromSystemIni(), "auto");  // no file
    // The section's capitals, the spaces around the equals sign and after the value, the CRLF ends
    // and the section in front must all leave plain "demo".
    dir.write("SYSTEM.INI", "[boot]\r\nshell=progman.exe\r\n[CDAudio]\r\nDrive = demo \r\n");
    EXPECT_EQ(driveSettingFromSystemIni(), "demo");
}

TEST_F(DriveSelectTest, DemoImageAndNone) {
    // Surrounding blanks and letter case do not count in the value either.
    ASSERT_EQ(selectDrive("  Demo ").message, "");
    MCIDEVICEID id = openAsPlayer();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(status(id, MCI_STATUS_NUMBER_OF_TRACKS), 5u);
    mciSendCommand(id, MCI_CLOSE, 0, NULL);

    // A relative path is taken from the program's directory.
    kernel::testing::setModulePath(dir.file("korva"));
    // 750 raw sectors of 2352 bytes are 10 seconds at 75 sectors a second. Track 2 starts at 4
    // seconds and runs to the end of the file, which gives the 6 seconds expected below.
    dir.write("a.bin", std::string(2352 * 750, '\0'));
    dir.write("disc.cue", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:04:00\n");
    ASSERT_EQ(selectDrive("disc.cue").message, "");
    id = openAsPlayer();
    ASSERT_NE(id, 0u);
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, &set);
    // A length is given as minutes, seconds and frames even when the time format is TMSF, since it
    // has no track part.
    EXPECT_EQ(status(id, MCI_STATUS_LENGTH, 2), MCI_MAKE_MSF(0, 6, 0));
    // The image's tray is the device's own.
    mciSendCommand(id, MCI_SET, MCI_SET_DOOR_OPEN, NULL);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_OPEN));
    mciSendCommand(id, MCI_SET, MCI_SET_DOOR_CLOSED, NULL);
    EXPECT_EQ(status(id, MCI_STATUS_MEDIA_PRESENT), DWORD(TRUE));
    mciSendCommand(id, MCI_CLOSE, 0, NULL);

    // "none" is a valid choice, so there is no message, yet the device refuses to open. A bad
    // value also leaves nothing to open but says why.
    EXPECT_EQ(selectDrive("none").message, "");
    EXPECT_EQ(openAsPlayer(), 0u);
}

TEST_F(DriveSelectTest, BadValuesSayWhatIsWrongAndTheDeviceFailsToOpen) {
    dir.write("notes.txt", "hello");
    dir.write("broken.cue", "FILE a.bin BINARY\nTRACK 07 AUDIO\n");
    struct Case {
        std::string value;
        std::string message;
    };
    // Each message is matched as a part of the whole, so a case can leave out the path in front of
    // it.
    const Case cases[] = {
        {"cdrom", "\"cdrom\" is not auto, demo, none, a drive's device path or an image file"},
        {dir.file("gone.cue"), "\"" + dir.file("gone.cue") + "\": no such file or device"},
        {dir.file("notes.txt"), "is not a CUE sheet (.cue), a cdrdao TOC file (.toc) or an NRG image (.nrg)"},
        {dir.file("broken.cue"), "line 2: TRACK 7 has no INDEX 01"},
        {"/dev/null", "\"/dev/null\" is not a CD drive"},
        {"/tmp", "\"/tmp\" is neither a drive nor an image file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string message = selectDrive(c.value).message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(openAsPlayer(), 0u);
    }
}

// The titles an image carries, through the device, for a disc the database does not know.
TEST_F(DriveSelectTest, TheImagesOwnTitlesThroughTheDevice) {
    dir.write("a.bin", std::string(2352 * 600, '\0'));
    // TITLE and PERFORMER ahead of the first TRACK belong to the disc, which is asked for as track
    // 0. After a TRACK line they belong to that track; track 2 has none.
    dir.write("disc.cue",
              "PERFORMER \"The Band\"\nTITLE \"Live\"\nFILE a.bin BINARY\nTRACK 01 AUDIO\nTITLE \"Intro\"\n"
              "INDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:04:00\n");
    ASSERT_EQ(selectDrive(dir.file("disc.cue")).message, "");
    MCIDEVICEID id = openTmsf();
    char text[64] = "junk";
    struct Case {
        UINT track, what;
        MCIERROR error;
        const char* text;
    };
    // Track 2 exists without a title, so the call succeeds and must overwrite the "Intro" left in
    // the buffer by the case before. Track 3 is past the disc's end, and 7 is no known kind of
    // text.
    const Case cases[] = {
        {0, CDTEXT_TITLE, 0, "Live"},         {0, CDTEXT_PERFORMER, 0, "The Band"},
        {1, CDTEXT_TITLE, 0, "Intro"},        {2, CDTEXT_TITLE, 0, ""},
        {3, CDTEXT_TITLE, MCIERR_OUTOFRANGE, ""}, {1, 7, MCIERR_BAD_CONSTANT, ""},
    };
    for (const Case& c : cases) {
        // Packs both numbers into one for the trace: track 1 with kind 7 shows as 17.
        SCOPED_TRACE(c.track * 10 + c.what);
        EXPECT_EQ(cdGetDiscText(id, c.track, c.what, text, sizeof text), c.error);
        EXPECT_STREQ(text, c.text);
    }
    // The size counts the terminator, so 5 leaves room for four characters, the blank among them.
    // A shortened text is still a success.
    EXPECT_EQ(cdGetDiscText(id, 0, CDTEXT_PERFORMER, text, 5), 0u);
    EXPECT_STREQ(text, "The ");
    EXPECT_EQ(cdGetDiscText(id, 0, CDTEXT_TITLE, nullptr, 0), MCIERR_NULL_PARAMETER_BLOCK);
    mciSendCommand(id, MCI_CLOSE, 0, NULL);
    EXPECT_EQ(cdGetDiscText(id, 0, CDTEXT_TITLE, text, sizeof text), MCIERR_INVALID_DEVICE_ID);
}

// An enhanced CD: two audio tracks, then a data track, which a drive never plays.
TEST_F(DriveSelectTest, ADataTrackIsCountedButNeverPlayed) {
    // 600 sectors of 588 stereo samples are 8 seconds. Track 1 takes the first 4, and track 2,
    // given no length, takes the rest of the file.
    dir.write("a.wav", waveBytes(pattern(1, 600 * 588)));
    // A MODE1 sector holds 2048 bytes of user data, so 300 of them make the 4 seconds reported for
    // track 3.
    dir.write("data.bin", std::string(300 * 2048, '\x33'));
    dir.write("disc.toc",
              "CD_ROM_XA\nTRACK AUDIO\nFILE \"a.wav\" 0 00:04:00\nTRACK AUDIO\nFILE \"a.wav\" 00:04:00\n"
              "TRACK MODE1\nDATAFILE \"data.bin\"\n");
    ASSERT_EQ(selectDrive(dir.file("disc.toc")).message, "");
    MCIDEVICEID id = openTmsf();
    EXPECT_EQ(status(id, MCI_STATUS_NUMBER_OF_TRACKS), 3u);
    EXPECT_EQ(status(id, MCI_CDA_STATUS_TYPE_TRACK, 3), DWORD(MCI_CDA_TRACK_OTHER));
    EXPECT_EQ(status(id, MCI_STATUS_LENGTH, 3), MCI_MAKE_MSF(0, 4, 0));

    // A play that starts on the data track fails; nothing plays.
    EXPECT_EQ(play(id, MCI_FROM | MCI_NOTIFY, MCI_MAKE_TMSF(3, 0, 0, 0)), MCIERR_HARDWARE);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_STOP));
    // From track 2 to the disc's end: the play ends where track 2 ends.
    ASSERT_EQ(play(id, MCI_FROM | MCI_NOTIFY, MCI_MAKE_TMSF(2, 0, 0, 0)), 0u);
    // Track 2 lasts 4000 ms. One millisecond short of that it still plays, and the next one ends
    // it, which pins the stop to the start of the data track.
    advance(4000 - 1);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_PLAY));
    advance(1);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_STOP));
    EXPECT_EQ(takeNotes(), (std::vector<Note>{{id, kWindow, MCI_NOTIFY_SUCCESSFUL}}));
    EXPECT_EQ(MCI_TMSF_TRACK(status(id, MCI_STATUS_POSITION)), 3u);
    mciSendCommand(id, MCI_CLOSE, 0, NULL);
}

TEST_F(DriveSelectTest, AutoFallsBackToTheDemoDiscWithoutADrive) {
    // With a real drive present, "auto" would not fall back, and the result would depend on the
    // disc in it.
    if (!defaultCdDevice().empty()) GTEST_SKIP() << "this machine has a CD drive";
    ASSERT_EQ(selectDrive("auto").message, "");
    MCIDEVICEID id = openAsPlayer();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(status(id, MCI_STATUS_NUMBER_OF_TRACKS), 5u);
}

TEST_F(DriveSelectTest, CdrdaoTocImageByItsOwnReaderNrgThroughLibcdio) {
    auto a = pattern(9, 300 * 588);
    dir.write("a.bin", leBytes(a, true));
    dir.write("disc.toc", "CD_DA\n\nTRACK AUDIO\nFILE \"a.bin\" 0 00:02:00\n\nTRACK AUDIO\nFILE \"a.bin\" 00:02:00 00:02:00\n");
    DriveOpen img = openTocImage(dir.file("disc.toc"));
    ASSERT_TRUE(img.drive) << img.status.message;
    Toc toc;
    ASSERT_TRUE(img.drive->readToc(&toc));
    ASSERT_EQ(toc.count(), 2);
    // Sectors count from 0 at the start of track 1, without the 150 sectors of lead-in that disc
    // ID tables add. Two seconds of track 1 put track 2 at 150.
    EXPECT_EQ(toc.start(2), 150u);
    EXPECT_EQ(toc.leadout, 300u);
    std::vector<int16_t> out(2 * 588 * 2);
    // Sectors 149 and 150 lie on either side of the track boundary, so one read must join the end
    // of track 1 to the start of track 2 without a gap.
    ASSERT_TRUE(img.drive->readAudio(149, 2, out.data()));
    EXPECT_EQ(out, std::vector<int16_t>(a.begin() + 2 * 149 * 588, a.begin() + 2 * 151 * 588));

    dir.write("junk.toc", "this is { not a toc");
    EXPECT_FALSE(openTocImage(dir.file("junk.toc")).drive);
    dir.write("junk.nrg", std::string(4096, '\x07'));
    EXPECT_FALSE(openNrgImage(dir.file("junk.nrg")).drive);
}

// The demo disc: a few pieces of 20 to 40 seconds, made the same way each time, at a
// listening level, fading out at their ends.
// The kernel's block devices: two CD drives (one of them giving no names) among a disk and
// a device without a type.
TEST(DriveList, CdDrivesOnlyByPathWithTheirNames) {
    TempDir sys;
    // Lays out one device as sysfs does. A null argument leaves the file out altogether, which
    // differs from an empty file.
    auto device = [&](const std::string& name, const char* type, const char* vendor, const char* model) {
        std::filesystem::path d = std::filesystem::path(sys.path()) / "class/block" / name / "device";
        std::filesystem::create_directories(d);
        if (type) std::ofstream(d / "type") << type << "\n";
        if (vendor) std::ofstream(d / "vendor") << vendor << "\n";
        if (model) std::ofstream(d / "model") << model << "\n";
    };
    // Type 5 is a CD drive and 0 a disk. sr1 is made before sr0, so the order expected below comes
    // from sorting by path; the padding blanks after the names must be trimmed.
    device("sr1", "5", nullptr, nullptr);
    device("sda", "0", "ACME    ", "Disk 500        ");
    device("sr0", "5", "ACME    ", "DVD-RW X100     ");
    device("loop0", nullptr, nullptr, nullptr);
    std::vector<DriveInfo> drives = listCdDrives(sys.path(), "/dev");
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].path, "/dev/sr0");
    EXPECT_EQ(drives[0].vendor, "ACME");
    EXPECT_EQ(drives[0].model, "DVD-RW X100");
    EXPECT_EQ(drives[1].path, "/dev/sr1");
    EXPECT_EQ(drives[1].vendor, "");
    // A missing sysfs tree gives an empty list, not an exception.
    EXPECT_TRUE(listCdDrives(sys.file("nothing here")).empty());
}

TEST(DemoDisc, PiecesAreDeterministicAudibleAndFadeOut) {
    auto drive = openDemoDisc();
    Toc toc;
    ASSERT_TRUE(drive->readToc(&toc));
    ASSERT_GE(toc.count(), 4);
    ASSERT_LE(toc.count(), 5);
    std::vector<double> levels;
    for (int t = 1; t <= toc.count(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_GE(toc.length(t), 20u * 75);
        EXPECT_LE(toc.length(t), 40u * 75);
        // Ten seconds in is clear of the fades at both ends, as the shortest piece allowed lasts
        // 20 seconds.
        uint32_t mid = toc.start(t) + 10 * 75;
        std::vector<int16_t> once(2 * 588 * 75), pieces(2 * 588 * 75);
        drive->readAudio(mid, 75, once.data());
        // The same second again as three reads of 25 sectors; sector i starts at index 2 * 588 *
        // i, for two channels of 588 samples.
        for (uint32_t i = 0; i < 75; i += 25) drive->readAudio(mid + i, 25, pieces.data() + 2 * 588 * i);
        EXPECT_EQ(once, pieces);
        double sum = 0;
        for (int16_t s : once) sum += double(s) * s;
        double rms = std::sqrt(sum / double(once.size()));
        EXPECT_GT(rms, 1500);
        EXPECT_LT(rms, 12000);
        levels.push_back(rms);
        std::vector<int16_t> tail(2 * 588 * 15);
        drive->readAudio(toc.end(t) - 15, 15, tail.data());
        // The last 15 sectors, a fifth of a second, must be exact zeros, not merely quiet.
        EXPECT_EQ(tail, std::vector<int16_t>(tail.size(), 0));
    }
    std::sort(levels.begin(), levels.end());
    // std::unique compares neighbours only, hence the sort. It returns the end when no two levels
    // are equal, so this shows that no two tracks yield the same audio.
    EXPECT_EQ(std::unique(levels.begin(), levels.end()), levels.end());
}

// Another disc under the open device: the device sees the disc go once (the tray open, no
// media) before it reads the new one, as a poll that notices a new disc only after a tick
// without one needs; a device opened afterwards sees the new disc at once. A value that
// does not open changes nothing.
TEST_F(DriveSelectTest, ASwitchedDriveShowsTheDiscGoOnceToEachOpenDevice) {
    ASSERT_EQ(selectDrive("demo").message, "");
    // Shareable, because two devices are held open at once further down.
    auto openShareable = [] {
        MCI_OPEN_PARMS open{};
        open.lpstrDeviceType = (LPCSTR)MCI_DEVTYPE_CD_AUDIO;
        EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &open), 0u);
        return open.wDeviceID;
    };
    MCIDEVICEID id = openShareable();
    ASSERT_NE(id, 0u);
    ASSERT_EQ(status(id, MCI_STATUS_NUMBER_OF_TRACKS), 5u);
    // This play stays outstanding through the refused switches and the real one, so a stop or a
    // stray notification would show.
    play(id, MCI_NOTIFY);

    dir.write("gone.cue", "FILE \"Gone.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    // Three ways to fail: a readable sheet whose audio file is missing, no file at all, and a file
    // of no known image type.
    for (const char* bad : {"gone.cue", "absent.cue", "notes.txt"}) {
        if (std::string(bad) == "notes.txt") dir.write(bad, "not a disc");
        kernel::Status<> refused = switchDrive(dir.file(bad), "");
        EXPECT_FALSE(refused) << bad;
        EXPECT_NE(refused.message.find(bad), std::string::npos) << refused.message;
        EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_PLAY)) << bad;
        EXPECT_EQ(status(id, MCI_STATUS_MEDIA_PRESENT), 1u) << bad;
    }
    EXPECT_EQ(takeNotes(), std::vector<Note>{});

    dir.write("a.bin", std::string(2352 * 750, '\0'));
    dir.write("two.cue", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:04:00\n");
    // The second argument is the directory a relative path starts from; the absolute paths above
    // need none.
    ASSERT_EQ(switchDrive("two.cue", dir.path()).message, "");
    // The mode says so as often as it is asked, until media presence is asked once.
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_OPEN));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_OPEN));
    EXPECT_EQ(status(id, MCI_STATUS_MEDIA_PRESENT), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), DWORD(MCI_MODE_STOP));
    EXPECT_EQ(status(id, MCI_STATUS_MEDIA_PRESENT), 1u);
    EXPECT_EQ(status(id, MCI_STATUS_NUMBER_OF_TRACKS), 2u);
    // The old disc's play has ended with its drive; it notifies nothing.
    advance(600000);
    EXPECT_EQ(takeNotes(), std::vector<Note>{});

    MCIDEVICEID later = openShareable();
    ASSERT_NE(later, 0u);
    EXPECT_EQ(status(later, MCI_STATUS_MEDIA_PRESENT), 1u);
    ASSERT_EQ(switchDrive("demo", "").message, "");
    // Each device keeps its own account of the change: asking this one for media presence uses up
    // its own notice, and the other still reports an open tray afterwards.
    EXPECT_EQ(status(id, MCI_STATUS_MEDIA_PRESENT), 0u);
    EXPECT_EQ(status(later, MCI_STATUS_MODE), DWORD(MCI_MODE_OPEN));
    EXPECT_EQ(status(later, MCI_STATUS_MEDIA_PRESENT), 0u);
    EXPECT_EQ(status(later, MCI_STATUS_NUMBER_OF_TRACKS), 5u);
    mciSendCommand(later, MCI_CLOSE, 0, NULL);
    mciSendCommand(id, MCI_CLOSE, 0, NULL);
}

}  // namespace
}  // namespace korva::mm::testing
