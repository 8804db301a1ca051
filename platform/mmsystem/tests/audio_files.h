// Audio files made in a test's own directory: raw CD audio, WAVE and FLAC, holding a known
// pattern so that what comes back can be checked sample by sample.
#pragma once

#include <FLAC/stream_encoder.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/temp_dir.h"

namespace korva::mm::testing {

using korva::testing::TempDir;

// Interleaved stereo samples: file `tag`'s pattern, distinct from sample to sample and
// from file to file.
inline std::vector<int16_t> pattern(int tag, size_t samples) {
    std::vector<int16_t> v(samples * 2);
    for (size_t i = 0; i < samples; ++i) {
        v[2 * i] = int16_t((tag * 4001 + int64_t(i) * 7) % 30011 - 15000);
        v[2 * i + 1] = int16_t((tag * 977 - int64_t(i) * 13) % 29989);
    }
    return v;
}

inline std::string leBytes(const std::vector<int16_t>& v, bool bigEndian = false) {
    std::string b(v.size() * 2, '\0');
    for (size_t i = 0; i < v.size(); ++i) {
        auto u = uint16_t(v[i]);
        b[2 * i + (bigEndian ? 1 : 0)] = char(u & 0xFF);
        b[2 * i + (bigEndian ? 0 : 1)] = char(u >> 8);
    }
    return b;
}

inline std::string le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }

// A WAVE file with a LIST chunk of odd length before its data, as tag editors leave.
inline std::string waveBytes(const std::vector<int16_t>& v, uint16_t channels = 2, uint32_t rate = 44100) {
    std::string data = leBytes(v);
    std::string fmt = le16(1) + le16(channels) + le32(rate) + le32(rate * 2 * channels) + le16(2 * channels) + le16(16);
    std::string list = "LIST" + le32(3) + "abc" + std::string(1, '\0');
    std::string body = "WAVE" + ("fmt " + le32(uint32_t(fmt.size())) + fmt) + list + "data" +
                       le32(uint32_t(data.size())) + data;
    return "RIFF" + le32(uint32_t(body.size())) + body;
}

inline bool writeFlac(const std::string& path, const std::vector<int16_t>& v) {
    FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(e, 2);
    FLAC__stream_encoder_set_bits_per_sample(e, 16);
    FLAC__stream_encoder_set_sample_rate(e, 44100);
    FLAC__stream_encoder_set_compression_level(e, 5);
    FLAC__stream_encoder_set_total_samples_estimate(e, v.size() / 2);
    bool ok = FLAC__stream_encoder_init_file(e, path.c_str(), nullptr, nullptr) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    std::vector<FLAC__int32> wide(v.begin(), v.end());
    ok = ok && FLAC__stream_encoder_process_interleaved(e, wide.data(), unsigned(v.size() / 2));
    ok = FLAC__stream_encoder_finish(e) && ok;
    FLAC__stream_encoder_delete(e);
    return ok;
}

}  // namespace korva::mm::testing
