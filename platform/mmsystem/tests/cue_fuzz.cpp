// Fuzzes the image readers' text side: every input is read as a CUE sheet and as a cdrdao
// TOC file. No input may crash them, and every one they accept must lay out into a
// well-formed disc.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/mmsystem/cue_sheet.h"
#include "platform/mmsystem/toc_file.h"

using namespace korva::mm;

namespace {

// A file length from its name, so that some images fit their files and others do not.
uint64_t sizeFor(const std::string& name) {
    uint64_t h = 1469598103934665603ull;
    for (char c : name) h = (h ^ uint8_t(c)) * 1099511628211ull;
    return (h % 400000) * ((h >> 20) % 3 == 0 ? 1 : 2352) + (h >> 40) % 5;
}

void check(const ImageDisc& d, int tracks) {
    if (!d.toc.valid() || d.toc.count() != tracks) __builtin_trap();
    uint64_t at = 0;
    for (const ImageSegment& s : d.segments) {
        if (s.start < at || s.length == 0) __builtin_trap();
        at = s.start + s.length;
    }
    if (at > uint64_t(d.toc.leadout) * kSamplesPerFrame) __builtin_trap();
}

void cue(std::string_view text) {
    CueParse p = parseCueSheet(text);
    if (!p.status.message.empty()) return;
    std::vector<uint64_t> sizes;
    std::vector<bool> bigEndian;
    for (const CueFile& f : p.sheet.files) {
        sizes.push_back(sizeFor(f.name));
        bigEndian.push_back(f.type == CueFileType::Motorola);
    }
    ImageLayoutResult l = layoutCueSheet(p.sheet, sizes, bigEndian);
    if (l.status.message.empty()) check(l.disc, int(p.sheet.tracks.size()));
}

void toc(std::string_view text) {
    TocParse p = parseTocFile(text);
    if (!p.status.message.empty()) return;
    std::vector<uint64_t> sizes;
    std::vector<bool> wave;
    for (const TocFileRef& f : p.sheet.files) {
        sizes.push_back(sizeFor(f.name));
        wave.push_back(f.wave);
    }
    ImageLayoutResult l = layoutTocFile(p.sheet, sizes, wave);
    if (l.status.message.empty()) check(l.disc, int(p.sheet.tracks.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    cue(text);
    toc(text);
    // Also as the statements of a track, so that short inputs reach the pieces' layout.
    toc("TRACK AUDIO\n" + std::string(text));
    return 0;
}
