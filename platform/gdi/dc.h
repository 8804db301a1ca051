// Device contexts: where drawing goes (the screen, a window's part of it, or a bitmap)
// and the drawing state.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/region.h"

namespace korva::gdi {

struct DcState {
    uint16_t penHandle = 0;
    Pen pen;
    uint16_t brushHandle = 0;
    Brush brush;
    uint16_t fontHandle = 0;
    std::shared_ptr<const FontInstance> font;
    uint16_t bitmapHandle = 0;  // memory DCs
    std::shared_ptr<Bitmap> bitmap;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int mapMode = MM_TEXT;
    POINT brushOrg{0, 0};  // device coordinates
    int curX = 0, curY = 0;
    // Clip set with IntersectClipRect / ExcludeClipRect, relative to the DC origin;
    // none: unlimited.
    std::optional<Region> clip;
};

struct DC {
    enum class Kind { screen, window, memory };
    Kind kind = Kind::screen;
    HWND hwnd;
    bool client = true;
    std::optional<Region> paintClip;  // screen coordinates (BeginPaint)
    DcState s;
    std::vector<DcState> saved;
};

HandleTable<DC>& dcs();
DC* dcOf(HDC hdc);

// The pixels a DC draws on, its origin in them and the device pixels it may change.
struct Target {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    int bitsPixel = 24;
    const std::vector<uint32_t>* palette = nullptr;
    int originX = 0, originY = 0;  // device position of logical (0, 0)
    Region clip;                   // device coordinates
    bool isScreen = false;
    bool desktopInk = false;       // drawn on the desktop's DC with a pen that inverts
    RECT touched{0, 0, 0, 0};      // device rectangle changed so far

    bool indexed() const { return bitsPixel <= 8; }
    uint32_t mask() const { return bitsPixel >= 24 ? 0xFFFFFFu : (1u << bitsPixel) - 1; }
    // A colour (0x00RRGGBB) as a pixel value of this target, and back.
    uint32_t native(uint32_t rgb) const;
    uint32_t rgb(uint32_t value) const;
    uint32_t& at(int x, int y) { return pixels[size_t(y) * size_t(stride) + size_t(x)]; }
};

// A rectangle from int coordinates, clamped to the 16-bit range.
RECT clampedRect(int left, int top, int right, int bottom);

// False when the DC is not valid or its window has gone: draw nothing then.
bool resolveTarget(DC& dc, Target& t);
// Marks what was drawn on the screen as dirty.
void finish(Target& t);

}  // namespace korva::gdi
