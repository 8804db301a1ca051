// The framebuffer's dirty rectangle and PNG screenshots.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/gdi/tests/gdi_fixture.h"
#include "platform/testing/temp_dir.h"

using gditest::ScreenTest;

namespace {

class Screen : public ScreenTest {};

// The second rectangle is cut to (1000, 700)-(1024, 768) before it joins the first. The third ends
// at x = 0, which is exclusive, so it covers no pixel and must not pull the left edge below 10.
TEST_F(Screen, DirtyRectangleIsTheUnionWithinTheScreenAndTakingClearsIt) {
    korva::display::markDirty(RECT{10, 20, 30, 40});
    korva::display::markDirty(RECT{1000, 700, 2000, 2000});
    korva::display::markDirty(RECT{-5, 50, 0, 60});  // entirely off the screen
    RECT d = korva::display::takeDirty();
    EXPECT_EQ(d.left, 10);
    EXPECT_EQ(d.top, 20);
    EXPECT_EQ(d.right, 1024);
    EXPECT_EQ(d.bottom, 768);
    RECT none = korva::display::takeDirty();
    EXPECT_TRUE(none.right <= none.left);
}

TEST_F(Screen, PngOfAPartHoldsExactlyThosePixels) {
    auto& s = korva::display::screen();
    // Pixels are stored row by row, 1024 to a row. (7, 5) and (9, 6) are opposite corners of the
    // part saved below, so a shifted or short image would lose one of them.
    s.pixels[size_t(5) * 1024 + 7] = 0x123456;
    s.pixels[size_t(6) * 1024 + 9] = 0xABCDEF;
    korva::testing::TempDir dir;  // a fixed name would be shared by builds testing at once
    std::string path = dir.file("part.png");
    RECT part{7, 5, 10, 7};
    ASSERT_TRUE(korva::display::writePng(path, &part));
    RECT outside{2000, 2000, 2100, 2100};
    EXPECT_FALSE(korva::display::writePng(path + ".none", &outside));
    EXPECT_FALSE(korva::display::writePng("/nonexistent-dir/x.png"));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGB;
    // Three bytes a pixel, and the row stride of 0 passed below means rows without padding. That
    // is why `at` can use (y * 3 + x) * 3, where the first 3 is the image width.
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    auto at = [&](int x, int y) {
        size_t i = size_t(y * 3 + x) * 3;
        return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    };
    EXPECT_EQ(at(0, 0), 0x123456u);
    EXPECT_EQ(at(2, 1), 0xABCDEFu);
    EXPECT_EQ(at(1, 0), 0xFFFFFFu);
}

}  // namespace
