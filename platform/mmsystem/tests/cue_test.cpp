// CUE sheets: parsing, layout on the disc, and images read back through the image drive.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/mmsystem/cue_sheet.h"
#include "platform/mmsystem/image_drive.h"
#include "platform/mmsystem/tests/audio_files.h"

namespace korva::mm::testing {
namespace {

// 588 stereo samples of two 16-bit values: 588 * 2 * 2 = 2352 bytes. Seventy-five such sectors
// make one second, so a sheet time mm:ss:ff is (mm * 60 + ss) * 75 + ff sectors.
constexpr uint32_t kSector = 2352;

// Takes one byte size for each FILE of the sheet, in the order of the FILE lines. The checks are
// EXPECT because ASSERT can't be used in a function that returns a value, so after a failure the
// disc is still returned and the caller's own checks run on it.
ImageDisc layOut(const std::string& sheet, const std::vector<uint64_t>& sizes) {
    CueParse p = parseCueSheet(sheet);
    EXPECT_EQ(p.status.message, "");
    ImageLayoutResult l = layoutCueSheet(p.sheet, sizes);
    EXPECT_EQ(l.status.message, "");
    return l.disc;
}

// Comparing the whole vector also checks the number of tracks, so callers need no separate count.
std::vector<uint32_t> starts(const Toc& toc) {
    std::vector<uint32_t> v;
    for (const auto& t : toc.tracks) v.push_back(t.start);
    return v;
}

TEST(CueParse, MalformedSheetsGiveAClearError) {
    // The table below keeps a pointer into this string, so it must outlive the table and not
    // change once the table is built.
    std::string hundred = "FILE \"a.bin\" BINARY\n";
    for (int t = 1; t <= 100; ++t) hundred += "TRACK " + std::to_string(t) + " AUDIO\nINDEX 01 00:00:00\n";
    struct Case {
        const char* sheet;
        const char* error;
    };
    const Case cases[] = {
        {"", "the sheet has no TRACK"},
        {"REM only a comment\r\n", "the sheet has no TRACK"},
        {"TRACK 01 AUDIO\n", "line 1: TRACK comes before any FILE"},
        {"FILE \"a.bin\" BINARY\nINDEX 01 00:00:00\n", "line 2: INDEX comes before any TRACK"},
        {"FILE \"a.bin BINARY\n", "line 1: a quoted text is not closed"},
        {"FILE \"a.mp3\" MP3\n", "line 1: file type MP3 is not supported"},
        {"FILE \"a.bin\"\n", "line 1: FILE needs a file name and a type"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 VIDEO\n", "line 2: track mode VIDEO is not known"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\n",
         "line 4: TRACK 03 is out of order: track 2 comes next"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\n", "line 4: TRACK 01 is out of order"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", "line 3: time 00:60:00 is not mm:ss:ff"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", "line 3: time 00:00:75 is not mm:ss:ff"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 0a:00:00\n", "line 3: time 0a:00:00 is not mm:ss:ff"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00\n", "line 3: time 00:00 is not mm:ss:ff"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nPREGAP 1:2:3:4\n", "line 3: time 1:2:3:4 is not mm:ss:ff"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\nTRACK 02 AUDIO\n", "line 2: TRACK 1 has no INDEX 01"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 00 00:01:00\n", "line 4: INDEX 00 is out of order"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 02 00:00:00\n", "line 2: TRACK 1 has no INDEX 01"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n", "line 2: TRACK 1 has no INDEX 01"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:05:00\nTRACK 02 AUDIO\nINDEX 01 00:04:00\n",
         "line 5: INDEX 01 at 00:04:00 goes back before the previous index"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPREGAP 00:02:00\n",
         "line 4: PREGAP comes after an INDEX of its track"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nPOSTGAP 00:02:00\n", "line 3: POSTGAP comes before the track's INDEX 01"},
        {hundred.c_str(), "line 200: track number 100 is not 1 to 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        CueParse p = parseCueSheet(c.sheet);
        // Only the start is compared, so an entry may leave out the end of a longer message. An
        // accepted sheet fails here too, since its empty message can't start with the expected
        // text.
        EXPECT_TRUE(p.status.message.starts_with(c.error)) << p.status.message;
    }
}

TEST(CueParse, ReadsTitlesPerformersGapsAndSkipsOtherCommands) {
    // One sheet mixes a byte order mark, CRLF line ends, a lower-case command and file type, and
    // text with and without quotes. TITLE and PERFORMER belong to the disc before the first TRACK
    // and to the current track after it.
    CueParse p = parseCueSheet(
        "\xEF\xBB\xBFREM GENRE Jazz\r\nPERFORMER \"The Band\"\r\nTITLE \"Live at Home\"\r\n"
        "CATALOG 0000000000000\r\nfile \"side a.wav\" wave\r\n  TRACK 01 AUDIO\r\n    TITLE \"Intro\"\r\n"
        "    FLAGS DCP\r\n    ISRC XXX000000000\r\n    INDEX 01 00:00:00\r\n    POSTGAP 00:01:00\r\n"
        "  TRACK 02 AUDIO\r\n    PERFORMER Solo\r\n    PREGAP 00:02:10\r\n    INDEX 01 03:00:00\r\n");
    ASSERT_EQ(p.status.message, "");
    EXPECT_EQ(p.sheet.title, "Live at Home");
    EXPECT_EQ(p.sheet.performer, "The Band");
    ASSERT_EQ(p.sheet.files.size(), 1u);
    EXPECT_EQ(p.sheet.files[0].name, "side a.wav");
    EXPECT_EQ(p.sheet.files[0].type, CueFileType::Wave);
    ASSERT_EQ(p.sheet.tracks.size(), 2u);
    EXPECT_EQ(p.sheet.tracks[0].title, "Intro");
    EXPECT_EQ(p.sheet.tracks[0].postgap, 75u);
    EXPECT_EQ(p.sheet.tracks[1].performer, "Solo");
    // 2 * 75 + 10 = 160 frames.
    EXPECT_EQ(p.sheet.tracks[1].pregap, 160u);
    // The track has no INDEX 00, so its INDEX 01 is the first entry. Offsets are frames within the
    // file: the gaps around the track are not added at this stage.
    EXPECT_EQ(p.sheet.tracks[1].indexes[0].offset, 3u * 60 * 75);
}

TEST(CueLayout, OneBinWithGapsInsideIt) {
    ImageDisc d = layOut(
        "FILE \"disc.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 00 00:10:00\n"
        "  INDEX 01 00:12:00\n TRACK 03 AUDIO\n  INDEX 01 00:20:00\n",
        {2250ull * kSector});
    // 12 s * 75 = 900 and 20 s * 75 = 1500. A track starts at its INDEX 01, so the INDEX 00 at 750
    // appears nowhere in the list.
    EXPECT_EQ(starts(d.toc), (std::vector<uint32_t>{0, 900, 1500}));
    EXPECT_EQ(d.toc.leadout, 2250u);
    // A track's length runs to the next track's start, over the next one's INDEX 00.
    EXPECT_EQ(d.toc.length(1), 900u);
    // The last track has no next start, so its length runs to the leadout: 2250 - 1500.
    EXPECT_EQ(d.toc.length(3), 750u);
}

TEST(CueLayout, OneBinATrackWithAShortLastSector) {
    ImageDisc d = layOut(
        "FILE \"t1.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\nFILE \"t2.bin\" BINARY\n TRACK 02 AUDIO\n"
        "  INDEX 00 00:00:00\n  INDEX 01 00:02:00\nFILE \"t3.bin\" BINARY\n TRACK 03 AUDIO\n  INDEX 01 00:00:00\n",
        {750ull * kSector, 900ull * kSector, 375ull * kSector + 100});
    // Track 2 starts 150 sectors into its file, at 750 + 150 = 900, and that file ends at 750 +
    // 900 = 1650.
    EXPECT_EQ(starts(d.toc), (std::vector<uint32_t>{0, 900, 1650}));
    // The 100 bytes after the last whole sector take up a sector of their own: 1650 + 375 + 1 =
    // 2026.
    EXPECT_EQ(d.toc.leadout, 2026u);
}

TEST(CueLayout, PregapAndPostgapAreSilenceOutsideTheFiles) {
    ImageDisc d = layOut(
        "FILE \"a.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n  POSTGAP 00:01:00\n TRACK 02 AUDIO\n"
        "  PREGAP 00:02:00\n  INDEX 01 00:10:00\n",
        {1500ull * kSector});
    // Track 1 plays 750 sectors of the file, then come 75 of postgap and 150 of pregap: 750 + 75 +
    // 150 = 975. The remaining 750 sectors of the file end at 1725.
    EXPECT_EQ(starts(d.toc), (std::vector<uint32_t>{0, 975}));
    EXPECT_EQ(d.toc.leadout, 1725u);
    ASSERT_EQ(d.segments.size(), 4u);
    // A file of -1 marks silence. The two gaps stay separate segments although they touch, and
    // segment lengths count samples, not sectors.
    EXPECT_EQ(d.segments[1].file, -1);
    EXPECT_EQ(d.segments[1].length, 75u * 588);
    EXPECT_EQ(d.segments[2].file, -1);
    EXPECT_EQ(d.segments[2].length, 150u * 588);
    // Silence uses up no bytes, so the file goes on where track 1 left it, not 225 sectors later.
    EXPECT_EQ(d.segments[3].byteOffset, 750ull * kSector);
}

TEST(CueLayout, GapAppendedToThePreviousFile) {
    ImageDisc d = layOut(
        "FILE \"01.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 00 00:08:00\n"
        "FILE \"02.wav\" WAVE\n  INDEX 01 00:00:00\n",
        {750ull * kSector, 450ull * kSector});
    // INDEX 00 lies at 600 in the first file, but INDEX 01 is at the start of the second, so track
    // 2 starts after all 750 sectors of the first. Its time of zero counts from the new FILE, not
    // from the track's INDEX 00.
    EXPECT_EQ(starts(d.toc), (std::vector<uint32_t>{0, 750}));
    EXPECT_EQ(d.toc.leadout, 1200u);
}

TEST(CueLayout, DataTrackFirstWithItsOwnSectorSize) {
    ImageDisc d = layOut(
        "FILE \"game.bin\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  PREGAP 00:02:00\n"
        "  INDEX 01 00:04:00\n",
        {300ull * 2048 + 750ull * kSector});
    // INDEX 01 at 4 s is sector 300 of the file, and the 150 sectors of pregap move it to 450 on
    // the disc.
    EXPECT_EQ(starts(d.toc), (std::vector<uint32_t>{0, 450}));
    EXPECT_FALSE(d.toc.tracks[0].audio);
    EXPECT_TRUE(d.toc.tracks[1].audio);
    EXPECT_EQ(d.toc.leadout, 1200u);
    // The sectors before the audio hold 2048 bytes each, so an offset worked out with 2352 would
    // land too far into the file.
    EXPECT_EQ(d.segments.back().byteOffset, 300ull * 2048);
    EXPECT_FALSE(d.segments.front().audio);
}

TEST(CueLayout, FilesShorterThanTheirSheetAreRefused) {
    struct Case {
        const char* sheet;
        std::vector<uint64_t> sizes;
        const char* error;
    };
    // These sheets parse without error and can be refused only once the file sizes are known. An
    // index at the very end of its file counts as past it, hence the refusal at 00:00:00 in an
    // empty file. Two tracks at the same index parse as well, but leave the first with no sectors.
    const Case cases[] = {
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 05:00:00\n",
         {60ull * 75 * kSector}, "line 5: INDEX 01 at 05:00:00 lies past the end of \"a.bin\" (01:00:00 long)"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", {0}, "line 3: INDEX 01 at 00:00:00 lies past"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         {75ull * kSector}, "TRACK 1 has no length"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nPREGAP 999:00:00\nINDEX 01 00:00:00\n", {kSector},
         "the disc would be longer than 255 minutes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        CueParse p = parseCueSheet(c.sheet);
        ASSERT_EQ(p.status.message, "");
        ImageLayoutResult l = layoutCueSheet(p.sheet, c.sizes);
        EXPECT_TRUE(l.status.message.starts_with(c.error)) << l.status.message;
    }
}

// --- Images on disk --------------------------------------------------------------------

class CueImageTest : public ::testing::Test {
protected:
    // Reads sectors [from, from + count) of an opened image.
    std::vector<int16_t> read(Drive& d, uint32_t from, uint32_t count) {
        // Left and right values alternate, so each sector fills 588 * 2 entries.
        std::vector<int16_t> out(size_t(count) * 588 * 2);
        EXPECT_TRUE(d.readAudio(from, count, out.data()));
        return out;
    }
    static std::vector<int16_t> cat(std::vector<int16_t> a, const std::vector<int16_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // Counts stereo samples, hence the factor of 2 on both ends. The range must lie within v, as
    // nothing checks it.
    static std::vector<int16_t> slice(const std::vector<int16_t>& v, size_t fromSample, size_t samples) {
        return {v.begin() + std::ptrdiff_t(2 * fromSample), v.begin() + std::ptrdiff_t(2 * (fromSample + samples))};
    }
    TempDir dir;
};

TEST_F(CueImageTest, OneBinATrackReadsOnAcrossTheBoundary) {
    auto a = pattern(1, 75 * 588), b = pattern(2, 150 * 588);
    dir.write("One.bin", leBytes(a));
    dir.write("two.bin", leBytes(b));
    // The sheet was written on another system: case and separators differ.
    dir.write("disc.cue",
              "FILE \"one.BIN\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\nFILE \"C:\\rips\\two.bin\" BINARY\n"
              " TRACK 02 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:00:30\n");
    DriveOpen img = openCueImage(dir.file("disc.cue"));
    ASSERT_TRUE(img.drive) << img.status.message;
    Toc toc;
    ASSERT_TRUE(img.drive->readToc(&toc));
    // Track 2 starts 30 frames into the second file: 75 + 30 = 105.
    EXPECT_EQ(starts(toc), (std::vector<uint32_t>{0, 105}));
    EXPECT_EQ(toc.leadout, 225u);
    // Sectors 70 to 74 end the first file and 75 to 79 begin the second. That part lies before
    // track 2's INDEX 01, but it still comes from the file and not from silence.
    EXPECT_EQ(read(*img.drive, 70, 10), cat(slice(a, 70 * 588, 5 * 588), slice(b, 0, 5 * 588)));
}

TEST_F(CueImageTest, MotorolaFilesAreByteSwapped) {
    auto a = pattern(3, 20 * 588);
    dir.write("a.raw", leBytes(a, true));
    dir.write("disc.cue", "FILE a.raw MOTOROLA\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    DriveOpen img = openCueImage(dir.file("disc.cue"));
    ASSERT_TRUE(img.drive) << img.status.message;
    EXPECT_EQ(read(*img.drive, 0, 20), a);
}

TEST_F(CueImageTest, WaveFilesWithAPartialLastSector) {
    auto a = pattern(4, 40 * 588 + 100), b = pattern(5, 30 * 588);
    dir.write("a.wav", waveBytes(a));
    dir.write("b.wav", waveBytes(b));
    dir.write("disc.cue",
              "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"b.wav\" WAVE\nTRACK 02 AUDIO\n"
              "INDEX 01 00:00:00\n");
    DriveOpen img = openCueImage(dir.file("disc.cue"));
    ASSERT_TRUE(img.drive) << img.status.message;
    Toc toc;
    img.drive->readToc(&toc);
    // 40 whole sectors and 100 samples round up to 41, so the second file begins on a sector
    // boundary.
    EXPECT_EQ(starts(toc), (std::vector<uint32_t>{0, 41}));
    // The last sector of a.wav holds its 100 samples, then silence, then b.wav follows.
    auto expected = cat(cat(slice(a, 39 * 588, 688), std::vector<int16_t>(2 * 488, 0)), slice(b, 0, 588));
    EXPECT_EQ(read(*img.drive, 39, 3), expected);
}

TEST_F(CueImageTest, FlacInAWaveFileReadsInOrderAndAfterSeeks) {
    auto a = pattern(6, 300 * 588 + 17);
    ASSERT_TRUE(writeFlac(dir.file("a.flac"), a));
    dir.write("disc.cue",
              "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:02:00\n");
    DriveOpen img = openCueImage(dir.file("disc.cue"));
    ASSERT_TRUE(img.drive) << img.status.message;
    Toc toc;
    img.drive->readToc(&toc);
    EXPECT_EQ(toc.leadout, 301u);
    // The order jumps ahead and back, and 151 overlaps the two sectors just read at 150, so a
    // reader that only moves forward would fail.
    for (uint32_t at : {0u, 25u, 250u, 3u, 299u, 150u, 151u}) {
        SCOPED_TRACE(at);
        uint32_t n = std::min(2u, 301 - at);
        // At 299 only 588 + 17 = 605 samples remain of the 1176 asked for. The resize below fills
        // the rest with zeros, as the drive must do for the last sector.
        auto want = slice(a, at * 588, std::min<size_t>(n * 588, a.size() / 2 - at * 588));
        want.resize(size_t(n) * 588 * 2, 0);
        EXPECT_EQ(read(*img.drive, at, n), want);
    }
}

TEST_F(CueImageTest, DataTrackFirstReadsAsSilence) {
    // The bytes are not zero, so data passed through as sound would not match the silence expected
    // below.
    std::string data(300 * 2048, '\x5A');
    auto audio = pattern(7, 100 * 588);
    dir.write("mixed.bin", data + leBytes(audio));
    dir.write("disc.cue",
              "FILE \"mixed.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nPREGAP 00:02:00\n"
              "INDEX 01 00:04:00\n");
    DriveOpen img = openCueImage(dir.file("disc.cue"));
    ASSERT_TRUE(img.drive) << img.status.message;
    EXPECT_EQ(read(*img.drive, 298, 2), std::vector<int16_t>(2 * 2 * 588, 0));
    // Sector 450 follows 300 data sectors and 150 of pregap, and must give the first audio bytes
    // after the 2048-byte sectors.
    EXPECT_EQ(read(*img.drive, 450, 3), slice(audio, 0, 3 * 588));
}

}  // namespace
}  // namespace korva::mm::testing
