// A disc image laid out: the track table and the stretches of the disc that come from
// files or are silence. The CUE and TOC readers both build theirs with ImageLayout, which
// keeps the bounds of a disc (99 tracks, 255 minutes, every track with a length).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/status.h"
#include "platform/mmsystem/toc.h"

namespace korva::mm {

// A stretch of the disc: samples from a file, or silence.
struct ImageSegment {
    uint64_t start = 0;       // first stereo sample on the disc
    uint64_t length = 0;      // stereo samples
    int file = -1;            // -1: silence
    uint64_t byteOffset = 0;  // where the segment's first sample lies in the file
    // Bytes a sector takes in the file; above 2352 the sector carries subchannel data
    // behind its audio.
    uint32_t sectorSize = kBytesPerFrame;
    bool audio = true;        // false: a data track's sectors, never played
    bool swap = false;        // the file's samples are big-endian
};

struct ImageDisc {
    Toc toc;
    std::vector<ImageSegment> segments;  // in disc order, not overlapping
};

struct ImageLayoutResult {
    ImageDisc disc;
    kernel::Status<> status;  // EINVAL and what keeps the image from being a disc
};

// Builds a disc from the front: tracks are begun, given their start (INDEX 01) and filled
// with file data and silence in order.
class ImageLayout {
public:
    // `label` is the track's number as the image writes it, for messages.
    void beginTrack(int label, bool audio, std::string title, std::string performer);
    // The current track's INDEX 01 is where the layout stands (rounded up to a sector).
    void markStart();
    // The current track's INDEX 01 is at `sector`.
    void startAt(uint32_t sector);
    void silence(uint64_t samples);
    // `samples` stereo samples of file `file` from byte `byteOffset` on.
    void data(int file, uint64_t byteOffset, uint64_t samples, uint32_t sectorSize, bool audio, bool swap);
    // Pads the disc with silence to the next whole sector.
    void padToSector();

    // The sector the layout has reached.
    uint32_t sector() const { return uint32_t(cursor_ / kSamplesPerFrame); }
    bool ok() const { return error_.empty(); }
    void fail(const std::string& what);
    void setDiscText(std::string title, std::string performer);

    // The lead-out where the layout stands; every track must have a length.
    ImageLayoutResult finish();

private:
    void grow(uint64_t samples);

    ImageDisc disc_;
    std::vector<int> labels_;
    std::vector<bool> started_;
    uint64_t cursor_ = 0;
    std::string error_;
};

// "mm:ss:ff" of a number of sectors.
std::string msfText(uint32_t frames);
// A time "m:s:f" (minutes up to three digits, seconds below 60, frames below 75) in sectors.
std::optional<uint32_t> parseMsf(std::string_view s);
// A decimal number of at most `maxDigits` digits.
std::optional<uint64_t> parseDecimal(std::string_view s, size_t maxDigits);
std::string upperCase(std::string_view s);

// Longest text kept of a title or performer.
inline constexpr size_t kMaxTitleBytes = 160;

// A disc text as the layer hands it out: valid UTF-8 (a sheet's text may be UTF-8, Latin-1
// or another 8-bit code page, read as 1252), cut to kMaxTitleBytes between characters.
std::string discText(std::string_view raw);

}  // namespace korva::mm
