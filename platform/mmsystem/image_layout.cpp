/*
 * Lays a disc image out along one running sample position and hands back a track table with its
 * segments, or an error. Tracks are begun, started and filled front to back, and every advance
 * goes through grow, which holds the disc's length. The first failure sticks: later segments are
 * dropped, and finish reports it. The number and time helpers at the end keep no state.
 */
#include "platform/mmsystem/image_layout.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/kernel/code_page.h"

namespace korva::mm {
namespace {

// The longest disc whose times still fit TMSF's minute byte.
constexpr uint64_t kMaxDiscSamples = 255ull * 60 * kFramesPerSecond * kSamplesPerFrame;

}  // namespace

void ImageLayout::fail(const std::string& what) {
    if (error_.empty()) error_ = what;
}

void ImageLayout::grow(uint64_t samples) {
    // Clamped to one past the longest disc: enough to trip the check below, while a huge count
    // cannot wrap the cursor.
    cursor_ += std::min(samples, kMaxDiscSamples + 1);
    if (cursor_ > kMaxDiscSamples) fail("the disc would be longer than 255 minutes");
}

void ImageLayout::beginTrack(int label, bool audio, std::string title, std::string performer) {
    // Padding comes first so that sector() is exact. The start stored below is provisional until
    // markStart or startAt sets it; finish rejects a track where neither did.
    padToSector();
    if (disc_.toc.count() == 99) return fail("the image has more than 99 tracks");
    disc_.toc.tracks.push_back(
        TocTrack{.start = sector(), .audio = audio, .title = discText(title), .performer = discText(performer)});
    labels_.push_back(label);
    started_.push_back(false);
}

void ImageLayout::markStart() {
    padToSector();
    startAt(sector());
}

void ImageLayout::startAt(uint32_t sector) {
    if (disc_.toc.tracks.empty()) return;
    disc_.toc.tracks.back().start = sector;
    started_.back() = true;
}

void ImageLayout::silence(uint64_t samples) {
    if (samples == 0 || !ok()) return;
    disc_.segments.push_back(ImageSegment{.start = cursor_, .length = samples});
    grow(samples);
}

void ImageLayout::data(int file, uint64_t byteOffset, uint64_t samples, uint32_t sectorSize, bool audio, bool swap) {
    if (samples == 0 || !ok()) return;
    disc_.segments.push_back(ImageSegment{.start = cursor_,
                                          .length = std::min(samples, kMaxDiscSamples + 1),
                                          .file = file,
                                          .byteOffset = byteOffset,
                                          .sectorSize = sectorSize,
                                          .audio = audio,
                                          .swap = swap});
    grow(samples);
}

void ImageLayout::padToSector() {
    // The gap gets no segment. At sample 1000 the rest is 412, so the cursor moves on 176 to 1176,
    // where sector 2 starts.
    uint64_t rest = cursor_ % kSamplesPerFrame;
    if (rest) grow(kSamplesPerFrame - rest);
}

void ImageLayout::setDiscText(std::string title, std::string performer) {
    disc_.toc.title = discText(title);
    disc_.toc.performer = discText(performer);
}

std::string discText(std::string_view raw) {
    return codepage::cutUtf8(codepage::textAsUtf8(raw), kMaxTitleBytes);
}

ImageLayoutResult ImageLayout::finish() {
    padToSector();
    Toc& toc = disc_.toc;
    if (ok() && toc.tracks.empty()) fail("the image has no track");
    toc.leadout = sector();
    for (int t = 1; ok() && t <= toc.count(); ++t) {
        std::string name = "TRACK " + std::to_string(labels_[size_t(t - 1)]);
        if (!started_[size_t(t - 1)]) fail(name + " has no start");
        else if (toc.end(t) <= toc.start(t)) fail(name + " has no length");
    }
    if (!ok()) return {.status = kernel::failure(EINVAL, error_)};
    return {.disc = std::move(disc_)};
}

std::string msfText(uint32_t frames) {
    // Minutes are not carried into hours: 10000 frames give 2 minutes, 13 seconds and 25 frames,
    // "02:13:25".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", frames / (60 * kFramesPerSecond), frames / kFramesPerSecond % 60,
                  frames % kFramesPerSecond);
    return buf;
}

std::optional<uint64_t> parseDecimal(std::string_view s, size_t maxDigits) {
    // Up to 19 digits cannot overflow 64 bits; leading zeros count as digits too.
    if (s.empty() || s.size() > maxDigits) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + uint64_t(c - '0');
    }
    return v;
}

std::optional<uint32_t> parseMsf(std::string_view s) {
    size_t a = s.find(':');
    if (a == std::string_view::npos) return std::nullopt;
    size_t b = s.find(':', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    auto m = parseDecimal(s.substr(0, a), 3);
    auto sec = parseDecimal(s.substr(a + 1, b - a - 1), 2);
    // A third colon would land in this part and be refused as a non-digit.
    auto f = parseDecimal(s.substr(b + 1), 2);
    if (!m || !sec || !f || *sec > 59 || *f > 74) return std::nullopt;
    return uint32_t((*m * 60 + *sec) * kFramesPerSecond + *f);
}

std::string upperCase(std::string_view s) {
    std::string u(s);
    // toupper is undefined for most negative values, which a plain char may hold for bytes above
    // 127.
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return u;
}

}  // namespace korva::mm
