// The profile-file rules through GetPrivateProfileInt/String and WritePrivateProfileString.
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/win16/kernel.h"

namespace {

using korva::testing::TempDir;

// One lookup in one file, read both as a number and as text. The defaults 5 and "dflt" differ from
// what a found but unusable value gives, so a row shows whether the key was found.
struct ReadCase {
    const char* what;
    std::optional<std::string> file;  // nothing: no file at all
    const char* section;
    const char* key;
    UINT number;       // GetPrivateProfileInt with default 5
    const char* text;  // GetPrivateProfileString with default "dflt"
};

// Only a missing file, section or key gives the default. A key that is found yields its leading
// digits: "65526,20" gives 65526, while "abc", "-5" and an empty value have none and give 0.
// Numbers stop at 65535, so 9999999 reads as that.
const ReadCase readCases[] = {
    {"section and key match without regard to case", "[Settings]\r\nAutoplay=1\r\n", "SETTINGS", "autoPLAY", 1, "1"},
    {"LF line ends", "[Settings]\nAutoplay=1\nRandem=0\n", "Settings", "Randem", 0, "0"},
    {"value, key and header trimmed", "  [ Settings ]  \r\n  Autoplay  =  7  \r\n", "Settings", "Autoplay", 7, "7"},
    {"letters give 0, not the default", "[Settings]\r\nAutoplay=abc\r\n", "Settings", "Autoplay", 0, "abc"},
    {"an empty value gives 0", "[Settings]\r\nAutoplay=\r\n", "Settings", "Autoplay", 0, ""},
    {"leading digits only", "[Settings]\r\nWindowPos=65526,20\r\n", "Settings", "WindowPos", 65526, "65526,20"},
    {"a sign is not a digit", "[Settings]\r\nAutoplay=-5\r\n", "Settings", "Autoplay", 0, "-5"},
    {"too large saturates", "[Settings]\r\nAutoplay=9999999\r\n", "Settings", "Autoplay", 65535, "9999999"},
    {"missing key gives the default", "[Settings]\r\nAutoplay=1\r\n", "Settings", "Randem", 5, "dflt"},
    {"key of another section", "[Other]\r\nAutoplay=1\r\n[Settings]\r\n", "Settings", "Autoplay", 5, "dflt"},
    {"key before any section", "Autoplay=1\r\n[Settings]\r\n", "Settings", "Autoplay", 5, "dflt"},
    {"a comment is no key", "[Settings]\r\n;Autoplay=1\r\n", "Settings", "Autoplay", 5, "dflt"},
    {"the first of two keys counts", "[Settings]\r\nAutoplay=3\r\nautoplay=4\r\n", "Settings", "Autoplay", 3, "3"},
    {"no line end at the end", "[Settings]\r\nAutoplay=2", "Settings", "Autoplay", 2, "2"},
    {"missing file gives the default", std::nullopt, "Settings", "Autoplay", 5, "dflt"},
};

TEST(Profile, ReadsByTheWindowsRules) {
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.what);
        // A new directory for each row, so no file carries over and a row without a file really
        // has none.
        TempDir dir;
        if (c.file) dir.write("KORVA.INI", *c.file);
        std::string path = dir.file("KORVA.INI");
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, 5, path.c_str()), c.number);
        // Old content in the buffer shows that even an empty value is written out as a closing
        // zero.
        char buffer[32] = "garbage";
        int n = GetPrivateProfileString(c.section, c.key, "dflt", buffer, sizeof buffer, path.c_str());
        EXPECT_STREQ(buffer, c.text);
        // The returned length leaves out the closing zero.
        EXPECT_EQ(n, static_cast<int>(strlen(c.text)));
    }
}

TEST(Profile, StringIsCutToTheBuffer) {
    TempDir dir;
    dir.write("a.ini", "[s]\r\nk=abcdef\r\n");
    // Room for three characters and the zero, so "abcdef" comes back as "abc" with a length of 3.
    char buffer[4];
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", buffer, sizeof buffer, dir.file("a.ini").c_str()), 3);
    EXPECT_STREQ(buffer, "abc");
    // A null default acts as an empty string.
    EXPECT_EQ(GetPrivateProfileString("s", "none", NULL, buffer, sizeof buffer, dir.file("a.ini").c_str()), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(Profile, NullKeyListsTheKeysAndNullSectionTheSections) {
    TempDir dir;
    // The commented c is no key, and the second spelling A repeats a, so the list of keys is just
    // a and b. Section Two has no keys but is still listed.
    dir.write("a.ini", "[One]\r\na=1\r\n;c=3\r\nb=2\r\nA=9\r\n[Two]\r\n");
    std::string path = dir.file("a.ini");
    char buffer[16];
    // Each name ends with a zero and one more zero ends the list. The result counts the former but
    // not the latter: "a\0b\0" is 4.
    EXPECT_EQ(GetPrivateProfileString("one", NULL, "", buffer, sizeof buffer, path.c_str()), 4);
    // Built with an explicit length, since a plain C string comparison would stop at the first
    // zero.
    EXPECT_EQ(std::string(buffer, 5), std::string("a\0b\0\0", 5));
    EXPECT_EQ(GetPrivateProfileString(NULL, NULL, "", buffer, sizeof buffer, path.c_str()), 8);
    EXPECT_EQ(std::string(buffer, 9), std::string("One\0Two\0\0", 9));
    // Too small: cut, still ended by two zeros.
    EXPECT_EQ(GetPrivateProfileString(NULL, NULL, "", buffer, 5, path.c_str()), 3);
    // A list that is cut returns the buffer size less 2: with 5 bytes, the three letters of One
    // and then the two zeros.
    EXPECT_EQ(std::string(buffer, 5), std::string("One\0\0", 5));
}

// One write and the exact bytes expected afterwards. A null value deletes the key, and a null key
// deletes the whole section.
struct WriteCase {
    const char* what;
    std::optional<std::string> before;  // nothing: no file
    const char* section;
    const char* key;
    const char* value;
    std::optional<std::string> after;  // nothing: no file
};

// A write touches one entry, but the whole file comes out with CR LF ends. The changed line is
// rebuilt without its blanks, "  autoplay = 0  " becoming "autoplay=1", while "x = 1 ; odd"
// elsewhere stays as it was. A new section is set off by a blank line, after a last line without
// an end has been given one. Deleting a section takes the comments inside it along.
const WriteCase writeCases[] = {
    {"missing file is created with its section", std::nullopt, "Settings", "Autoplay", "1",
     "[Settings]\r\nAutoplay=1\r\n"},
    {"every other line and comment kept",
     "; KORVA settings\r\n[Other]\r\nx = 1 ; odd\r\n\r\n[Settings]\r\nAutoplay=0\r\n; keep me\r\nRandem=1\r\n",
     "settings", "AUTOPLAY", "1",
     "; KORVA settings\r\n[Other]\r\nx = 1 ; odd\r\n\r\n[Settings]\r\nAutoplay=1\r\n; keep me\r\nRandem=1\r\n"},
    {"LF file written back with CR LF", "[Settings]\nAutoplay=0\n[Other]\ny=2\n", "Settings", "Autoplay", "1",
     "[Settings]\r\nAutoplay=1\r\n[Other]\r\ny=2\r\n"},
    {"the key keeps its spelling", "[SETTINGS]\r\n  autoplay = 0  \r\n", "Settings", "AutoPlay", "1",
     "[SETTINGS]\r\nautoplay=1\r\n"},
    {"new key at the end of its section, before the blank line", "[Settings]\r\na=1\r\n\r\n[Next]\r\nb=2\r\n",
     "Settings", "c", "3", "[Settings]\r\na=1\r\nc=3\r\n\r\n[Next]\r\nb=2\r\n"},
    {"new section at the end of the file", "[Other]\r\nx=1", "Settings", "Autoplay", "1",
     "[Other]\r\nx=1\r\n\r\n[Settings]\r\nAutoplay=1\r\n"},
    {"null value deletes the key", "[Settings]\r\nAutoplay=1\r\nRandem=1\r\n", "Settings", "autoplay", nullptr,
     "[Settings]\r\nRandem=1\r\n"},
    {"null key deletes the section", "[A]\r\na=1\r\n[Settings]\r\nAutoplay=1\r\n; note\r\n[B]\r\nb=2\r\n",
     "settings", nullptr, nullptr, "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
    {"deleting from a missing file creates none", std::nullopt, "Settings", "Autoplay", nullptr, std::nullopt},
};

TEST(Profile, WritesKeepingEveryOtherLine) {
    for (const WriteCase& c : writeCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.before) dir.write("KORVA.INI", *c.before);
        // True is expected for each row, including the deletion from a missing file, where there
        // is nothing to do.
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, dir.file("KORVA.INI").c_str()));
        bool exists = std::filesystem::exists(dir.file("KORVA.INI"));
        // ASSERT, because the content can be compared only if the file is there when expected.
        ASSERT_EQ(exists, c.after.has_value());
        if (c.after) {
            EXPECT_EQ(dir.read("KORVA.INI"), *c.after);
        }
        // Only the file itself is left: the temporary file was renamed onto it.
        auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
        // A work file left behind would make the count one too high.
        EXPECT_EQ(entries, exists ? 1 : 0);
    }
}

TEST(Profile, WrittenValueReadsBack) {
    TempDir dir;
    std::string path = dir.file("KORVA.INI");
    // The first write creates the file and its section; the later ones add their keys at the end,
    // so the file keeps the order of the calls.
    for (const char* key : {"Autoplay", "AlwaysOnTop", "ContinuousPlay", "Randem"}) {
        ASSERT_TRUE(WritePrivateProfileString("Settings", key, "1", path.c_str()));
    }
    // The comma is plain text to the profile calls, so both numbers are stored and read back as
    // one value.
    ASSERT_TRUE(WritePrivateProfileString("Settings", "WindowPos", "65526,20", path.c_str()));
    EXPECT_EQ(dir.read("KORVA.INI"),
              "[Settings]\r\nAutoplay=1\r\nAlwaysOnTop=1\r\nContinuousPlay=1\r\nRandem=1\r\nWindowPos=65526,20\r\n");
    char buffer[32];
    GetPrivateProfileString("Settings", "WindowPos", "", buffer, 32, path.c_str());
    EXPECT_STREQ(buffer, "65526,20");
}

TEST(Profile, RefusesWhatTheFileCannotHold) {
    TempDir dir;
    std::string before = "[Settings]\r\nAutoplay=0\r\n";
    dir.write("KORVA.INI", before);
    std::string path = dir.file("KORVA.INI");
    // A line break in a value would smuggle in a line of its own.
    EXPECT_FALSE(WritePrivateProfileString("Settings", "Autoplay", "1\r\n[Evil]\r\nx=1", path.c_str()));
    // A line break inside the key would split the entry over two lines.
    EXPECT_FALSE(WritePrivateProfileString("Settings", "Auto\nplay", "1", path.c_str()));
    // The line would read "a=b=1", which no longer tells where the key ends.
    EXPECT_FALSE(WritePrivateProfileString("Settings", "a=b", "1", path.c_str()));
    // The bracket would close the header early, as in "[Set]tings]".
    EXPECT_FALSE(WritePrivateProfileString("Set]tings", "Autoplay", "1", path.c_str()));
    // Keys are trimmed when read, so one made of blanks would have no name left.
    EXPECT_FALSE(WritePrivateProfileString("Settings", "  ", "1", path.c_str()));
    // Each refusal must come before anything is written, so the file still has its first content,
    // byte for byte.
    EXPECT_EQ(dir.read("KORVA.INI"), before);
}

TEST(Profile, UnreadableFileIsNeverReplaced) {
    TempDir dir;
    // A directory under the file's name exists but cannot be read as a file. Were that taken for a
    // missing file, the write would go on to create a new one in its place.
    std::filesystem::create_directory(dir.file("KORVA.INI"));
    dir.write("KORVA.INI/inside", "x");
    EXPECT_FALSE(WritePrivateProfileString("Settings", "Autoplay", "1", dir.file("KORVA.INI").c_str()));
    EXPECT_EQ(dir.read("KORVA.INI/inside"), "x");
    // Reading treats it like a missing file and gives the default.
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Autoplay", 4, dir.file("KORVA.INI").c_str()), 4u);
}

TEST(Profile, RewriteKeepsPermissionsAndLinks) {
    TempDir dir;
    dir.write("real.ini", "[Settings]\r\nAutoplay=0\r\n");
    // The rewrite goes through a new file, which would not have this mode by itself, so the old
    // mode has to be carried over.
    chmod(dir.file("real.ini").c_str(), 0640);
    // The target is relative, so it must be resolved from the link's directory and not from the
    // current one.
    std::filesystem::create_symlink("real.ini", dir.file("KORVA.INI"));
    ASSERT_TRUE(WritePrivateProfileString("Settings", "Autoplay", "1", dir.file("KORVA.INI").c_str()));
    // Renaming the new file onto the link's own path would replace the link and leave real.ini
    // with the old value.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("KORVA.INI")));
    EXPECT_EQ(dir.read("real.ini"), "[Settings]\r\nAutoplay=1\r\n");
    struct stat st;
    ASSERT_EQ(stat(dir.file("real.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(Profile, BareFileNameLiesBesideTheProgram) {
    TempDir dir;
    // Only the directory part matters here; the program file itself is never created.
    korva::kernel::testing::setModulePath(dir.file("korva"));
    // EXPECT rather than ASSERT, so that a failure still reaches the reset of the module path
    // below.
    EXPECT_TRUE(WritePrivateProfileString("cdaudio", "drive", "demo", "SYSTEM.INI"));
    korva::kernel::testing::setModulePath("");
    EXPECT_EQ(dir.read("SYSTEM.INI"), "[cdaudio]\r\ndrive=demo\r\n");
}

}  // namespace
