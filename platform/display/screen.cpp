// The virtual screen's framebuffer, its dirty rectangle and screenshots.
#include "platform/display/screen.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

namespace korva::display {

namespace {

std::mutex dirtyMutex;

RECT unite(const RECT& a, const RECT& b) {
    if (a.right <= a.left || a.bottom <= a.top) return b;
    if (b.right <= b.left || b.bottom <= b.top) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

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
    RECT c{std::max<int16_t>(r.left, 0), std::max<int16_t>(r.top, 0),
           std::min<int16_t>(r.right, int16_t(s.width)), std::min<int16_t>(r.bottom, int16_t(s.height))};
    if (c.right <= c.left || c.bottom <= c.top) return;
    std::lock_guard<std::mutex> lock(dirtyMutex);
    s.dirty = unite(s.dirty, c);
}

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
        if (r.right <= r.left || r.bottom <= r.top) return false;
    }
    int w = r.right - r.left, h = r.bottom - r.top;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<uint8_t> row(size_t(w) * 3);
    // libpng reports errors by longjmp; nothing with a destructor is created after this.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* src = &s.pixels[size_t(y) * size_t(s.width) + size_t(r.left)];
        for (int x = 0; x < w; ++x) {
            row[size_t(x) * 3] = uint8_t(src[x] >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file.release()) == 0;
}

}  // namespace korva::display
