// The script parser on good and bad scripts, and the checks of image files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tools/rc/images.h"
#include "tools/rc/parser.h"

namespace {

using namespace korva::rc;

// Tests parseScript() on whole scripts and checkImage() on image files. One good script covers
// most statement kinds, and a table of bad ones pins the line and part of the message of each
// error. The image tests load small sound files, then alter copies of them so that each fails in
// one named way. The helper here joins the terms of an expression with '|', so that a test can
// compare it as one string.
std::string terms(const Expr& e) {
    std::string out;
    for (const std::string& t : e.terms) out += (out.empty() ? "" : "|") + t;
    return out;
}

// The script mixes lower and upper case, both comment styles, a style continued on a second line,
// and quoted, plain and numeric names, so that one pass exercises them together.
TEST(RcParser, ReadsEveryKindOfStatement) {
    ParseResult r = parseScript(
        "// about box\n"
        "dialog AboutBox, 96, 56, 188, 136   # trailing comment\n"
        "  style WS_POPUP |\n"
        "        DS_SETFONT\n"
        "  font 8, \"MS Sans Serif\"\n"
        "  control \"Private\", \"KORVA\\x41\", IDOK, -4, 28, 160, 8, 0x80000000L | SS_CENTER\n"
        "end\n"
        "Menu 12\n"
        "  item \"&About\", 256\n"
        "  separator\n"
        "end\n"
        "accelerators keys\n"
        "  65, 1, virtkey, alt\n"
        "end\n"
        "icon \"Icon Play\" \"play.ico\"\n");
    ASSERT_FALSE(r.error) << r.error->line << ": " << r.error->message;
    ASSERT_EQ(r.script.dialogs.size(), 1u);
    const Dialog& d = r.script.dialogs[0];
    EXPECT_EQ(d.name, "AboutBox");
    EXPECT_EQ(d.line, 2);
    // The '|' at the end of the line joins DS_SETFONT to the style, and the FONT statement that
    // follows requires it.
    EXPECT_EQ(terms(*d.style), "WS_POPUP|DS_SETFONT");
    EXPECT_EQ(d.pointSize, 8);
    ASSERT_EQ(d.controls.size(), 1u);
    const Control& c = d.controls[0];
    EXPECT_EQ(c.className, "Private");
    // \x41 is 65, the letter 'A', added to "KORVA".
    EXPECT_EQ(c.text, "KORVAA");
    EXPECT_EQ(terms(c.id), "IDOK");
    EXPECT_EQ(c.x, -4);
    // The number loses its L suffix and gets a u, while the name stays as written.
    EXPECT_EQ(terms(c.style), "0x80000000u|SS_CENTER");
    EXPECT_EQ(c.line, 6);
    ASSERT_EQ(r.script.menus.size(), 1u);
    // A numeric name is stored with a leading '#'.
    EXPECT_EQ(r.script.menus[0].name, "#12");
    EXPECT_EQ(r.script.menus[0].entries.size(), 2u);
    ASSERT_EQ(r.script.accelerators.size(), 1u);
    EXPECT_TRUE(r.script.accelerators[0].entries[0].virtKey);
    ASSERT_EQ(r.script.images.size(), 1u);
    EXPECT_EQ(r.script.images[0].name, "Icon Play");
    EXPECT_EQ(r.script.images[0].kind, Image::Kind::Icon);
}

struct BadCase {
    const char* script;
    int line;
    const char* message;  // part of the message
};

const BadCase badCases[] = {
    {"WINDOW x\n", 1, "unknown statement 'WINDOW'"},
    {"\n\nDIALOG d 0, 0, 10, 10\n  STYLE WS_POPUP\n", 3, "DIALOG d has no END"},
    {"DIALOG d 0, 0, 10\n", 1, "expected ','"},
    {"DIALOG d 0, 0, -10, 10\nSTYLE WS_POPUP\nEND\n", 1, "width -10 out of range"},
    {"DIALOG d 0, 0, 10, 40000\nSTYLE WS_POPUP\nEND\n", 1, "height 40000 out of range"},
    {"DIALOG d 0, 0, 10, 10\nEND\n", 1, "has no STYLE"},
    {"DIALOG d 0, 0, 10, 10\nSTYLE WS_POPUP\nSTYLE WS_CHILD\nEND\n", 3, "STYLE given twice"},
    {"DIALOG d 0, 0, 10, 10\nSTYLE WS_POPUP\nFONT 8, \"MS Sans Serif\"\nEND\n", 1, "lacks DS_SETFONT"},
    {"DIALOG d 0, 0, 10, 10\nSTYLE WS_POPUP | DS_SETFONT\nEND\n", 1, "no FONT"},
    {"DIALOG d 0, 0, 10, 10\nSTYLE WS_POPUP | NOT WS_VISIBLE\nEND\n", 2, "NOT is not supported"},
    {"DIALOG d 0, 0, 10, 10\nSTYLE WS_POPUP\nCONTROL BUTON, \"x\", 1, 0, 0, 1, 1, WS_CHILD\nEND\n", 3,
     "unknown control class 'BUTON'"},
    {"DIALOG d 0, 0, 10, 10\nSTYLE WS_POPUP\nCONTROL BUTTON, \"x\", 70000, 0, 0, 1, 1, WS_CHILD\nEND\n", 3,
     "id 70000 out of range"},
    {"DIALOG d 0, 0, 10, 10\nSTYLE WS_POPUP\nCONTROL BUTTON, \"x\", 1, 0, 0, 1, 1\nEND\n", 3, "expected ','"},
    {"DIALOG d 0, 0, 10, 10\nSTYLE WS_POPUP\nCONTROL BUTTON, \"x\", 1, 0, 0, 1, 1, WS_CHILD WS_VISIBLE\nEND\n", 3,
     "unexpected 'WS_VISIBLE' at end of statement"},
    {"DIALOG d 0, 0, 10, 10\nSTYLE WS_POPUP\nCAPTION \"open\nEND\n", 3, "string not closed"},
    {"DIALOG d 0, 0, 10, 10\nSTYLE WS_POPUP\nCAPTION \"a\\qb\"\nEND\n", 3, "unknown escape \\q"},
    {"DIALOG d 0, 0, 10, 10\nSTYLE WS_POPUP\nCAPTION \"a\\x00\"\nEND\n", 3, "zero byte"},
    {"DIALOG d 0, 0, 10, 10\nSTYLE 0x1FFFFFFFF\nEND\n", 2, "number too large"},
    {"DIALOG d 0, 0, 10, 10\nSTYLE 12abc\nEND\n", 2, "bad number"},
    {"DIALOG d 0, 0, 10, 10 @\n", 1, "unexpected character '@'"},
    {"DIALOG d 0,0,1,1\nSTYLE WS_POPUP\nEND\nDIALOG D 0,0,1,1\nSTYLE WS_POPUP\nEND\n", 4,
     "DIALOG D is already defined at line 1"},
    {"MENU m\n  POPUP \"&pop\"\n    ITEM \"a\", 1\nEND\n", 1, "MENU m has no END"},
    {"MENU m\n  ITEM \"a\"\nEND\n", 2, "expected ','"},
    {"MENU m\n  ITEM \"a\", 1, BOLD\nEND\n", 2, "unknown menu flag 'BOLD'"},
    {"MENU m\n  ENTRY \"a\", 1\nEND\n", 2, "unknown menu statement 'ENTRY'"},
    {"ACCELERATORS a\n  \"mm\", 1, ALT\nEND\n", 2, "one character"},
    {"ACCELERATORS a\n  VK_F1, 1\nEND\n", 2, "needs the VIRTKEY flag"},
    {"ACCELERATORS a\n  \"m\", 1, CONTROL\nEND\n", 2, "SHIFT and CONTROL apply only to VIRTKEY"},
    {"ACCELERATORS a\n  \"^c\", 1, VIRTKEY\nEND\n", 2, "cannot be a VIRTKEY"},
    {"ACCELERATORS a\n  \"m\", 1, META\nEND\n", 2, "unknown accelerator flag 'META'"},
    {"ACCELERATORS a\n  \"m\", 1\n", 1, "ACCELERATORS a has no END"},
    {"BITMAP b\n", 1, "the image's file name"},
    {"BITMAP b \"\"\n", 1, "file name is empty"},
    {"BITMAP \"\" \"x.bmp\"\n", 1, "name is empty"},
    {"ICON i \"a.ico\"\nICON I \"b.ico\"\n", 2, "ICON I is already defined at line 1"},
};

// The trace adds the script to a failure message, as the loop would not show which case failed.
// The assertion on r.error must come first, because the next lines dereference it.
TEST(RcParser, BadScriptsFailAtTheirLine) {
    for (const BadCase& c : badCases) {
        SCOPED_TRACE(c.script);
        ParseResult r = parseScript(c.script);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->line, c.line);
        EXPECT_NE(r.error->message.find(c.message), std::string::npos) << r.error->message;
    }
}

// The same name three times passes because duplicates are looked for within each kind, and bitmaps
// and icons count as different kinds.
TEST(RcParser, SameNameInDifferentKindsIsFine) {
    ParseResult r = parseScript("BITMAP Lumitone \"a.bmp\"\nICON Lumitone \"a.ico\"\n"
                                "DIALOG Lumitone 0,0,1,1\nSTYLE WS_POPUP\nEND\n");
    EXPECT_FALSE(r.error);
}

// Looks below KORVA_SOURCE_DIR, or below the current directory when that is not set. A file that
// cannot be opened gives an empty vector, not an error, so the caller must check for that.
std::vector<uint8_t> dataFile(const std::string& name) {
    std::string dir = std::getenv("KORVA_SOURCE_DIR") ? std::getenv("KORVA_SOURCE_DIR") : ".";
    std::ifstream in(dir + "/tools/rc/tests/data/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RcImages, SoundFilesPassAndDamagedOnesAreNamed) {
    std::vector<uint8_t> bmp = dataFile("tiny.bmp"), ico = dataFile("tiny.ico"), cur = dataFile("tiny.cur");
    // Stops here if a data file was not found; the edits below index into these vectors and need
    // their bytes.
    ASSERT_FALSE(bmp.empty() || ico.empty() || cur.empty());
    EXPECT_FALSE(checkImage(Image::Kind::Bitmap, bmp));
    EXPECT_FALSE(checkImage(Image::Kind::Icon, ico));
    EXPECT_FALSE(checkImage(Image::Kind::Cursor, cur));

    struct Damage {
        Image::Kind kind;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Keeps the first n bytes; n must not exceed the size.
    auto cut = [](std::vector<uint8_t> b, size_t n) { return std::vector<uint8_t>(b.begin(), b.begin() + n); };
    // Takes the vector by value, so each edit starts from the sound file and the damages do not
    // add up. at must lie inside the file.
    auto poke = [](std::vector<uint8_t> b, size_t at, uint8_t v) { b[at] = v; return b; };
    // Each row breaks one thing, and the message must name it. Whole files passed as the wrong
    // kind come first for each format, including an icon given as a cursor and the reverse.
    // Cutting a single byte off the end must already be noticed.
    const Damage damages[] = {
        {Image::Kind::Bitmap, ico, "not a BMP"},
        {Image::Kind::Bitmap, cut(bmp, bmp.size() - 1), "cut short in its pixel data"},
        {Image::Kind::Bitmap, cut(bmp, 30), "cut short in its header"},
        {Image::Kind::Bitmap, poke(bmp, 28, 3), "3 bits a pixel"},
        {Image::Kind::Bitmap, poke(bmp, 10, 0xFF), "beyond the end"},
        {Image::Kind::Icon, bmp, "not an ICO"},
        {Image::Kind::Icon, cur, "not an ICO"},
        {Image::Kind::Cursor, ico, "not an CUR"},
        {Image::Kind::Icon, poke(ico, 4, 0), "holds no image"},
        {Image::Kind::Icon, poke(ico, 4, 30), "cut short in its directory"},
        {Image::Kind::Icon, cut(ico, ico.size() - 1), "lies outside the file"},
        {Image::Kind::Icon, poke(ico, 22, 0x89), "not a classic DIB"},
    };
    for (const Damage& d : damages) {
        auto problem = checkImage(d.kind, d.bytes);
        // Ends the test if the damage went unnoticed, since the next line dereferences the result.
        ASSERT_TRUE(problem) << d.message;
        EXPECT_NE(problem->find(d.message), std::string::npos) << *problem;
    }
}

}  // namespace
