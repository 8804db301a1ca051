// The files a CUE sheet names, as sources of bytes: raw files as they are (BINARY,
// MOTOROLA), and WAVE and FLAC files as their 16-bit stereo PCM in CD byte order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/kernel/status.h"

namespace korva::mm {

class PcmSource {
public:
    virtual ~PcmSource() = default;
    // Length in bytes.
    virtual uint64_t bytes() const = 0;
    // `n` bytes from `offset` into `out`; bytes past the end read as 0. On a read error,
    // the file's name and what went wrong.
    virtual kernel::Status<> read(uint64_t offset, size_t n, uint8_t* out) = 0;
};

// A file's bytes, or why the file cannot be played.
struct PcmOpen {
    std::unique_ptr<PcmSource> source;
    kernel::Status<> status;
};

// A raw file: its bytes as they are.
PcmOpen openRawFile(const std::string& path);
// A WAVE file (44100 Hz, 16-bit, stereo PCM) or a FLAC file of the same kind, told apart by
// their first bytes.
PcmOpen openWaveOrFlac(const std::string& path);

}  // namespace korva::mm
