// The virtual screen: one RGB framebuffer that every device context draws into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win16/types.h"

namespace korva::display {

struct Screen {
    int width = 1024;
    int height = 768;
    // 0x00RRGGBB per pixel, row by row.
    std::vector<uint32_t> pixels;
    // Union of everything drawn since the backend last took it.
    RECT dirty{0, 0, 0, 0};
};

Screen& screen();
// Sets the size and clears to black; called once before the desktop exists.
void resetScreen(int width, int height);
void markDirty(const RECT& r);
// Takes and clears the dirty rectangle; empty when nothing changed.
RECT takeDirty();
uint32_t pixelAt(int x, int y);
// Writes the whole screen (or a part) as a PNG; false on failure.
bool writePng(const std::string& path, const RECT* part = nullptr);

}  // namespace korva::display
