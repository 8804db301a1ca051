// Structural checks of BMP, ICO and CUR files, so that a broken picture fails the build
// rather than the program.
#include "tools/rc/images.h"

#include <fstream>
#include <iterator>

namespace korva::rc {
namespace {

// These readers take little-endian values and check no bounds: the caller must first make sure
// that two bytes (u16) or four (u32, s32) exist at `at`.
uint32_t u16(std::span<const uint8_t> b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t u32(std::span<const uint8_t> b, size_t at) { return u16(b, at) | (u16(b, at + 2) << 16); }
int32_t s32(std::span<const uint8_t> b, size_t at) { return static_cast<int32_t>(u32(b, at)); }

std::optional<std::string> checkBitmap(std::span<const uint8_t> b) {
    // 26 is the 14-byte file header plus the smallest info header of 12 bytes, so the reads up to
    // offset 25 stay inside the file.
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return "not a BMP file (no \"BM\" header)";
    uint32_t offBits = u32(b, 10);
    uint32_t headerSize = u32(b, 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124) {
        return "BMP header of unknown size " + std::to_string(headerSize);
    }
    // The larger headers have fields beyond the 26 bytes checked so far; this must come before
    // they are read. The sum is 64-bit so that a huge header size cannot wrap.
    if (14 + static_cast<uint64_t>(headerSize) > b.size()) return "BMP file cut short in its header";
    int64_t width, height;
    uint32_t planes, bpp, compression = 0;
    // The 12-byte header stores width and height as unsigned 16-bit values and has no compression
    // field, so compression stays 0.
    if (headerSize == 12) {
        width = u16(b, 18);
        height = u16(b, 20);
        planes = u16(b, 22);
        bpp = u16(b, 24);
    } else {
        width = s32(b, 18);
        height = s32(b, 22);
        planes = u16(b, 26);
        bpp = u16(b, 28);
        compression = u32(b, 30);
    }
    // A negative height is legal and means rows stored top-down; zero is not. The limits also keep
    // the size computed below far from 64-bit overflow.
    if (width <= 0 || height == 0 || width > 32767 || height > 32767 || height < -32767) {
        return "BMP of unusable size " + std::to_string(width) + " x " + std::to_string(height);
    }
    if (planes != 1) return "BMP with " + std::to_string(planes) + " planes";
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return "BMP with " + std::to_string(bpp) + " bits a pixel";
    }
    if (offBits >= b.size()) return "BMP pixel data lies beyond the end of the file";
    if (compression == 0) {
        // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31)
        // / 32 = 8 words, so 32 bytes rather than 30. Only uncompressed data has a length that
        // follows from its dimensions.
        uint64_t row = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
        uint64_t need = row * static_cast<uint64_t>(height < 0 ? -height : height);
        if (offBits + need > b.size()) return "BMP file cut short in its pixel data";
    }
    return std::nullopt;
}

// ICO (type 1) and CUR (type 2): a directory of images, each lying inside the file.
std::optional<std::string> checkIconFile(std::span<const uint8_t> b, uint32_t type) {
    const char* what = type == 1 ? "ICO" : "CUR";
    if (b.size() < 6 || u16(b, 0) != 0 || u16(b, 2) != type) {
        return std::string("not an ") + (type == 1 ? "ICO" : "CUR") + " file (bad header)";
    }
    uint32_t count = u16(b, 4);
    if (count == 0) return std::string(what) + " file holds no image";
    // The directory starts after a 6-byte header and takes 16 bytes an image: two images need at
    // least 38 bytes. Checking it whole here lets the loop read its entries without further tests.
    if (6 + 16ull * count > b.size()) return std::string(what) + " file cut short in its directory";
    for (uint32_t i = 0; i < count; ++i) {
        size_t entry = 6 + 16 * i;
        // Size and offset are held in 64 bits, so their sum cannot wrap and slip past the check
        // below. The minimum of 40 bytes also makes the read of the image's header size stay in
        // bounds.
        uint64_t size = u32(b, entry + 8), offset = u32(b, entry + 12);
        if (size < 40 || offset + size > b.size()) {
            return std::string(what) + " image " + std::to_string(i + 1) + " lies outside the file";
        }
        // The layer draws the classic form only: a BITMAPINFOHEADER, XOR and AND masks.
        if (u32(b, static_cast<size_t>(offset)) != 40) {
            return std::string(what) + " image " + std::to_string(i + 1) +
                   " is not a classic DIB image (PNG-compressed icons are not supported)";
        }
    }
    return std::nullopt;
}

const char* kindName(Image::Kind kind) {
    return kind == Image::Kind::Bitmap ? "BITMAP" : kind == Image::Kind::Icon ? "ICON" : "CURSOR";
}

}  // namespace

// Returns the problem as text without a file name or line; loadImages adds those.
std::optional<std::string> checkImage(Image::Kind kind, std::span<const uint8_t> bytes) {
    switch (kind) {
        case Image::Kind::Bitmap: return checkBitmap(bytes);
        case Image::Kind::Icon: return checkIconFile(bytes, 1);
        case Image::Kind::Cursor: return checkIconFile(bytes, 2);
    }
    return std::nullopt;
}

std::optional<Error> loadImages(Script& script, const std::string& baseDir, std::vector<std::string>& files) {
    for (Image& img : script.images) {
        // A path starting with '/' is used as written; others are taken from the script's
        // directory.
        std::string path = img.file.front() == '/' ? img.file : baseDir + "/" + img.file;
        // A file named by two images is listed twice; main drops the repeats when it writes the
        // dependency file.
        files.push_back(path);
        std::ifstream in(path, std::ios::binary);
        if (!in) return Error{img.line, std::string(kindName(img.kind)) + " " + img.name + ": cannot read " + path};
        // The bytes stay in the script, where emitImages later writes them out as an array.
        img.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return Error{img.line, std::string(kindName(img.kind)) + " " + img.name + ": cannot read " + path};
        if (auto problem = checkImage(img.kind, img.bytes)) {
            return Error{img.line, std::string(kindName(img.kind)) + " " + img.name + ": " + path + ": " + *problem};
        }
    }
    return std::nullopt;
}

}  // namespace korva::rc
