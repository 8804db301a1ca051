// korva-icons: makes the desktop's icons from the player's own icon file. For each size it
// writes OUT/NxN/apps/NAME.png (RGBA), the icon scaled by sampling: the 32 px image is the
// original pixel for pixel, larger ones keep its hard pixels, smaller ones average them.
// Run by the build; not installed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/display/png_file.h"
#include "platform/gdi/codec.h"

namespace {

struct Rgba {
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top-down
    int size = 0;
};

// The icon's pixels with its mask as alpha: a kept screen pixel is transparent.
Rgba toRgba(const korva::gdi::IconImage& icon) {
    Rgba out;
    out.size = icon.width;
    out.pixels.resize(size_t(icon.width) * size_t(icon.height));
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        uint32_t value = icon.color.pixels[i];
        uint32_t rgb = icon.color.indexed() ? icon.color.palette[value] : value;
        bool transparent = i < icon.mask.size() && icon.mask[i];
        out.pixels[i] = transparent ? 0 : (0xFF000000u | (rgb & 0xFFFFFF));
    }
    return out;
}

// `size` x `size`, each pixel the average of 8 x 8 samples of the source, weighted by alpha.
Rgba scaled(const Rgba& src, int size) {
    constexpr int samples = 8;
    Rgba out;
    out.size = size;
    out.pixels.resize(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint64_t a = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    int px = (x * samples + sx) * src.size / (size * samples);
                    int py = (y * samples + sy) * src.size / (size * samples);
                    uint32_t p = src.pixels[size_t(py) * size_t(src.size) + size_t(px)];
                    uint32_t alpha = p >> 24;
                    a += alpha;
                    r += alpha * ((p >> 16) & 0xFF);
                    g += alpha * ((p >> 8) & 0xFF);
                    b += alpha * (p & 0xFF);
                }
            }
            uint32_t pixel = 0;
            if (a > 0) {
                pixel = uint32_t(a / (samples * samples)) << 24 | uint32_t(r / a) << 16 |
                        uint32_t(g / a) << 8 | uint32_t(b / a);
            }
            out.pixels[size_t(y) * size_t(size) + size_t(x)] = pixel;
        }
    }
    return out;
}

bool writePng(const std::string& path, const Rgba& image) {
    return korva::display::writePngFile(path, image.size, image.size, true, [&](int y, uint8_t* row) {
        for (int x = 0; x < image.size; ++x) {
            uint32_t p = image.pixels[size_t(y) * size_t(image.size) + size_t(x)];
            row[size_t(x) * 4] = uint8_t(p >> 16);
            row[size_t(x) * 4 + 1] = uint8_t(p >> 8);
            row[size_t(x) * 4 + 2] = uint8_t(p);
            row[size_t(x) * 4 + 3] = uint8_t(p >> 24);
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "Usage: korva-icons ICON.ico OUTDIR NAME SIZE...\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<korva::gdi::IconImage> icon = korva::gdi::decodeIco(data.data(), data.size());
    if (!icon || icon->width != icon->height || icon->width <= 0) {
        std::fprintf(stderr, "korva-icons: %s is not an icon file\n", argv[1]);
        return 1;
    }
    Rgba original = toRgba(*icon);
    for (int i = 4; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "korva-icons: not a size: %s\n", argv[i]);
            return 2;
        }
        std::string n = std::to_string(size);
        std::filesystem::path dir = std::filesystem::path(argv[2]) / (n + "x" + n) / "apps";
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        std::string path = (dir / (std::string(argv[3]) + ".png")).string();
        if (error || !writePng(path, size == original.size ? original : scaled(original, size))) {
            std::fprintf(stderr, "korva-icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
