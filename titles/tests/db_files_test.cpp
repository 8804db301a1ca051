// The line reader, the field splitters and the writers of the database files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "titles/db_files.h"
#include "titles/tests/db_fixture.h"
#include "titles/work_files.h"

namespace {

// What one pass of readDbLine gives: the records it returned, and in tail what its buffer held
// after the call that returned false.
struct Lines {
    std::vector<std::string> records;
    std::string tail;
};

// Opening with "rb" means the stream only reads the bytes, which is what makes the const_cast
// sound. The size is the reader's buffer size including the ending zero, so 80 gives pieces of at
// most 79 characters.
Lines readAll(const std::string& bytes, int size) {
    FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    Lines lines;
    std::vector<char> line(static_cast<size_t>(size));
    while (readDbLine(file, line.data(), size)) lines.records.push_back(line.data());
    // The buffer outlives the failed read, so the text of an unfinished last line can still be
    // seen here: "A#1\r\nB#2" gives one record and the tail "B#2".
    lines.tail = line.data();
    fclose(file);
    return lines;
}

struct ReadCase {
    const char* what;
    std::string bytes;
    int size;
    std::vector<std::string> records;
    std::string tail;
};

// The expected records show that a line end counts towards a piece's length and is always stored
// as a bare LF. So "A\r\n" comes to two characters and is skipped, while "ab" with its LF comes to
// three and is kept. The case with a zero byte passes its length, 7, because the string would
// otherwise stop at that byte.
TEST(titlesReadDbLine, FollowsTheLineRules) {
    const std::string long100(100, 'x');
    const std::string long79(79, 'y');
    const std::vector<ReadCase> cases = {
        {"CR LF, LF and a lone CR all end a line", "ABC#1\r\nDEF#2\nGHI#3\rJKL#4\r\r\n", 80,
         {"ABC#1\n", "DEF#2\n", "GHI#3\n", "JKL#4\n"}, ""},
        {"blank and one-character lines are skipped", "\r\nA\r\n\nab\nx\nAB#1\r\n", 80,
         {"ab\n", "AB#1\n"}, ""},
        {"a last line without line end is never returned", "A#1\r\nB#2", 80, {"A#1\n"}, "B#2"},
        {"a line ending in CR alone at the end", "A#1\r", 80, {"A#1\n"}, ""},
        {"a lone CR never joins two records", "A#1\rB#1\n", 80, {"A#1\n", "B#1\n"}, ""},
        {"zero bytes are left out", std::string("A\0BC#1\n", 7), 80, {"ABC#1\n"}, ""},
        {"a long line comes in pieces of 79", long100 + "\r\n", 80,
         {std::string(79, 'x'), std::string(21, 'x') + "\n"}, ""},
        {"a piece of two characters or fewer is skipped", long79 + "z\r\nA#1\r\n", 80,
         {long79, "A#1\n"}, ""},
        {"a full piece at the end of the file is a last line", long79, 80, {}, long79},
        {"detail lines come 255 at a time", std::string(300, 'd') + "\n", 256,
         {std::string(255, 'd'), std::string(45, 'd') + "\n"}, ""},
        {"an empty file has no line", "", 80, {}, ""},
    };
    for (const ReadCase& c : cases) {
        Lines lines = readAll(c.bytes, c.size);
        EXPECT_EQ(lines.records, c.records) << c.what;
        EXPECT_EQ(lines.tail, c.tail) << c.what;

        // Read as lines that a rewrite copies, the bytes come back whole, and the lines
        // hold the same records: each line's records depend on that line alone.
        FILE* file = fmemopen(const_cast<char*>(c.bytes.data()), c.bytes.size(), "rb");
        // Starts zeroed and is reused for every line of the case, so it is freed once, after the
        // last use of its bytes.
        DbRawLine raw{};
        std::string bytes;
        size_t records = 0;
        std::vector<char> first(static_cast<size_t>(c.size));
        while (file && readRawDbLine(file, &raw)) {
            bytes.append(raw.bytes, raw.length);
            // One raw line can hold several records or none, and only the first is compared by
            // text. The 100 x's give n = 2: the piece of 79 is compared, then the count moves on
            // by two.
            int n = recordsOfRawLine(raw, first.data(), c.size);
            // The bound keeps surplus records from indexing past the expected list; the count
            // compared after the loop reports them instead.
            if (n > 0 && records < c.records.size()) {
                EXPECT_EQ(first.data(), c.records[records]) << c.what;
            }
            records += static_cast<size_t>(n);
        }
        // An unfinished last line ends the loop but its bytes are still in raw. Without this
        // append "B#2" would be missing from the copy and the comparison of whole bytes would
        // fail.
        if (raw.length > 0) bytes.append(raw.bytes, raw.length);
        EXPECT_EQ(bytes, c.bytes) << c.what;
        EXPECT_EQ(records, c.records.size()) << c.what;
        freeRawDbLine(&raw);
        if (file) fclose(file);
    }
}

TEST(titlesFieldsOf, SplitsDetailLines) {
    struct Case {
        const char* line;
        const char* key;
        const char* track;
        const char* artist;
        int seconds;
    };
    // Seconds are read from leading digits only: "12x3" gives 12, while a space or a minus sign in
    // front gives 0. Too large a number stops at 32767, the most an int16_t holds. Without a
    // separator the whole line is the key, its line break included.
    const Case cases[] = {
        {"EVENING SONGS#Slow River #First Band#185\n", "EVENING SONGS", "Slow River ", "First Band", 185},
        {"T##Band#67\n", "T", "", "Band", 67},
        {"T#a\n", "T", "a", "", 0},
        {"T#a#b\n", "T", "a", "b", 0},
        {"T#a#b#\n", "T", "a", "b", 0},
        {"T#a#b#12x3\n", "T", "a", "b", 12},
        {"T#a#b# 12\n", "T", "a", "b", 0},
        {"T#a#b#-5\n", "T", "a", "b", 0},
        {"T#a#b#99999999999\n", "T", "a", "b", 32767},
        {"NO HASH\n", "NO HASH\n", "", "", 0},
        {"#x#y#1#junk#\n", "", "x", "y", 1},
    };
    for (const Case& c : cases) {
        char key[detailLineSize];
        keyField(c.line, key, sizeof key);
        EXPECT_STREQ(key, c.key) << c.line;
        // keyIs has to agree with the key that keyField cuts out, since the lookup stores keys
        // with one and tests lines with the other.
        EXPECT_TRUE(keyIs(c.line, c.key)) << c.line;
        DetailFields fields;
        fieldsOf(c.line, &fields);
        EXPECT_STREQ(fields.track, c.track) << c.line;
        EXPECT_STREQ(fields.artist, c.artist) << c.line;
        EXPECT_EQ(fields.seconds, c.seconds) << c.line;
    }
}

// A prefix, an added space and a line without a separator must all fail to match. The last fails
// because its key still ends in the line break.
TEST(titlesKeyField, ComparesWholeKeysOnly) {
    EXPECT_FALSE(keyIs("LOW TIDE#2\n", "LOW TID"));
    EXPECT_FALSE(keyIs("LOW TIDE#2\n", "LOW TIDE "));
    EXPECT_FALSE(keyIs("LOW TIDE\n", "LOW TIDE"));
    // Five bytes leave room for four characters and the ending zero, so the key is cut to "LONG".
    char key[5];
    keyField("LONG TITLE#1\n", key, sizeof key);
    EXPECT_STREQ(key, "LONG");
}

// Runs a writer on a memory stream and returns the bytes it wrote. Only lambdas without captures
// convert to this function pointer.
std::string written(bool (*write)(FILE*)) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    EXPECT_TRUE(write(file));
    // The buffer and size are dependable only after a flush or close, so the stream is closed
    // before they are read. The buffer then belongs to the caller, hence the free.
    fclose(file);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

TEST(titlesWriters, EndLinesWithCrLfAndKeepFieldsInFormat) {
    EXPECT_EQ(written([](FILE* f) { return writeTitleLine(f, "LOW TIDE", 2); }), "LOW TIDE#2\r\n");
    EXPECT_EQ(written([](FILE* f) { return writeDetailLine(f, "LOW TIDE", "", "Third Band", 67); }),
              "LOW TIDE##Third Band#67\r\n");
    // Separators and line breaks inside a field would make new fields or lines.
    EXPECT_EQ(written([](FILE* f) { return writeDetailLine(f, "A#B\tC", "x\r\ny", "1#2", 5); }),
              "ABC#xy#12#5\r\n");
    // Each field is cut to its limit.
    EXPECT_EQ(written([](FILE* f) {
                  // Sixty characters in each field exceed every limit, so the cuts to 46, 43 and
                  // 42 all show. With separators, seconds and CR LF the line is 140 bytes, which
                  // fits in one 255-character piece when read back.
                  return writeDetailLine(f, std::string(60, 'T').c_str(), std::string(60, 'k').c_str(),
                                         std::string(60, 'a').c_str(), 4800);
              }),
              std::string(46, 'T') + "#" + std::string(43, 'k') + "#" + std::string(42, 'a') +
                  "#4800\r\n");
}

// TEST_F names its suite after the fixture class, so this empty subclass gives the tests their own
// suite with DbFixture's helpers.
class titlesReplaceDbFile : public DbFixture {};

TEST_F(titlesReplaceDbFile, RenamesTheWorkFileOverTheDatabaseFile) {
    writeFile("KORVA.TIT", "old\r\n");
    writeFile("korva.tmp", "new\r\n");
    chmod(path("KORVA.TIT").c_str(), 0600);
    EXPECT_EQ(replaceDbFile(path("KORVA.TIT").c_str(), path("korva.tmp").c_str()).code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), "new\r\n");
    EXPECT_FALSE(exists("korva.tmp"));
}

// A rename cannot cross file systems, so the replacement has to get the contents over another way
// and still remove the work file.
TEST_F(titlesReplaceDbFile, CopiesAWorkFileFromAnotherFileSystem) {
    struct stat here, shm;
    // Differing device numbers prove that the two directories are on separate file systems;
    // otherwise a plain rename would do and the test would prove nothing.
    if (stat(dir.c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    // The process id keeps test processes running at the same time from sharing one work file in
    // this common directory.
    std::string work = "/dev/shm/korva-titles-work-" + std::to_string(getpid());
    FILE* file = fopen(work.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("new\r\n", file);
    fclose(file);
    writeFile("KORVA.DET", "old\r\n");
    EXPECT_EQ(replaceDbFile(path("KORVA.DET").c_str(), work.c_str()).code, dbOk);
    EXPECT_EQ(readFile("KORVA.DET"), "new\r\n");
    EXPECT_NE(access(work.c_str(), F_OK), 0);
    EXPECT_TRUE(strayFiles().empty());
}

// The work file is never created here, so the replacement has nothing to put in place and must
// fail with the old contents intact.
TEST_F(titlesReplaceDbFile, FailsWithoutTouchingTheDatabaseFile) {
    writeFile("KORVA.TIT", "old\r\n");
    EXPECT_EQ(replaceDbFile(path("KORVA.TIT").c_str(), path("korva.tmp").c_str()).code, dbCantReplace);
    EXPECT_EQ(readFile("KORVA.TIT"), "old\r\n");
}

}  // namespace
