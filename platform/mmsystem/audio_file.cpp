/*
 * Opens files as byte sources that can be read from any offset, and turns down WAVE and FLAC audio
 * that is not 44100 Hz, 16-bit stereo. The first four bytes choose the path: a WAVE file is walked
 * chunk by chunk to its data, which is then served straight from the file like a raw one, while a
 * FLAC file goes through a decoder whose latest block is kept in memory. The open descriptor moves
 * along that path into the source returned. Reads clear the output first, so whatever lies past
 * the end stays 0.
 */
#include "platform/mmsystem/audio_file.h"

#include <FLAC/stream_decoder.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/mmsystem/image_file.h"

namespace korva::mm {
namespace {

using kernel::Fd;

// Reads exactly n bytes at `offset` unless the file ends first; returns the count or -1.
ssize_t preadFull(int fd, uint8_t* out, size_t n, uint64_t offset) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, out + done, n - done, off_t(offset + done));
        // A signal can interrupt the call before any byte arrives; trying again keeps that from
        // counting as a read error.
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        // The end of the file is no error here: the caller gets a count below n and has to compare
        // it.
        if (r == 0) break;
        done += size_t(r);
    }
    return ssize_t(done);
}

// Serves the size_ bytes that begin at base_. It keeps no read position, so reads may come in any
// order.
class RawFile : public PcmSource {
public:
    RawFile(Fd fd, uint64_t size, uint64_t base) : fd_(std::move(fd)), size_(size), base_(base) {}
    uint64_t bytes() const override { return size_; }
    bool read(uint64_t offset, size_t n, uint8_t* out) override {
        std::memset(out, 0, n);
        if (offset >= size_) return true;
        // With size_ 1000, offset 900 and n 200, 100 bytes are read and the other 100 stay 0. The
        // check above keeps the subtraction from wrapping.
        size_t want = size_t(std::min<uint64_t>(n, size_ - offset));
        // Short of the size the file had when opened: it was cut while it plays.
        return preadFull(fd_.get(), out, want, base_ + offset) == ssize_t(want);
    }

private:
    Fd fd_;
    uint64_t size_;
    uint64_t base_;  // where the bytes start in the file (a WAVE file's data chunk)
};

// Built from single bytes, so neither the host's byte order nor the alignment of p matters.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

PcmOpen openWave(Fd fd, uint64_t fileSize, const std::string& path) {
    uint8_t head[12];
    if (preadFull(fd.get(), head, 12, 0) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return {.error = "\"" + path + "\" is not a WAVE file"};
    uint64_t at = 12;
    bool haveFormat = false;
    // The count bounds the walk through a file of countless tiny chunks. The other condition keeps
    // body within the file, so fileSize - body below cannot wrap.
    for (int chunks = 0; chunks < 1000 && at + 8 <= fileSize; ++chunks) {
        uint8_t ch[8];
        if (preadFull(fd.get(), ch, 8, at) != 8) break;
        uint64_t size = le32(ch + 4);
        uint64_t body = at + 8;
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            uint8_t f[40] = {};
            // A failed read's -1 is below 16 and ends here too.
            if (size < 16 || preadFull(fd.get(), f, size_t(std::min<uint64_t>(size, 40)), body) < 16)
                return {.error = "\"" + path + "\" has a broken format chunk"};
            uint16_t tag = le16(f);
            // The extensible form, tag 0xFFFE, holds the real format at the start of its subformat
            // field, at byte 24, so the chunk must have its full 40 bytes.
            bool pcm = tag == 1 || (tag == 0xFFFE && size >= 40 && le16(f + 24) == 1);
            if (!pcm || le16(f + 2) != 2 || le32(f + 4) != 44100 || le16(f + 14) != 16)
                return {.error = "\"" + path + "\" is not 44100 Hz 16-bit stereo PCM"};
            haveFormat = true;
        } else if (std::memcmp(ch, "data", 4) == 0) {
            if (!haveFormat) return {.error = "\"" + path + "\" has its data before its format"};
            // A writer that never finished leaves the size 0 or too large: the data runs to
            // the end of the file.
            uint64_t len = (size == 0 || body + size > fileSize) ? fileSize - body : size;
            // Keeps whole stereo samples of 4 bytes: a length of 1003 becomes 1000.
            len &= ~uint64_t(3);
            return {.source = std::make_unique<RawFile>(std::move(fd), len, body)};
        }
        // Chunks are padded to an even length, which size leaves out: a 5-byte chunk at 12 has its
        // body at 20, and the next chunk starts at 26.
        at = body + size + (size & 1);
    }
    return {.error = "\"" + path + "\" has no audio data"};
}

// A FLAC file, decoded on demand; reads that follow each other decode straight on, others
// seek.
class FlacFile : public PcmSource {
public:
    // The decoder reads the file that was checked, through a stream of its own.
    static PcmOpen open(Fd fd, const std::string& path) {
        // The object stays at one heap address when f is moved into the result, so the pointer the
        // decoder gets as client data remains valid.
        auto f = std::unique_ptr<FlacFile>(new FlacFile);
        f->decoder_ = FLAC__stream_decoder_new();
        if (!f->decoder_) return {.error = "out of memory for the FLAC decoder"};
        FILE* stream = ::fdopen(fd.get(), "rb");
        if (!stream) return {.error = "\"" + path + "\" cannot be opened as FLAC"};
        // Only once fdopen has succeeded does the stream own the descriptor; before that, fd must
        // keep it.
        fd.release();
        // From a start on, the decoder owns the stream and closes it.
        if (FLAC__stream_decoder_init_FILE(f->decoder_, stream, &FlacFile::onWrite, &FlacFile::onMetadata,
                                           &FlacFile::onError, f.get()) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            std::fclose(stream);
            return {.error = "\"" + path + "\" cannot be opened as FLAC"};
        }
        // This call runs onMetadata, which fills in the fields checked below.
        if (!FLAC__stream_decoder_process_until_end_of_metadata(f->decoder_) || !f->haveInfo_)
            return {.error = "\"" + path + "\" is not a readable FLAC file"};
        if (f->rate_ != 44100 || f->channels_ != 2 || f->bits_ != 16)
            return {.error = "\"" + path + "\" is not 44100 Hz 16-bit stereo FLAC"};
        // STREAMINFO gives 0 for an unknown length, but bytes() and the loop in read() need the
        // real one.
        if (f->total_ == 0) return {.error = "\"" + path + "\" does not give its length"};
        return {.source = std::move(f)};
    }

    ~FlacFile() override {
        if (decoder_) FLAC__stream_decoder_delete(decoder_);
    }

    uint64_t bytes() const override { return total_ * 4; }

    bool read(uint64_t offset, size_t n, uint8_t* out) override {
        std::memset(out, 0, n);
        // Works in whole stereo samples, so offset and n must be multiples of 4: offset 2352 is
        // sample 588.
        uint64_t sample = offset / 4;
        size_t count = n / 4;
        size_t done = 0;
        int seeks = 0;
        while (done < count && sample + done < total_) {
            uint64_t want = sample + done;
            // With a block of 4096 samples from 4096 on, sample 5000 is found at index 904, and up
            // to 3192 samples can be copied.
            if (want >= bufStart_ && want < bufStart_ + bufSamples()) {
                size_t from = size_t(want - bufStart_);
                size_t k = std::min(count - done, bufSamples() - from);
                copyOut(from, k, out + 4 * done);
                done += k;
                continue;
            }
            // The sample just after the block needs no seek, nor does sample 0 on a fresh decoder,
            // whose empty block ends at 0. After an error the decoder's position is in doubt, so a
            // seek comes first.
            if (want != bufStart_ + bufSamples() || failed_) {
                if (++seeks > 2) return false;  // the seek does not land where asked
                failed_ = false;
                if (!FLAC__stream_decoder_seek_absolute(decoder_, want)) {
                    // A failed seek leaves the decoder in an error state that a flush must clear
                    // before it can decode again.
                    FLAC__stream_decoder_flush(decoder_);
                    return false;
                }
                // The seek delivers the frame that holds the target.
                if (want >= bufStart_ && want < bufStart_ + bufSamples()) continue;
            }
            uint64_t before = bufStart_ + bufSamples();
            if (!FLAC__stream_decoder_process_single(decoder_)) return false;
            // failed_ stays set, which makes the next read that needs decoding seek first.
            if (failed_) return false;
            if (bufStart_ + bufSamples() == before &&
                FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM)
                break;  // shorter than it said: the rest is silence
        }
        return true;
    }

private:
    FlacFile() = default;

    size_t bufSamples() const { return buf_.size() / 2; }

    // Writes the low byte first on any host: -2 becomes FE FF.
    void copyOut(size_t from, size_t k, uint8_t* out) const {
        for (size_t i = 0; i < 2 * k; ++i) {
            auto v = uint16_t(buf_[2 * from + i]);
            out[2 * i] = uint8_t(v & 0xFF);
            out[2 * i + 1] = uint8_t(v >> 8);
        }
    }

    static FLAC__StreamDecoderWriteStatus onWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[], void* client) {
        auto* self = static_cast<FlacFile*>(client);
        // Each frame carries its own format, so the check made on STREAMINFO in open() does not
        // cover it.
        if (frame->header.channels != 2 || frame->header.bits_per_sample != 16) {
            self->failed_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        uint32_t n = frame->header.blocksize;
        // Each block replaces the last one, and its length may differ. The decoder's buffers hold
        // one channel each and last only for this call, so the samples are copied and interleaved.
        self->buf_.resize(size_t(n) * 2);
        for (uint32_t i = 0; i < n; ++i) {
            self->buf_[2 * i] = int16_t(buffer[0][i]);
            self->buf_[2 * i + 1] = int16_t(buffer[1][i]);
        }
        self->bufStart_ = frame->header.number.sample_number;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* client) {
        auto* self = static_cast<FlacFile*>(client);
        if (m->type != FLAC__METADATA_TYPE_STREAMINFO) return;
        self->haveInfo_ = true;
        self->rate_ = m->data.stream_info.sample_rate;
        self->channels_ = m->data.stream_info.channels;
        self->bits_ = m->data.stream_info.bits_per_sample;
        self->total_ = m->data.stream_info.total_samples;
    }

    static void onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
        // Only leaves a mark: the decoder may carry on after an error, and read() looks at the
        // flag once the call returns.
        static_cast<FlacFile*>(client)->failed_ = true;
    }

    FLAC__StreamDecoder* decoder_ = nullptr;
    bool haveInfo_ = false;
    bool failed_ = false;
    uint32_t rate_ = 0, channels_ = 0, bits_ = 0;
    // Counts stereo samples, 4 bytes each: 44100 of them make 176400 bytes.
    uint64_t total_ = 0;
    std::vector<int16_t> buf_;
    uint64_t bufStart_ = 0;
};

}  // namespace

PcmOpen openRawFile(const std::string& path) {
    RegularFile file = openRegularFile(path);
    if (!file.fd.ok()) return {.error = file.error};
    return {.source = std::make_unique<RawFile>(std::move(file.fd), file.size, 0)};
}

PcmOpen openWaveOrFlac(const std::string& path) {
    RegularFile file = openRegularFile(path);
    if (!file.fd.ok()) return {.error = file.error};
    uint8_t magic[4] = {};
    // Reading by offset leaves the descriptor's own position alone, which the FLAC stream later
    // starts from.
    if (preadFull(file.fd.get(), magic, 4, 0) != 4) return {.error = "\"" + path + "\" is too short for an audio file"};
    if (std::memcmp(magic, "fLaC", 4) == 0) return FlacFile::open(std::move(file.fd), path);
    if (std::memcmp(magic, "RIFF", 4) == 0) return openWave(std::move(file.fd), file.size, path);
    return {.error = "\"" + path + "\" is neither a WAVE nor a FLAC file"};
}

}  // namespace korva::mm
