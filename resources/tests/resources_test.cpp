// The player's resource script and pictures as the player finds them: the main window
// template, the popup menu, the accelerators, and every bitmap and icon with the sizes and
// cell contents the drawing code cuts them by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/kernel/resources.h"
#include "platform/win16.h"

namespace {

using namespace korva::res;

const HINSTANCE inst(1);

enum Kind { Button, DisabledButton, Static, CentredStatic, ScrollBar };

struct Control {
    uint16_t id;
    Kind kind;
    const char* text;
    int16_t x, y, cx, cy;
};

// The template in order; track buttons are checked separately by their grid.
const Control afterTracks[] = {
    {134, Button, "Repeat", 130, 16, 22, 10},
    {135, Button, "Randem", 130, 26, 22, 10},
    {136, Button, "Scan", 130, 36, 22, 10},
    {162, Button, "A", 152, 26, 6, 10},
    {163, Button, "AB", 158, 26, 10, 10},
    {164, Button, "B", 168, 26, 6, 10},
    {165, Button, "Program", 152, 16, 24, 10},
    {122, Button, "Play", 188, 12, 28, 9},
    {123, Button, "Stop", 216, 12, 28, 9},
    {124, Button, "Pause", 244, 12, 28, 9},
    {125, Button, "Eject", 272, 12, 28, 9},
    {126, Button, "|<<", 188, 26, 28, 9},
    {127, Button, ">>|", 272, 26, 28, 9},
    {128, Button, "<<", 216, 26, 28, 9},
    {129, Button, ">>", 244, 26, 28, 9},
    {138, Button, "Reset", 11, 12, 28, 9},
    {139, Button, "Menu", 11, 23, 28, 9},
    {140, Button, "Minimize", 11, 34, 28, 9},
    {141, Button, "Close", 11, 45, 28, 9},
    {130, ScrollBar, "", 230, 56, 70, 6},
    {150, ScrollBar, "", 230, 64, 70, 6},
    {151, ScrollBar, "", 230, 72, 70, 6},
    {131, Static, "", 135, 50, 10, 8},
    {132, Static, "", 150, 50, 20, 8},
    {133, Static, "", 130, 60, 40, 15},
    {161, Static, "", 188, 55, 36, 8},
    {160, Static, "", 188, 63, 36, 8},
    {152, Button, "L-R Lock", 188, 70, 40, 10},
    {159, CentredStatic, "", 187, 41, 114, 8},
    {143, Static, "", 52, 10, 128, 73},
    {144, Static, "", 185, 10, 118, 13},
    {145, Static, "", 7, 10, 36, 48},
    {146, Static, "", 185, 40, 118, 11},
    {147, Static, "", 185, 24, 118, 13},
    {142, Static, "", 0, 0, 311, 92},
    {148, Static, "", 7, 59, 36, 24},
    {149, Static, "", 185, 52, 118, 30},
    {155, DisabledButton, "", 8, 60, 33, 20},
};

const char* classOf(Kind k) {
    switch (k) {
        case Static:
        case CentredStatic: return "STATIC";
        case ScrollBar: return "SCROLLBAR";
        default: return "BUTTON";
    }
}

uint32_t styleOf(Kind k) {
    const uint32_t base = WS_CHILD | WS_VISIBLE | WS_GROUP;
    switch (k) {
        case Button: return base | WS_TABSTOP | BS_OWNERDRAW;
        case DisabledButton: return base | WS_TABSTOP | WS_DISABLED | BS_OWNERDRAW;
        case Static: return base | SS_LEFT;
        case CentredStatic: return base | SS_CENTER;
        default: return base | SBS_HORZ;
    }
}

void expectControl(const DialogItem& item, const Control& c) {
    SCOPED_TRACE("control " + std::to_string(c.id));
    EXPECT_EQ(item.id, c.id);
    EXPECT_STREQ(item.className, classOf(c.kind));
    EXPECT_STREQ(item.text, c.text);
    EXPECT_EQ(item.x, c.x);
    EXPECT_EQ(item.y, c.y);
    EXPECT_EQ(item.cx, c.cx);
    EXPECT_EQ(item.cy, c.cy);
    EXPECT_EQ(item.style, styleOf(c.kind));
}

TEST(MainWindowTemplate, HoldsTheFiftyEightControlsInOrder) {
    const DialogTemplate* d = findDialog("LUMITONE");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(findDialog("lumitone"), d);
    EXPECT_EQ(d->style, uint32_t(WS_POPUP | WS_SYSMENU | DS_SETFONT));
    EXPECT_STREQ(d->className, "Lumitone");
    EXPECT_STREQ(d->caption, "");
    EXPECT_EQ(d->x, 0);
    EXPECT_EQ(d->y, 0);
    EXPECT_EQ(d->cx, 311);
    EXPECT_EQ(d->cy, 92);
    ASSERT_NE(d->fontName, nullptr);
    EXPECT_STREQ(d->fontName, "MS Sans Serif");
    EXPECT_EQ(d->pointSize, 8);
    ASSERT_EQ(d->items.size(), 58u);

    // Track n on a 13-unit grid, five to a row, disabled until a disc has the track.
    for (int n = 1; n <= 20; ++n) {
        const std::string text = std::to_string(n);
        Control c{uint16_t(101 + n), DisabledButton, text.c_str(), int16_t(60 + 13 * ((n - 1) % 5)),
                  int16_t(18 + 13 * ((n - 1) / 5)), 11, 11};
        expectControl(d->items[size_t(n - 1)], c);
    }
    for (size_t i = 0; i < std::size(afterTracks); ++i) expectControl(d->items[20 + i], afterTracks[i]);
}

TEST(MainWindowTemplate, ABButtonsSitSideBySideBeforeTheyAreResized) {
    // Start-up resizes them from A's place; A, AB and B must stay in this order and row.
    const DialogTemplate* d = findDialog("Lumitone");
    ASSERT_NE(d, nullptr);
    auto find = [&](uint16_t id) -> const DialogItem* {
        for (const DialogItem& item : d->items)
            if (item.id == id) return &item;
        return nullptr;
    };
    const DialogItem *a = find(162), *ab = find(163), *b = find(164);
    ASSERT_TRUE(a && ab && b);
    EXPECT_EQ(a->x + a->cx, ab->x);
    EXPECT_EQ(ab->x + ab->cx, b->x);
    EXPECT_EQ(a->y, 26);
    EXPECT_EQ(ab->y, 26);
    EXPECT_EQ(b->y, 26);
}

TEST(PopupMenu, HoldsTheItemsOfTheMenuKey) {
    const MenuTemplate* m = findMenu("CDMENU");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(findMenu("cdmenu"), m);
    ASSERT_EQ(m->items.size(), 1u);
    EXPECT_EQ(m->items[0].kind, MenuKind::Popup);
    EXPECT_STREQ(m->items[0].text, "&pop");
    struct Expected {
        uint16_t id;  // 0: separator
        const char* text;
    } expected[] = {
        {251, "&Restore"}, {252, "&Minimize\tAlt+m"}, {0, ""}, {253, "&Close\tAlt+F4"}, {0, ""},
        {254, "Auto&play"}, {255, "Always on &Top"},  {0, ""}, {257, "&Help\tAlt+h"},   {0, ""},
        {256, "&About"},
    };
    auto items = m->items[0].popupItems();
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].kind, expected[i].id ? MenuKind::Item : MenuKind::Separator);
        EXPECT_EQ(items[i].id, expected[i].id);
        EXPECT_STREQ(items[i].text, expected[i].text);
        EXPECT_FALSE(items[i].checked || items[i].grayed || items[i].disabled);
    }
}

TEST(Accelerators, AltMMinimisesAndAltHOpensHelp) {
    const AccelTable* t = findAccelerators("acc_table");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(findAccelerators("ACC_TABLE"), t);
    ASSERT_EQ(t->entries.size(), 2u);
    const AccelEntry& m = t->entries[0];
    const AccelEntry& h = t->entries[1];
    EXPECT_EQ(m.key, 'm');
    EXPECT_EQ(m.id, 252);
    EXPECT_EQ(h.key, 'h');
    EXPECT_EQ(h.id, 257);
    for (const AccelEntry& e : t->entries) {
        EXPECT_TRUE(e.alt);
        EXPECT_FALSE(e.virtKey || e.control || e.shift);
    }
}

// ---------------------------------------------------------------------------------------
// Pictures, read back through the platform as the player loads them.

constexpr uint32_t black = 0x000000, green = 0x00FF00, darkGrey = 0x808080, lightGrey = 0xC0C0C0,
                   red = 0xFF0000;

// A loaded bitmap selected into a memory context, for reading pixels.
class Picture {
public:
    explicit Picture(const char* name) : bitmap_(LoadBitmap(inst, name)) {
        if (!bitmap_) return;
        BITMAP info{};
        GetObject(bitmap_, sizeof info, &info);
        width_ = info.bmWidth;
        height_ = info.bmHeight;
        dc_ = CreateCompatibleDC(HDC());
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Picture() {
        if (dc_) {
            SelectObject(dc_, old_);
            DeleteDC(dc_);
        }
        if (bitmap_) DeleteObject(bitmap_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool loaded() const { return bitmap_ && dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t at(int x, int y) const {
        COLORREF c = GetPixel(dc_, x, y);
        return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    }
    // How many pixels of a rectangle are `colour`, and how many are not.
    int count(int x, int y, int w, int h, uint32_t colour) const {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) n += at(i, j) == colour;
        return n;
    }
    int countOther(int x, int y, int w, int h, std::initializer_list<uint32_t> colours) const {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) n += std::find(colours.begin(), colours.end(), at(i, j)) == colours.end();
        return n;
    }
    // Mean brightness (0-255) of a rectangle.
    double brightness(int x, int y, int w, int h) const {
        double sum = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                uint32_t c = at(i, j);
                sum += ((c >> 16) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3.0;
            }
        return sum / (w * h);
    }

private:
    HBITMAP bitmap_;
    HDC dc_{};
    HBITMAP old_{};
    int width_ = 0, height_ = 0;
};

TEST(Bitmaps, EveryPictureIsThereAtItsSizeWhateverTheCaseOfItsName) {
    const struct {
        const char* name;
        int w, h;
    } pictures[] = {
        {"Lumitone", 8, 8},    {"DIGITS", 192, 24},   {"PLAYBACK", 120, 168}, {"CONTROLS", 120, 84},
        {"TRACKS", 72, 386},   {"RepON", 36, 12},     {"RepOFF", 36, 12},     {"RandON", 36, 12},
        {"RandOFF", 36, 12},   {"ScanON", 36, 12},    {"ScanOFF", 36, 12},    {"ProgON", 36, 12},
        {"ProgOFF", 36, 12},   {"AON", 10, 12},       {"AOFF", 10, 12},       {"ABON", 14, 12},
        {"ABOFF", 14, 12},     {"BON", 10, 12},       {"BOFF", 10, 12},       {"LockON", 60, 14},
        {"LockOFF", 60, 14},   {"Logo0", 80, 50},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        for (const std::string& name : {std::string(p.name), [&] {
                                            std::string lower = p.name;
                                            for (char& ch : lower) ch = char(std::tolower(ch));
                                            return lower;
                                        }()}) {
            HBITMAP bm = LoadBitmap(inst, name.c_str());
            ASSERT_TRUE(bm) << name;
            BITMAP info{};
            ASSERT_NE(GetObject(bm, sizeof info, &info), 0);
            EXPECT_EQ(info.bmWidth, p.w);
            EXPECT_EQ(info.bmHeight, p.h);
            DeleteObject(bm);
        }
        // Stored as a 16-colour file over the standard palette, so any image editor
        // opens it and the colours are those the skin names.
        std::span<const uint8_t> file = findBitmap(p.name);
        ASSERT_GE(file.size(), 54u + 64u);
        EXPECT_EQ(file[28] | file[29] << 8, 4) << "bits a pixel";
        static const uint32_t standard[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                              0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                              0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        for (int i = 0; i < 16; ++i) {
            const uint8_t* q = file.data() + 54 + 4 * i;  // blue, green, red, 0
            EXPECT_EQ(uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0], standard[i]) << "palette entry " << i;
        }
    }
    EXPECT_FALSE(LoadBitmap(inst, "NoSuchPicture"));
}

TEST(Bitmaps, TileIsUniformLightGrey) {
    Picture tile("Lumitone");
    ASSERT_TRUE(tile.loaded());
    EXPECT_EQ(tile.count(0, 0, 8, 8, lightGrey), 64);
}

TEST(Bitmaps, DigitStripLightsItsFiguresGreenAndShowsUnlitOnesDottedGrey) {
    Picture digits("DIGITS");
    ASSERT_TRUE(digits.loaded());
    // Only black, bright green and dark grey anywhere on the strip.
    EXPECT_EQ(digits.countOther(0, 0, 192, 24, {black, green, darkGrey}), 0);
    // 8 lights every segment: no ghost left.
    EXPECT_GT(digits.count(128, 0, 16, 24, green), 60);
    EXPECT_EQ(digits.count(128, 0, 16, 24, darkGrey), 0);
    // 1 lights two segments; the five others show as a ghost.
    EXPECT_GT(digits.count(16, 0, 16, 24, green), 10);
    EXPECT_GT(digits.count(16, 0, 16, 24, darkGrey), 20);
    // Each lit figure differs from every other.
    for (int a = 0; a < 10; ++a)
        for (int b = a + 1; b < 10; ++b) {
            bool same = true;
            for (int y = 0; y < 24 && same; ++y)
                for (int x = 0; x < 16 && same; ++x) same = digits.at(16 * a + x, y) == digits.at(16 * b + x, y);
            EXPECT_FALSE(same) << a << " and " << b;
        }
    // The unlit digit and the unlit colon have no bright pixel, but are not blank.
    EXPECT_EQ(digits.count(160, 0, 16, 24, green), 0);
    EXPECT_GT(digits.count(160, 0, 16, 24, darkGrey), 30);
    EXPECT_EQ(digits.count(184, 0, 8, 24, green), 0);
    EXPECT_GT(digits.count(184, 0, 8, 24, darkGrey), 0);
    // The lit colon: two green dots, one in each half.
    EXPECT_GT(digits.count(176, 0, 8, 12, green), 0);
    EXPECT_GT(digits.count(176, 12, 8, 12, green), 0);
    EXPECT_EQ(digits.count(176, 0, 8, 24, darkGrey), 0);
}

TEST(Bitmaps, TrackStripHoldsTheNumbersInThreeStatesAndTheBlankButton) {
    Picture tracks("TRACKS");
    ASSERT_TRUE(tracks.loaded());
    for (int n = 1; n <= 20; ++n)
        for (int s = 0; s < 3; ++s) {
            SCOPED_TRACE("track " + std::to_string(n) + " state " + std::to_string(s));
            int x = 18 * s + 2, y = 18 * (n - 1) + 2;
            // Column 0 of a cell lies under the button's inner line: the figure keeps off it.
            EXPECT_EQ(tracks.countOther(x, y, 1, 14, {black}), 0);
            uint32_t figure = s == 0 ? lightGrey : green;
            EXPECT_GT(tracks.count(x + 1, y, 13, 14, figure), 4);
            EXPECT_EQ(tracks.countOther(x, y, 14, 14, {black, figure}), 0);
        }
    // Played and not-played figures show the same number.
    for (int y = 2; y < 16; ++y)
        for (int x = 0; x < 14; ++x) EXPECT_EQ(tracks.at(2 + x, y) == black, tracks.at(20 + x, y) == black);

    // The blank cell is black; the frame edges are dotted grey on black.
    EXPECT_EQ(tracks.count(2, 362, 14, 14, black), 14 * 14);
    for (int x = 0; x < 72; ++x) EXPECT_EQ(tracks.at(x, 379), x % 2 == 0 ? darkGrey : black) << x;
    for (int y = 360; y < 386; ++y) EXPECT_EQ(tracks.at(0, y), y % 2 == 0 || y == 379 ? darkGrey : black) << y;
}

TEST(Bitmaps, KeysAreLightReleasedAndDarkerPressedWithTheirSymbol) {
    const struct {
        const char* strip;
        int rows;
    } strips[] = {{"PLAYBACK", 8}, {"CONTROLS", 4}};
    for (const auto& s : strips) {
        Picture keys(s.strip);
        ASSERT_TRUE(keys.loaded());
        for (int row = 0; row < s.rows; ++row) {
            SCOPED_TRACE(std::string(s.strip) + " row " + std::to_string(row));
            // The window a 42 x 15 button shows: released at x 9, pressed at x 69.
            int y = 21 * row + 3;
            EXPECT_GT(keys.brightness(9, y, 42, 15), keys.brightness(69, y, 42, 15) + 20);
            // A symbol in the middle of both: pixels that are neither the face nor its light
            // and shade.
            for (int x : {9, 69})
                EXPECT_GT(keys.countOther(x + 12, y + 3, 18, 9, {lightGrey, darkGrey}), 8) << "column at " << x;
            // The light falls on the released key's top and left edges.
            EXPECT_EQ(keys.at(20, y + 1), 0xFFFFFFu);
            EXPECT_EQ(keys.at(10, y + 7), 0xFFFFFFu);
        }
        // Each row's symbol differs from the others.
        for (int a = 0; a < s.rows; ++a)
            for (int b = a + 1; b < s.rows; ++b) {
                bool same = true;
                for (int y = 0; y < 21 && same; ++y)
                    for (int x = 0; x < 60 && same; ++x) same = keys.at(x, 21 * a + y) == keys.at(x, 21 * b + y);
                EXPECT_FALSE(same) << a << " and " << b;
            }
    }
}

TEST(Bitmaps, LampsLightGreenWhenOnAndDarkGreyWhenOff) {
    for (const char* lamp : {"Rep", "Rand", "Scan", "Prog", "A", "AB", "B"}) {
        SCOPED_TRACE(lamp);
        Picture on((std::string(lamp) + "ON").c_str());
        Picture off((std::string(lamp) + "OFF").c_str());
        ASSERT_TRUE(on.loaded() && off.loaded());
        int w = on.width(), h = on.height();
        EXPECT_GT(on.count(0, 0, w, h, green), 8);
        EXPECT_EQ(on.count(0, 0, w, h, darkGrey), 0);
        EXPECT_EQ(off.count(0, 0, w, h, green), 0);
        EXPECT_GT(off.count(0, 0, w, h, darkGrey), 8);
        // The symbol is the same in both: green where off is grey.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) EXPECT_EQ(on.at(x, y) == black, off.at(x, y) == black) << x << "," << y;
    }
    // The lock key: its round lamp is red only when on.
    Picture lockOn("LockON"), lockOff("LockOFF");
    ASSERT_TRUE(lockOn.loaded() && lockOff.loaded());
    EXPECT_GT(lockOn.count(0, 0, 60, 14, red), 4);
    EXPECT_EQ(lockOff.count(0, 0, 60, 14, red), 0);
    EXPECT_GT(lockOn.count(0, 0, 60, 14, lightGrey), 300);
}

TEST(Bitmaps, LogoIsGreenOnBlackInsideTheWindowItsButtonShows) {
    Picture logo("Logo0");
    ASSERT_TRUE(logo.loaded());
    // The button of 50 x 33 pixels sees x 15-64, y 8-40; its outline covers the edge.
    EXPECT_GT(logo.count(16, 9, 48, 31, green), 40);
    EXPECT_EQ(logo.countOther(0, 0, 80, 50, {black, green, 0x008000}), 0);
    EXPECT_EQ(logo.count(0, 0, 80, 50, green) + logo.count(0, 0, 80, 50, 0x008000),
              logo.count(16, 9, 48, 31, green) + logo.count(16, 9, 48, 31, 0x008000));
}

TEST(Icons, FourIconsOf32By32In16Colours) {
    for (const char* name : {"Lumitone", "IconPlay", "IconNormDN", "IconPlayDN"}) {
        SCOPED_TRACE(name);
        std::string upper = name;
        for (char& ch : upper) ch = char(std::toupper(ch));
        HICON icon = LoadIcon(inst, upper.c_str());
        ASSERT_TRUE(icon);
        DestroyIcon(icon);
        std::span<const uint8_t> file = findIcon(name);
        ASSERT_GE(file.size(), 22u + 40u);
        EXPECT_EQ(file[2] | file[3] << 8, 1) << "icon file";
        EXPECT_EQ(file[4] | file[5] << 8, 1) << "one image";
        EXPECT_EQ(file[6], 32);
        EXPECT_EQ(file[7], 32);
        EXPECT_EQ(file[8], 16) << "colours";
        size_t offset = file[18] | file[19] << 8;
        ASSERT_GE(file.size(), offset + 40);
        EXPECT_EQ(file[offset + 14], 4) << "bits a pixel";
    }
    // The four faces differ from each other.
    std::span<const uint8_t> faces[4] = {findIcon("Lumitone"), findIcon("IconPlay"), findIcon("IconNormDN"),
                                         findIcon("IconPlayDN")};
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_FALSE(std::equal(faces[a].begin(), faces[a].end(), faces[b].begin(), faces[b].end()));
}

}  // namespace
