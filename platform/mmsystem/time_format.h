// Positions and lengths in the device's time formats (TMSF, MSF, milliseconds).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/mmsystem/toc.h"

namespace korva::mm {

bool isTimeFormat(uint32_t format);

// The sector a position value names; nullopt when it is malformed (no such track, seconds
// past 59, frames past 74). A TMSF time past its track's end means the end of the track.
std::optional<uint32_t> sectorOf(uint32_t value, uint32_t format, const Toc& toc);

// The position value of sector `lba`; in TMSF relative to the track that holds it.
uint32_t positionValue(uint32_t lba, uint32_t format, const Toc& toc);

// A length of `frames`: in TMSF and MSF as minutes, seconds, frames in bytes 0, 1, 2.
uint32_t lengthValue(uint32_t frames, uint32_t format);

// A value written for the command log: "t:m:s:f", "m:s:f" or milliseconds, decimal.
std::string formatValue(uint32_t value, uint32_t format);

}  // namespace korva::mm
