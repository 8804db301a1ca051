/*
 * Checks static controls from outside: the pixels they leave on the screen and the parent's mouse
 * notes. The parent's colours go into ctlText, ctlBack and ctlBrush, and inkSpan then finds the
 * text by its colour.
 */
#include "platform/user/controls/tests/control_fixture.h"

namespace korva::user::controls::testing {
namespace {

class StaticTest : public ControlTest {
protected:
    // Columns of the static that hold the text colour.
    std::pair<int, int> inkSpan(HWND s, uint32_t ink) {
        // Columns count from the window's left edge, and {-1, -1} means no pixel matched. ink is
        // written 0xRRGGBB, the reverse byte order of an RGB() value: RGB(255, 0, 0) is found as
        // 0xFF0000.
        RECT r = h->windowRect(s);
        int lo = -1, hi = -1;
        for (int x = r.left; x < r.right; ++x)
            for (int y = r.top; y < r.bottom; ++y)
                if (h->pixel(x, y) == ink) {
                    if (lo < 0) lo = x - r.left;
                    hi = x - r.left;
                }
        return {lo, hi};
    }
};

TEST_F(StaticTest, TextIsDrawnInTheParentsColoursLeftOrCentred) {
    ctlText = RGB(255, 0, 0);
    ctlBack = RGB(0, 255, 0);
    HWND left, centred;
    start([&](HWND p) {
        ctlBrush = CreateSolidBrush(RGB(0, 255, 0));
        left = makeControl(p, "STATIC", "Volume", SS_LEFT, 10, 10, 120, 20, 160);
        centred = makeControl(p, "STATIC", "Volume", SS_CENTER, 10, 40, 120, 20, 159);
    });
    RECT r = h->windowRect(left);
    EXPECT_EQ(h->pixel(r.right - 1, r.bottom - 1), 0x00FF00u);
    auto [l0, l1] = inkSpan(left, 0xFF0000u);
    auto [c0, c1] = inkSpan(centred, 0xFF0000u);
    ASSERT_GE(l0, 0);
    EXPECT_LT(l0, 3);
    EXPECT_EQ(c1 - c0, l1 - l0);
    // The control is 120 wide, so the middle of the centred text belongs near column 60.
    EXPECT_NEAR((c0 + c1) / 2.0, 60, 2);
    // New text shows after the next paint.
    h->call([&] { SetWindowText(left, ""); });
    EXPECT_EQ(inkSpan(left, 0xFF0000u).first, -1);
}

TEST_F(StaticTest, ClicksGoThroughToTheParent) {
    HWND label;
    start([&](HWND p) { label = makeControl(p, "STATIC", "Track", SS_LEFT, 50, 60, 80, 20, 161); });
    POINT c = h->centreOf(label);
    h->click(c.x, c.y);
    auto downs = notesOf(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    // c is a screen point; taking off the parent's origin gives the client coordinates the parent
    // should see.
    EXPECT_EQ(downs[0].lo, c.x - kParentX);
    EXPECT_EQ(downs[0].hi, c.y - kParentY);
}

}  // namespace
}  // namespace korva::user::controls::testing
