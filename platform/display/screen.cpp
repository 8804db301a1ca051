// The virtual screen's framebuffer, its dirty rectangle and screenshots.
#include "platform/display/screen.h"

#include <algorithm>
#include <mutex>

#include "platform/display/png_file.h"

namespace korva::display {

namespace {

// Guards only the dirty rectangle; the size and the pixels are accessed here without it.
std::mutex dirtyMutex;

// An empty rectangle adds nothing, so the cleared {0,0,0,0} does not stretch the union to the
// origin. {10,10,20,20} with {15,5,30,12} gives {10,5,30,20}.
RECT unite(const RECT& a, const RECT& b) {
    if (a.right <= a.left || a.bottom <= a.top) return b;
    if (b.right <= b.left || b.bottom <= b.top) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace

Screen& screen() {
    static Screen s = [] {
        Screen init;
        init.pixels.assign(size_t(init.width) * size_t(init.height), 0);
        return init;
    }();
    return s;
}

void resetScreen(int width, int height) {
    Screen& s = screen();
    // RECT holds 16-bit coordinates, so 32767 is the largest edge that fits.
    width = std::clamp(width, 1, 32767);
    height = std::clamp(height, 1, 32767);
    s.width = width;
    s.height = height;
    s.pixels.assign(size_t(width) * size_t(height), 0);
    std::lock_guard<std::mutex> lock(dirtyMutex);
    s.dirty = RECT{0, 0, int16_t(width), int16_t(height)};
}

void markDirty(const RECT& r) {
    Screen& s = screen();
    // Clipped to the screen: {-5,10,50,20} becomes {0,10,50,20}, and one wholly outside ends up
    // empty and is dropped.
    RECT c{std::max<int16_t>(r.left, 0), std::max<int16_t>(r.top, 0),
           std::min<int16_t>(r.right, int16_t(s.width)), std::min<int16_t>(r.bottom, int16_t(s.height))};
    if (c.right <= c.left || c.bottom <= c.top) return;
    std::lock_guard<std::mutex> lock(dirtyMutex);
    s.dirty = unite(s.dirty, c);
}

// Copying and clearing under one lock means a concurrent markDirty lands either in this result or
// in the next, and is not lost.
RECT takeDirty() {
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(dirtyMutex);
    RECT d = s.dirty;
    s.dirty = RECT{0, 0, 0, 0};
    return d;
}

uint32_t pixelAt(int x, int y) {
    const Screen& s = screen();
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    return s.pixels[size_t(y) * size_t(s.width) + size_t(x)];
}

bool writePng(const std::string& path, const RECT* part) {
    const Screen& s = screen();
    RECT r{0, 0, int16_t(s.width), int16_t(s.height)};
    if (part) {
        r = RECT{std::max<int16_t>(part->left, 0), std::max<int16_t>(part->top, 0),
                 std::min<int16_t>(part->right, r.right), std::min<int16_t>(part->bottom, r.bottom)};
        // Returning before writePngFile leaves an existing file at path untouched.
        if (r.right <= r.left || r.bottom <= r.top) return false;
    }
    int w = r.right - r.left, h = r.bottom - r.top;
    // Row y of the image is screen row r.top + y; the pixel 0x00112233 is written as bytes 11 22
    // 33.
    return writePngFile(path, w, h, false, [&](int y, uint8_t* row) {
        const uint32_t* src = &s.pixels[size_t(r.top + y) * size_t(s.width) + size_t(r.left)];
        for (int x = 0; x < w; ++x) {
            row[size_t(x) * 3] = uint8_t(src[x] >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(src[x]);
        }
    });
}

}  // namespace korva::display
