// Fuzzes the CUE sheet parser and the layout: no input may crash them, and every sheet
// they accept must lay out into a well-formed disc.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/mmsystem/cue_sheet.h"

using namespace korva::mm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CueParse p = parseCueSheet(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!p.error.empty()) return 0;
    // File lengths from the names, so that some sheets fit their files and others do not.
    std::vector<uint64_t> sizes;
    for (const CueFile& f : p.sheet.files) {
        uint64_t h = 1469598103934665603ull;
        for (char c : f.name) h = (h ^ uint8_t(c)) * 1099511628211ull;
        sizes.push_back((h % 400000) * ((h >> 20) % 3 == 0 ? 1 : 2352) + (h >> 40) % 5);
    }
    CueLayout l = layoutCueSheet(p.sheet, sizes);
    if (!l.error.empty()) return 0;
    const CueDisc& d = l.disc;
    if (!d.toc.valid() || d.toc.count() != int(p.sheet.tracks.size())) __builtin_trap();
    uint64_t at = 0;
    for (const CueSegment& s : d.segments) {
        if (s.start != at || s.length == 0) __builtin_trap();
        if (s.file >= int(sizes.size())) __builtin_trap();
        at += s.length;
    }
    if (at != d.toc.leadout) __builtin_trap();
    return 0;
}
