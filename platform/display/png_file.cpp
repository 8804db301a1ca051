/*
 * Encodes an image through libpng one row at a time: fillRow refills a single reused buffer, which
 * is written before the next call. An error inside libpng jumps back to the setjmp branch, which
 * frees the png structs while the FILE's owner closes it.
 */
#include "platform/display/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace korva::display {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool writePngFile(const std::string& path, int width, int height, bool alpha,
                  const std::function<void(int y, uint8_t* row)>& fillRow) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Rows are tightly packed: 5 pixels take 15 bytes as RGB and 20 as RGBA.
    std::vector<uint8_t> row(size_t(width) * (alpha ? 4 : 3));
    // libpng reports errors by longjmp; nothing with a destructor is created after this.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        fillRow(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // release() gives up ownership so that the file is closed only once, here, where the result
    // counts: buffered bytes may fail to reach the disk as late as this.
    return std::fclose(file.release()) == 0;
}

}  // namespace korva::display
