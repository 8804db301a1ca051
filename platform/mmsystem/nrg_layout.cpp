#include "platform/mmsystem/nrg_layout.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/mmsystem/image_file.h"

namespace korva::mm {
namespace {

// The chunk list sits at the image's end; a larger one is no image's.
constexpr uint64_t kMaxChunks = 1 << 20;

uint64_t bigEndian(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

bool readAt(int fd, uint64_t at, size_t n, uint8_t* out) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, out + done, n - done, off_t(at + done));
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

int fromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0f); }

}  // namespace

NrgLayout readNrgLayout(const std::string& path) {
    RegularFile file = openRegularFile(path);
    if (!file.fd.ok() || file.size < 12) return {};
    int fd = file.fd.get();
    // The footer: "NER5" and a 64-bit offset of the chunks (version 2), or "NERO" and a
    // 32-bit one (version 1).
    uint8_t tail[12];
    if (!readAt(fd, file.size - 12, 12, tail)) return {};
    uint64_t first = 0, end = 0;
    if (std::memcmp(tail, "NER5", 4) == 0) {
        first = bigEndian(tail + 4, 8);
        end = file.size - 12;
    } else if (std::memcmp(tail + 4, "NERO", 4) == 0) {
        first = bigEndian(tail + 8, 4);
        end = file.size - 8;
    } else {
        return {};
    }
    if (first >= end || end - first > kMaxChunks) return {};
    std::vector<uint8_t> chunks(end - first);
    if (!readAt(fd, first, chunks.size(), chunks.data())) return {};
    NrgLayout layout;
    for (size_t at = 0; at + 8 <= chunks.size();) {
        const uint8_t* id = &chunks[at];
        uint64_t length = bigEndian(id + 4, 4);
        if (std::memcmp(id, "END!", 4) == 0 || length > chunks.size() - at - 8) break;
        const uint8_t* body = id + 8;
        // A cue entry: control and address, track and index (BCD), a reserved byte and the
        // address; track 0 is the lead-in, AA the lead-out.
        if (std::memcmp(id, "CUEX", 4) == 0 || std::memcmp(id, "CUES", 4) == 0) {
            for (uint64_t e = 0; e + 8 <= length; e += 8) {
                int track = fromBcd(body[e + 1]);
                if (body[e + 1] != 0xAA && track >= 1 && track <= 99) layout.data[track] = (body[e] & 0x40) != 0;
            }
        }
        if (std::memcmp(id, "SINF", 4) == 0 && length >= 4) layout.sessionTracks.push_back(int(bigEndian(body, 4)));
        at += 8 + length;
    }
    return layout;
}

}  // namespace korva::mm
