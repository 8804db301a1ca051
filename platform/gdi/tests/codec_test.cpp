// BMP and ICO decoding, malformed files, and loading through the resource tables.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/codec.h"
#include "platform/gdi/tests/gdi_fixture.h"
#include "platform/kernel/resources.h"

using korva::gdi::decodeBmp;
using korva::gdi::decodeIco;

namespace {

// Counts up from 0 and wraps at mod, so neighbouring pixels differ and a shifted or swapped row
// shows up in a comparison.
std::vector<uint32_t> ramp(int n, uint32_t mod) {
    std::vector<uint32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(uint32_t(i) % mod);
    return v;
}

TEST(Bmp, DecodesEachDepthTopRowFirst) {
    std::vector<uint32_t> pal16 = gditest::vga();
    {
        // Five 4-bit pixels need two and a half bytes, but BMP rows pad to 4, so a wrong row
        // stride would spoil the second row.
        auto file = gditest::makeBmp(5, 3, 4, pal16, ramp(15, 16));
        auto bm = decodeBmp(file.data(), file.size());
        ASSERT_TRUE(bm);
        EXPECT_EQ(bm->width, 5);
        EXPECT_EQ(bm->height, 3);
        EXPECT_EQ(bm->bitsPixel, 4);
        EXPECT_EQ(bm->pixels, ramp(15, 16));
        EXPECT_EQ(bm->palette[9], 0xFF0000u);
    }
    {
        std::vector<uint32_t> pal256(256);
        for (uint32_t i = 0; i < 256; ++i) pal256[i] = i * 0x010101;
        // Seven bytes of pixels pad to 8, which tests the stride at this depth too.
        auto file = gditest::makeBmp(7, 2, 8, pal256, ramp(14, 256));
        auto bm = decodeBmp(file.data(), file.size());
        ASSERT_TRUE(bm);
        EXPECT_EQ(bm->bitsPixel, 8);
        EXPECT_EQ(bm->pixels, ramp(14, 256));
    }
    {
        // At 24 bits there is no palette, and the decoded pixels are the 0xRRGGBB colours
        // themselves instead of indexes.
        std::vector<uint32_t> rgb = {0x112233, 0x445566, 0x778899, 0xAABBCC};
        auto file = gditest::makeBmp(2, 2, 24, {}, rgb);
        auto bm = decodeBmp(file.data(), file.size());
        ASSERT_TRUE(bm);
        EXPECT_EQ(bm->bitsPixel, 24);
        EXPECT_EQ(bm->pixels, rgb);
    }
    {
        // Two colours, the bright one first: monochrome with white where index 0 was.
        auto file = gditest::makeBmp(9, 1, 1, {0xF0F0F0, 0x101010}, {0, 1, 0, 0, 1, 1, 0, 1, 0});
        auto bm = decodeBmp(file.data(), file.size());
        ASSERT_TRUE(bm);
        EXPECT_TRUE(bm->mono());
        // The stored indexes come out flipped, because index 0 is the bright colour here and 1
        // stands for white in a monochrome bitmap: 0, 1, 0, 0 becomes 1, 0, 1, 1.
        EXPECT_EQ(bm->pixels, (std::vector<uint32_t>{1, 0, 1, 1, 0, 0, 1, 0, 1}));
    }
}

TEST(Bmp, TopDownFilesAndShortPalettes) {
    // A negative height stores the top row first; a palette of 3 colours pads to 16.
    auto file = gditest::makeBmp(2, 2, 4, {0x000000, 0x00FF00, 0x0000FF}, {1, 2, 2, 1});
    // Turn it upside down by hand: swap the two 4-byte rows and negate the height.
    size_t bits = file[10];
    // Byte 10 starts the header's pixel offset, and its low byte is enough while headers and
    // palette stay under 256 bytes. Two 4-bit pixels fill one byte, padded to a 4-byte row.
    std::swap_ranges(file.begin() + long(bits), file.begin() + long(bits) + 4, file.begin() + long(bits) + 4);
    int32_t negative = -2;
    // The height sits at byte 22: 14 bytes of file header, then 8 into the info header.
    std::memcpy(&file[22], &negative, 4);
    auto bm = decodeBmp(file.data(), file.size());
    ASSERT_TRUE(bm);
    // Swapping the rows and negating the height cancel out, so the decoded image equals the one
    // given to makeBmp.
    EXPECT_EQ(bm->pixels, (std::vector<uint32_t>{1, 2, 2, 1}));
    EXPECT_EQ(bm->palette.size(), 16u);
    EXPECT_EQ(bm->palette[2], 0x0000FFu);
    EXPECT_EQ(bm->palette[15], 0u);
}

TEST(Bmp, MalformedFilesGiveNoBitmap) {
    // The cases below are made from this valid file, so a refusal comes from the damage and not
    // from the base.
    auto good = gditest::makeBmp(4, 4, 4, gditest::vga(), ramp(16, 16));
    auto with = [&](size_t offset, std::vector<uint8_t> bytes) {
        // Works on a copy, so the cases do not add up. The patch must fit inside the file, as
        // nothing here checks the range.
        auto f = good;
        for (size_t i = 0; i < bytes.size(); ++i) f[offset + i] = bytes[i];
        return f;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // Four 4-bit pixels use 2 of a row's 4 bytes, so the byte cut off is only padding; the decoder
    // still wants the whole row.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    // Thirty bytes end inside the 40-byte info header that follows the 14-byte file header.
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 30);
    // The two headers take 54 bytes, so this leaves six bytes of palette.
    std::vector<uint8_t> cutInPalette(good.begin(), good.begin() + 60);
    // Width and height both become 0x7FFF, or 32767. Only the low two height bytes need setting,
    // since the upper two are already zero.
    auto huge = with(18, {0xFF, 0x7F, 0, 0});
    huge[22] = 0xFF, huge[23] = 0x7F;
    // The most negative height, -2147483648, has no positive counterpart in 32 bits, so a plain
    // negation would overflow.
    const Case cases[] = {
        {"empty", {}},
        {"magic only", {'B', 'M'}},
        {"wrong magic", with(0, {'P', 'K'})},
        {"header cut short", headerOnly},
        {"pixels cut short", truncated},
        {"header size 0", with(14, {0, 0, 0, 0})},
        {"header size huge", with(14, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"width 0", with(18, {0, 0, 0, 0})},
        {"width negative", with(18, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"height most negative", with(22, {0, 0, 0, 0x80})},
        {"huge image", huge},
        {"two planes", with(26, {2, 0})},
        {"16 bits", with(28, {16, 0})},
        {"RLE compressed", with(30, {2, 0, 0, 0})},
        {"cut in the palette", cutInPalette},
    };
    // bitmapFromBmp must refuse the same files, giving a null handle instead of one to an empty
    // bitmap.
    for (const Case& c : cases) {
        EXPECT_FALSE(decodeBmp(c.file.data(), c.file.size())) << c.what;
        EXPECT_FALSE(korva::gdi::bitmapFromBmp(c.file.data(), c.file.size())) << c.what;
    }
    EXPECT_FALSE(decodeBmp(nullptr, 100));
    // A pixel offset of 0 (some writers) still finds the pixels after the palette.
    auto zeroOffset = with(10, {0, 0, 0, 0});
    EXPECT_TRUE(decodeBmp(zeroOffset.data(), zeroOffset.size()));
}

TEST(Ico, PicksTheThirtyTwoPixelImageAndItsMask) {
    std::vector<uint32_t> colors(32 * 32, 0), mask(32 * 32, 1);
    // Only pixel 0 is coloured and opaque, so a vertical flip, or a mask read with the wrong
    // sense, shows at index 0.
    colors[0] = 9;
    mask[0] = 0;
    auto file = gditest::makeIco(32, 32, gditest::vga(), colors, mask);
    auto icon = decodeIco(file.data(), file.size());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 32);
    // An ICO image header counts the colour rows and the mask rows together; the decoded height
    // must be that of the picture alone.
    EXPECT_EQ(icon->height, 32);
    EXPECT_EQ(icon->color.pixels[0], 9u);
    EXPECT_EQ(icon->mask[0], 0);
    EXPECT_EQ(icon->mask[1], 1);
    EXPECT_EQ(icon->mask[32 * 32 - 1], 1);
}

TEST(Ico, MalformedFilesGiveNoIcon) {
    std::vector<uint32_t> colors(32 * 32, 0), mask(32 * 32, 0);
    auto good = gditest::makeIco(32, 32, gditest::vga(), colors, mask);
    auto with = [&](size_t offset, std::vector<uint8_t> bytes) {
        auto f = good;
        for (size_t i = 0; i < bytes.size(); ++i) f[offset + i] = bytes[i];
        return f;
    };
    // The directory takes 6 + 16 bytes, the info header 40 and the palette 64, so 200 bytes stop
    // 74 bytes into the colour pixels.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 200);
    std::vector<uint8_t> png = good;
    // Byte 22 is where the first image starts after a one-entry directory; the PNG signature
    // replaces the start of its info header.
    png[22] = 0x89, png[23] = 'P', png[24] = 'N', png[25] = 'G';
    // Bytes 2 and 4 hold the type and the image count; 14 and 18 hold the first entry's length and
    // offset. An offset of 0xFFFFFFF0 plus a length can wrap in 32 bits, so a bounds check on the
    // bare sum could pass.
    const std::vector<uint8_t> cases[] = {
        {},
        {0, 0, 1, 0},
        with(2, {3, 0}),                    // not an icon or cursor
        with(4, {0, 0}),                    // no images
        with(4, {0xFF, 0xFF}),              // more entries than bytes
        with(18, {0xF0, 0xFF, 0xFF, 0xFF}), // image offset far past the end
        with(14, {0xFF, 0xFF, 0xFF, 0x7F}), // image length far past the end
        truncated,
        png,
    };
    for (const auto& f : cases) {
        EXPECT_FALSE(decodeIco(f.data(), f.size())) << f.size();
        EXPECT_FALSE(korva::gdi::iconFromIco(f.data(), f.size()));
    }
}

// A program started again and again in one process loads its class icon each time: every
// load is the one shared icon, not a new copy that nothing frees.
TEST(Resources, AProgramsIconIsLoadedOnceHoweverOftenItIsAskedFor) {
    // The table entries carry bare pointers to these bytes, so the data has to stay alive as long
    // as the table is registered.
    static const std::vector<uint8_t> ico =
        gditest::makeIco(32, 32, gditest::vga(), std::vector<uint32_t>(1024, 0), std::vector<uint32_t>(1024, 1));
    static const korva::res::ImageResource icons[] = {{"SHARED", {ico.data(), ico.size()}}};
    static const korva::res::ResourceTable table{"shared icon test", {}, {}, {}, {}, icons, {}};
    korva::res::registerTable(&table);
    HINSTANCE inst(1);
    HICON first = LoadIcon(inst, "Shared");
    ASSERT_TRUE(first);
    for (int start = 0; start < 100; ++start) {
        HICON again = LoadIcon(inst, "SHARED");
        EXPECT_EQ(again.value, first.value);
        // A program destroying what it loaded does not take the icon from the others.
        DestroyIcon(again);
    }
    // A third spelling, after a hundred destroys, still has to find the same handle.
    EXPECT_EQ(LoadIcon(inst, "shared").value, first.value);
    // Taking the table out keeps its names from being found by later tests.
    korva::res::unregisterTable(&table);
}

TEST(Resources, LoadBitmapAndLoadIconFindNamesWithoutRegardToCase) {
    static const std::vector<uint8_t> bmp = gditest::makeBmp(3, 2, 4, gditest::vga(), ramp(6, 16));
    static const std::vector<uint8_t> ico =
        gditest::makeIco(32, 32, gditest::vga(), std::vector<uint32_t>(1024, 0), std::vector<uint32_t>(1024, 1));
    static const korva::res::ImageResource bitmaps[] = {{"DIGITS", {bmp.data(), bmp.size()}}};
    static const korva::res::ImageResource icons[] = {{"LUMITONE", {ico.data(), ico.size()}}};
    static const korva::res::ResourceTable table{"gdi test", {}, {}, {}, bitmaps, icons, {}};
    korva::res::registerTable(&table);
    HINSTANCE inst(1);
    HBITMAP bm = LoadBitmap(inst, "Digits");
    ASSERT_TRUE(bm);
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    // An unknown name gives a null handle, not some default image.
    EXPECT_FALSE(LoadBitmap(inst, "NoSuchBitmap"));
    HICON icon = LoadIcon(inst, "Lumitone");
    EXPECT_TRUE(icon);
    EXPECT_FALSE(LoadIcon(inst, "IconPlay"));
    DestroyIcon(icon);
    DeleteObject(bm);
    korva::res::unregisterTable(&table);
}

}  // namespace
