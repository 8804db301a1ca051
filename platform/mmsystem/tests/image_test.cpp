// Disc images as people have them: CUE sheets of transcoded rips, enhanced CDs and odd
// numbering, and cdrdao TOC files, each a small fixture written here with generated audio.
// Each is opened as a drive and checked against its track table, to the frame, and for
// some, against the first samples played.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

#include "platform/mmsystem/cue_sheet.h"
#include "platform/mmsystem/image_drive.h"
#include "platform/mmsystem/tests/audio_files.h"
#include "platform/mmsystem/toc_file.h"

namespace korva::mm::testing {
namespace {

// 44100 samples a second over 75 sectors a second. At 4 bytes a stereo sample a sector is 2352
// bytes.
constexpr size_t kSpf = 588;  // stereo samples a sector

enum class Form { Le, Be, Wave, Flac };

// A file is described rather than stored: its audio can be generated again from the tag and the
// length whenever a probe needs it. Data files use the same scheme, their length given in units of
// 4 bytes, so 150 * 2048 / 4 makes 150 data sectors of 2048 bytes.
struct FileSpec {
    std::string name;
    Form form;
    int tag;         // pattern(tag, samples)
    size_t samples;  // stereo samples
};

// The samples expected at a sector: `samples` from file `file` (an index into the case's
// files) at sample `from`, or silence when `file` is -1.
struct Probe {
    uint32_t sector;
    // -2 stands for the sector where files 0 and 1 of the case meet; `from` is not used for it or
    // for silence.
    int file;
    size_t from;
    size_t samples;
};

struct ImageCase {
    const char* what;
    std::vector<FileSpec> files;
    const char* sheetName;
    std::string sheet;
    // First sector of each track's INDEX 01, after any pregap. In the first TOC case, track 1
    // takes 150 sectors and the second track's pregap 75, so track 2 starts at 225; its 88200
    // samples are 150 sectors, which puts track 3 at 375.
    std::vector<uint32_t> starts;
    // First sector after the last track, a partial sector counting as a whole one. In that same
    // case track 3 skips 75 sectors of a file of 400 sectors and 300 samples, leaving 325 and a
    // part: 375 + 326 = 701.
    uint32_t leadout;
    std::vector<bool> audio;  // empty: all audio
    std::string discTitle;
    std::vector<std::string> trackTitles;  // empty: not checked
    std::vector<Probe> probes;
};

// Gives the same samples at each call for the same spec, left and right alternating, so stereo
// sample n starts at value 2 * n.
std::vector<int16_t> fileSamples(const FileSpec& f) { return pattern(f.tag, f.samples); }

// Returns void because ASSERT_TRUE leaves the enclosing function with a plain return.
void writeFile(const TempDir& dir, const FileSpec& f) {
    auto v = fileSamples(f);
    switch (f.form) {
    case Form::Le: dir.write(f.name, leBytes(v)); break;
    case Form::Be: dir.write(f.name, leBytes(v, true)); break;
    case Form::Wave: dir.write(f.name, waveBytes(v)); break;
    case Form::Flac: ASSERT_TRUE(writeFlac(dir.file(f.name), v)); break;
    }
}

// The ending alone decides which reader is used, so a case's file name has to match the kind of
// sheet it holds.
DriveOpen openImage(const std::string& path) {
    return path.ends_with(".toc") ? openTocImage(path) : openCueImage(path);
}

// Carries items the drive has no field to show, some as number blocks and some empty, around the
// one title that is checked. It has to stand above kCases, whose initializer copies it: within one
// source file such constants are set up in the order they are written.
const std::string kCdText =
    "CD_TEXT {\n  LANGUAGE_MAP {\n    0 : EN\n  }\n  LANGUAGE 0 {\n    TITLE \"Field Recordings\"\n"
    "    PERFORMER \"The Testers\"\n    DISC_ID \"XY12345\"\n    UPC_EAN \"\"\n    SIZE_INFO { 0, 1, 2, 0, 5, 0,\n"
    "      0, 0, 0, 0, 0, 0}\n    GENRE { 0, 0, 0} \"\"\n  }\n}\n";

// The expected numbers follow from the file lengths. In the first case 100 sectors and 5 samples
// round up to 101, so the second file starts at 101 and ends at 101 + 80 = 181. Times are minutes,
// seconds and frames, 75 frames a second, so 00:01:10 is sector 85. In the SWAP case the offset of
// 9408 bytes is four sectors, and START after 75 sectors moves the track's start from 100 to 175.
const ImageCase kCases[] = {
    {"a sheet naming .wav files where the folder holds FLAC, the case differing",
     {{"Song1.FLAC", Form::Flac, 1, 100 * kSpf + 5}, {"song2.flac", Form::Flac, 2, 80 * kSpf}},
     "disc.cue",
     "FILE \"song1.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\nFILE \"song2.wav\" WAVE\n TRACK 02 AUDIO\n"
     "  INDEX 01 00:00:00\n",
     {0, 101}, 181, {}, "", {}, {{99, 0, 99 * kSpf, kSpf + 5}, {101, 1, 0, kSpf}}},
    {"a sheet naming a .flac file where the folder holds WAVE",
     {{"a.wav", Form::Wave, 3, 200 * kSpf}},
     "disc.cue", "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
     {0, 75}, 200, {}, "", {}, {{75, 0, 75 * kSpf, kSpf}}},
    {"a BINARY sheet whose .bin became a WAVE file: the header is not played",
     {{"rip.wav", Form::Wave, 4, 60 * kSpf}},
     "disc.cue", "FILE \"rip.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", {0}, 60, {}, "", {},
     {{0, 0, 0, kSpf}}},
    {"a first track numbered 3: counted from 1, titles kept",
     {{"a.bin", Form::Le, 5, 150 * kSpf}},
     "disc.cue",
     "TITLE \"Side B\"\nFILE \"a.bin\" BINARY\nTRACK 03 AUDIO\nTITLE \"Three\"\nINDEX 01 00:00:00\nTRACK 04 AUDIO\n"
     "TITLE \"Four\"\nINDEX 00 00:01:00\nINDEX 01 00:01:10\n",
     {0, 85}, 150, {}, "Side B", {"Three", "Four"}, {{85, 0, 85 * kSpf, kSpf}}},
    {"an enhanced CD's rip: the data placeholder with only an INDEX 00 is passed over",
     {{"range.wav", Form::Wave, 6, 300 * kSpf}},
     "disc.cue",
     "FILE \"range.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"
     "  TRACK 03 MODE1/2352\n    INDEX 00 00:03:00\n",
     {0, 150}, 300, {}, "", {}, {}},
    {"a stray INDEX 02 after the next track's INDEX 00",
     {{"a.bin", Form::Le, 7, 300 * kSpf}},
     "disc.cue",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:01:00\nINDEX 02 00:01:30\n"
     "INDEX 01 00:02:00\nINDEX 02 00:03:00\n",
     {0, 150}, 300, {}, "", {}, {}},
    {"TOC: ranges of one WAVE file by m:s:f and by samples, a pregap, CD_TEXT and flags",
     {{"album.wav", Form::Wave, 8, 400 * kSpf + 300}},
     "disc.toc",
     "// written by hand\nCD_DA\nCATALOG \"0000000000000\"\n" + kCdText +
         "TRACK AUDIO\nNO COPY\nNO PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\nISRC \"DEXXX9800001\"\n"
         "CD_TEXT { LANGUAGE 0 { TITLE \"Opening\" PERFORMER \"The Testers\" ISRC \"DE-XXX-98-00001\" } }\n"
         "FILE \"album.wav\" 0 00:02:00 // the first two seconds\n\n"
         "TRACK AUDIO\nCOPY\nPRE_EMPHASIS\nCD_TEXT {\n LANGUAGE 0 {\n  TITLE \"Second\"\n }\n}\nPREGAP 0:1:0\n"
         "FILE \"album.wav\" 00:02:00 88200\nINDEX 0:0:50\n\n"
         "TRACK AUDIO\nFOUR_CHANNEL_AUDIO\nAUDIOFILE \"album.wav\" 44100\n",
     {0, 225, 375}, 701, {}, "Field Recordings", {"Opening", "Second", ""},
     {{224, -1, 0, kSpf}, {225, 0, 150 * kSpf, kSpf}, {300, 0, 225 * kSpf, kSpf}, {375, 0, 75 * kSpf, kSpf}}},
    {"TOC: raw files big-endian, SWAP for a little-endian one, a byte offset, START",
     {{"a.cdr", Form::Be, 9, 100 * kSpf}, {"b.raw", Form::Le, 10, 100 * kSpf}},
     "disc.toc",
     "TRACK AUDIO\nFILE \"a.cdr\" 0\nTRACK AUDIO\nFILE \"b.raw\" SWAP #9408 0 00:01:00\nSTART\nFILE \"a.cdr\" 0 00:00:10\n",
     {0, 175}, 185, {}, "", {}, {{0, 0, 0, kSpf}, {100, 1, 4 * kSpf, kSpf}, {175, 0, 0, kSpf}}},
    {"TOC: SILENCE- and ZERO-only tracks, and two files joined mid-sector",
     {{"x.wav", Form::Wave, 11, 10 * kSpf + 100}, {"y.wav", Form::Wave, 12, 20 * kSpf}},
     "disc.toc",
     "CD_DA\nTRACK AUDIO\nSILENCE 00:01:00\nTRACK AUDIO\nZERO 44100\nTRACK AUDIO\nFILE \"x.wav\" 0\nFILE \"y.wav\" 0\n",
     {0, 75, 150}, 181, {}, "", {}, {{150, 0, 0, kSpf}, {160, -2, 0, kSpf}}},
    {"TOC: a mixed-mode disc, data first from ZERO and DATAFILE, then audio after its pregap",
     {{"data_1", Form::Le, 13, 150 * 2048 / 4}, {"data_2.wav", Form::Wave, 14, 90 * kSpf}},
     "disc.toc",
     "CD_ROM\nTRACK MODE1\nDATAFILE \"data_1\"\nZERO 00:02:00 // post-gap\n\nTRACK AUDIO\nSILENCE 00:02:00 // pre-gap\n"
     "START\nFILE \"data_2.wav\" 0\n",
     {0, 450}, 540, {false, true}, "", {}, {{0, -1, 0, kSpf}, {450, 1, 0, kSpf}}},
    {"TOC: an enhanced CD, audio then a data track of ZERO and DATAFILE with sub-channel",
     {{"audio.bin", Form::Be, 15, 300 * kSpf}, {"data.bin", Form::Le, 16, 100 * 2448 / 4}},
     "disc.toc",
     "CD_ROM_XA\nTRACK AUDIO\nFILE \"audio.bin\" 0\nTRACK MODE2_RAW RW\nZERO MODE2_RAW RW 00:02:00\n"
     "DATAFILE \"data.bin\" #0 00:01:25\nTRACK MODE2_FORM1\nZERO MODE2_FORM1 2048\n",
     {0, 300, 550}, 551, {true, false, false}, "", {}, {{299, 0, 299 * kSpf, kSpf}}},
};

class ImageFixtures : public ::testing::Test {
protected:
    // A new directory for each test, since the framework builds a new fixture object for each.
    TempDir dir;
};

TEST_F(ImageFixtures, TrackTablesAndFirstSamples) {
    for (const ImageCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own directory. Names such as disc.cue and a.bin recur, and a sheet's
        // missing file is looked for under other endings, so a file left by an earlier case could
        // be picked up.
        TempDir here;
        for (const FileSpec& f : c.files) writeFile(here, f);
        here.write(c.sheetName, c.sheet);
        DriveOpen img = openImage(here.file(c.sheetName));
        // Ends the whole test, as nothing below can work without a drive; the trace names the
        // case.
        ASSERT_TRUE(img.drive) << img.status.message;
        Toc toc;
        ASSERT_TRUE(img.drive->readToc(&toc));
        std::vector<uint32_t> starts;
        for (const TocTrack& t : toc.tracks) starts.push_back(t.start);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(toc.leadout, c.leadout);
        // The first bound lets an empty list check nothing. The second keeps the loop inside the
        // table when the track count is wrong, because the EXPECT on the starts does not stop the
        // test.
        for (size_t t = 0; t < c.audio.size() && t < toc.tracks.size(); ++t) EXPECT_EQ(toc.tracks[t].audio, c.audio[t]) << t;
        EXPECT_EQ(toc.title, c.discTitle);
        for (size_t t = 0; t < c.trackTitles.size() && t < toc.tracks.size(); ++t)
            EXPECT_EQ(toc.tracks[t].title, c.trackTitles[t]) << t;
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(p.sector);
            // Rounds up, because readAudio takes whole sectors. The first case's probe of 588 + 5
            // samples needs (593 + 587) / 588 = 2.
            uint32_t sectors = uint32_t((p.samples + kSpf - 1) / kSpf);
            std::vector<int16_t> got(sectors * kSpf * 2);
            ASSERT_TRUE(img.drive->readAudio(p.sector, sectors, got.data()));
            // Drops what was read past the probe, so only the samples it asks for are compared.
            got.resize(p.samples * 2);
            // Starts as silence, which is already the full answer for a probe whose file is -1.
            std::vector<int16_t> want(p.samples * 2, 0);
            if (p.file >= 0) {
                auto v = fileSamples(c.files[size_t(p.file)]);
                std::copy(v.begin() + std::ptrdiff_t(2 * p.from), v.begin() + std::ptrdiff_t(2 * (p.from + p.samples)),
                          want.begin());
            } else if (p.file == -2) {
                // Two files joined: x.wav's last 100 samples, then y.wav from its start.
                auto x = fileSamples(c.files[0]), y = fileSamples(c.files[1]);
                // x.wav is ten sectors and 100 samples long, so its last 200 values open sector
                // 160. The 488 stereo samples from y.wav complete the sector: files are joined at
                // the sample, with no padding between them.
                std::copy(x.end() - 200, x.end(), want.begin());
                std::copy(y.begin(), y.begin() + std::ptrdiff_t(2 * (kSpf - 100)), want.begin() + 200);
            }
            EXPECT_EQ(got, want);
        }
    }
}

TEST_F(ImageFixtures, AMissingFileNamesWhatWasLookedFor) {
    dir.write("disc.cue", "FILE \"Gone.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    // Compared whole, so the order of the endings tried and the wording are both fixed. The list
    // begins with the name as the sheet gives it.
    EXPECT_EQ(openCueImage(dir.file("disc.cue")).status.message,
              "\"" + dir.file("disc.cue") +
                  "\", line 1: \"Gone.wav\" is not there (nor Gone.wav, Gone.flac, Gone.bin, Gone.raw, Gone.pcm or "
                  "Gone.cdr)");
    // A data file is never looked for under another name.
    dir.write("data.wav", waveBytes(pattern(1, 588)));
    // data.wav lies beside it and would do as a substitute for an audio file, yet the DATAFILE is
    // reported as missing.
    dir.write("disc.toc", "TRACK MODE1\nDATAFILE \"data.bin\"\n");
    EXPECT_EQ(openTocImage(dir.file("disc.toc")).status.message, "\"" + dir.file("disc.toc") + "\", line 2: \"data.bin\" is not there");
}

// A broken CUE sheet or TOC file is refused, its reason named. A TOC file's reason stands
// in one line after its path (`"PATH", line N: ...`).
TEST_F(ImageFixtures, BrokenImagesAreRefusedWithTheirReason) {
    // Ten sectors of 2352 bytes. An INDEX 01 at 00:01:00 is sector 75, well past them.
    dir.write("short.bin", std::string(10 * 2352, '\0'));
    dir.write("mono.wav", waveBytes(pattern(8, 588), 1));
    dir.write("fake.wav", "this is not audio");
    // 100 sectors, the length several cases lean on: 00:01:00 from 00:01:00 would need 150, and a
    // start at 00:02:00 is sector 150. START 00:01:25 is sector 100, exactly the length, and is
    // refused too, because a track must have audio after its start.
    dir.write("a.wav", waveBytes(pattern(1, 100 * 588)));
    ::mkdir(dir.file("folder.toc").c_str(), 0700);
    // One byte more than 1 MiB, and nothing but blanks, so the size is the reason expected and not
    // a statement in the text.
    dir.write("huge.toc", std::string((1 << 20) + 1, ' '));
    struct Case {
        std::string file;
        std::string text;
        std::string error;
    };
    // The times 00:00:80 and 0:60:0 each break one limit, frames ending at 74 and seconds at 59.
    // The line numbers count from 1 and name the statement at fault; a sheet lacking a TRACK, or a
    // track without length, is reported without one.
    const Case cases[] = {
        {"bad.cue", "FILE \"missing.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "line 1: \"missing.bin\" is not there"},
        {"bad.cue",
         "FILE \"short.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
         "line 5: INDEX 01 at 00:01:00 lies past the end of \"short.bin\""},
        {"bad.cue", "FILE \"mono.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "is not 44100 Hz 16-bit stereo PCM"},
        {"bad.cue", "FILE \"fake.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "is neither a WAVE nor a FLAC file"},
        {"bad.cue", "FILE \"short.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:80\n", "line 3: time 00:00:80 is not mm:ss:ff"},
        {"bad.toc", "CD_DA\n", "the TOC file has no TRACK"},
        {"bad.toc", "FILE \"a.wav\" 0\n", "line 1: FILE comes before any TRACK"},
        {"bad.toc", "TRACK VIDEO\n", "line 1: track mode VIDEO is not known"},
        {"bad.toc", "TRACK AUDIO\nFILE \"a.wav 0\n", "line 2: a quoted text is not closed"},
        {"bad.toc", "TRACK AUDIO\nPLAY \"a.wav\"\n", "line 2: PLAY is not a TOC statement"},
        {"bad.toc", "TRACK AUDIO\nFILE \"a.wav\" 0:60:0\n", "line 2: length 0:60:0 is neither m:s:f"},
        {"bad.toc", "TRACK AUDIO\nFILE \"a.wav\"\n", "line 2: FILE needs a start"},
        {"bad.toc", "TRACK AUDIO\nFILE \"-\" 0\n", "line 2: standard input cannot be read"},
        {"bad.toc", "TRACK AUDIO\nFIFO \"/tmp/f\" 100\n", "line 2: FIFO is not supported in an image"},
        {"bad.toc", "TRACK AUDIO\nFILE \"a.wav\" 0 00:01:00\nFILE \"a.wav\" 00:01:00 00:01:00\n",
         "line 3: FILE runs past the end of \"a.wav\""},
        {"bad.toc", "TRACK AUDIO\nFILE \"a.wav\" 00:02:00 0\n", "line 2: FILE starts past the end of \"a.wav\""},
        {"bad.toc", "TRACK AUDIO\nFILE \"a.wav\" 0\nSTART 00:01:25\n", "line 3: START 00:01:25 lies past the end of its track"},
        {"bad.toc", "TRACK AUDIO\nSILENCE 00:01:00\nPREGAP 00:02:00\n", "line 3: PREGAP comes after the track's data"},
        {"bad.toc", "TRACK AUDIO\nSTART\nSTART\n", "line 3: a second START or PREGAP"},
        {"bad.toc", "TRACK AUDIO\nCD_TEXT { LANGUAGE 0 { TITLE \"x\" }\n", "line 2: the CD_TEXT block is not closed"},
        {"bad.toc", "TRACK AUDIO\nTRACK AUDIO\nFILE \"a.wav\" 0\n", "TRACK 1 has no length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Writes over the sheet of the case before, while the audio files made above stay for all
        // of them.
        dir.write(c.file, c.text);
        DriveOpen img = openImage(dir.file(c.file));
        EXPECT_FALSE(img.drive);
        // For a TOC file the closing quote of the path is part of the match, so the reason must
        // follow the path directly. For a CUE sheet it may stand anywhere in the message.
        std::string want = c.file.ends_with(".toc") ? "\", " + c.error : c.error;
        EXPECT_NE(img.status.message.find(want), std::string::npos) << img.status.message;
    }
    // These last three fail on the file itself, before any statement is read: one absent, one a
    // directory, one too long.
    EXPECT_NE(openCueImage(dir.file("nothing.cue")).status.message.find("cannot be read"), std::string::npos);
    EXPECT_NE(openTocImage(dir.file("folder.toc")).status.message.find("cannot be read"), std::string::npos);
    EXPECT_NE(openTocImage(dir.file("huge.toc")).status.message.find("is too large for a TOC file"), std::string::npos);
}

TEST(TocParse, CdTextNeverRefusedLanguageZeroPreferred) {
    TocParse p = parseTocFile(
        "CD_TEXT { LANGUAGE_MAP { 0:EN 1 : 8 } LANGUAGE 1 { TITLE \"Titel\" MESSAGE { 1, 2 } } LANGUAGE 0 {\n"
        "  TITLE \"Title \\\"quoted\\\" \\101\" PERFORMER \"Someone\" TOC_INFO1 { 0, 1, 2 } UNKNOWN_ITEM \"x\" } }\n"
        "TRACK AUDIO\nCD_TEXT { LANGUAGE 1 { TITLE \"Eins\" } }\nSILENCE 0:4:0\n");
    ASSERT_EQ(p.status.message, "");
    // Language 1 comes first in the text, but the title of language 0 wins. Its escapes are
    // resolved: \" gives a plain quote, and \101 is octal for 65, the letter A.
    EXPECT_EQ(p.sheet.title, "Title \"quoted\" A");
    EXPECT_EQ(p.sheet.performer, "Someone");
    ASSERT_EQ(p.sheet.tracks.size(), 1u);
    // The track has a title in language 1 only, which is taken rather than leaving the title
    // empty.
    EXPECT_EQ(p.sheet.tracks[0].title, "Eins");
}

TEST(CueParse, PassedOverPiecesAreNoted) {
    // Works on the text alone: no a.bin is written for this test. Track 6 goes from INDEX 00 to 03
    // before its 01 arrives, and track 7 is data with only an INDEX 00.
    CueParse p = parseCueSheet(
        "FILE \"a.bin\" BINARY\nTRACK 05 AUDIO\nINDEX 01 00:00:00\nTRACK 06 AUDIO\nINDEX 00 00:01:00\nINDEX 03 00:01:30\n"
        "INDEX 01 00:02:00\nTRACK 07 MODE1/2352\nINDEX 00 00:05:00\n");
    ASSERT_EQ(p.status.message, "");
    // Tracks 5 and 6 remain. The stray index costs track 6 nothing but that index, while the data
    // track is dropped whole.
    ASSERT_EQ(p.sheet.tracks.size(), 2u);
    EXPECT_EQ(p.notes, (std::vector<std::string>{"line 6: INDEX 03 is out of order: passed over",
                                                 "line 8: data TRACK 7 has no INDEX 01: passed over"}));
    // An audio track with no INDEX 01 is still refused.
    EXPECT_EQ(parseCueSheet("FILE a.bin BINARY\nTRACK 05 AUDIO\nINDEX 00 00:00:00\n").status.message, "line 2: TRACK 5 has no INDEX 01");
}

}  // namespace
}  // namespace korva::mm::testing
