/*
 * Turns the device's packed time values into sector numbers and back, through the Toc where a time
 * counts from a track. sectorOf refuses malformed times and formats it does not know, while
 * positionValue falls back to milliseconds and formatValue to a plain number.
 */
#include "platform/mmsystem/time_format.h"

#include <algorithm>

#include "platform/win16/mmsystem.h"

namespace korva::mm {
namespace {

// Minutes have one byte, so they stop at 255 rather than wrap to 0. 4650 frames give 1:2:0.
uint32_t packMsf(uint32_t frames) {
    uint32_t m = std::min<uint32_t>(frames / (60 * kFramesPerSecond), 255);
    uint32_t s = frames / kFramesPerSecond % 60;
    uint32_t f = frames % kFramesPerSecond;
    return MCI_MAKE_MSF(m, s, f);
}

}  // namespace

bool isTimeFormat(uint32_t format) {
    return format == MCI_FORMAT_TMSF || format == MCI_FORMAT_MSF || format == MCI_FORMAT_MILLISECONDS;
}

std::optional<uint32_t> sectorOf(uint32_t value, uint32_t format, const Toc& toc) {
    switch (format) {
    case MCI_FORMAT_TMSF: {
        int t = MCI_TMSF_TRACK(value);
        uint32_t s = MCI_TMSF_SECOND(value), f = MCI_TMSF_FRAME(value);
        // The track is checked before toc.start and toc.length index the track list with it.
        if (t < 1 || t > toc.count() || s > 59 || f > 74) return std::nullopt;
        uint32_t offset = (MCI_TMSF_MINUTE(value) * 60 + s) * kFramesPerSecond + f;
        return toc.start(t) + std::min(offset, toc.length(t));
    }
    case MCI_FORMAT_MSF: {
        uint32_t s = MCI_MSF_SECOND(value), f = MCI_MSF_FRAME(value);
        if (s > 59 || f > 74 || (value >> 24) != 0) return std::nullopt;
        uint32_t frames = (MCI_MSF_MINUTE(value) * 60 + s) * kFramesPerSecond + f;
        // Sector 0 is at 0:2:0, which is 150 frames; earlier times would wrap below zero and
        // become sector 0 instead.
        return frames < kMsfOffset ? 0 : frames - kMsfOffset;
    }
    case MCI_FORMAT_MILLISECONDS:
        // The product needs 64 bits; the division rounds down, so 1999 ms gives sector 149.
        return uint32_t(uint64_t(value) * kFramesPerSecond / 1000);
    }
    return std::nullopt;
}

uint32_t positionValue(uint32_t lba, uint32_t format, const Toc& toc) {
    switch (format) {
    case MCI_FORMAT_TMSF: {
        if (toc.tracks.empty()) return 0;
        int t = toc.trackAt(lba);
        // A sector before the first track is put at that track's start, as trackAt answers 1 for
        // it.
        uint32_t offset = lba > toc.start(t) ? lba - toc.start(t) : 0;
        uint32_t msf = packMsf(offset);
        return MCI_MAKE_TMSF(t, MCI_MSF_MINUTE(msf), MCI_MSF_SECOND(msf), MCI_MSF_FRAME(msf));
    }
    case MCI_FORMAT_MSF:
        return packMsf(lba + kMsfOffset);
    default:
        return uint32_t(uint64_t(lba) * 1000 / kFramesPerSecond);
    }
}

uint32_t lengthValue(uint32_t frames, uint32_t format) {
    if (format == MCI_FORMAT_MILLISECONDS) return uint32_t(uint64_t(frames) * 1000 / kFramesPerSecond);
    return packMsf(frames);
}

std::string formatValue(uint32_t value, uint32_t format) {
    auto n = [](uint32_t v) { return std::to_string(v); };
    switch (format) {
    case MCI_FORMAT_TMSF:
        return n(MCI_TMSF_TRACK(value)) + ":" + n(MCI_TMSF_MINUTE(value)) + ":" + n(MCI_TMSF_SECOND(value)) + ":" +
               n(MCI_TMSF_FRAME(value));
    case MCI_FORMAT_MSF:
        return n(MCI_MSF_MINUTE(value)) + ":" + n(MCI_MSF_SECOND(value)) + ":" + n(MCI_MSF_FRAME(value));
    default:
        return n(value);
    }
}

}  // namespace korva::mm
