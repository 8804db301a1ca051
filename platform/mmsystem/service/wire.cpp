/*
 * Turns message fields into little-endian bytes and back. Writer gathers a body, and frame() puts
 * its 32-bit length in front. On the receiving side, FrameBuffer cuts whole bodies out of the
 * stream, and Reader walks one body with a cursor and a failure flag that, once cleared, stays
 * cleared.
 */
#include "platform/mmsystem/service/wire.h"

#include <algorithm>
#include <cstring>

namespace korva::cdd {

Writer& Writer::u8(uint8_t v) {
    body_.push_back(v);
    return *this;
}

Writer& Writer::u16(uint16_t v) {
    body_.push_back(static_cast<uint8_t>(v));
    body_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

Writer& Writer::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) body_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

Writer& Writer::append(const Writer& block) {
    body_.insert(body_.end(), block.body_.begin(), block.body_.end());
    return *this;
}

Writer& Writer::text(std::string_view s) {
    // Cut before the length is written, so the prefix matches the bytes that follow and fits 16
    // bits.
    s = s.substr(0, kMaxText);
    u16(static_cast<uint16_t>(s.size()));
    body_.insert(body_.end(), s.begin(), s.end());
    return *this;
}

std::vector<uint8_t> Writer::frame() const {
    std::vector<uint8_t> out(4 + body_.size());
    uint32_t n = static_cast<uint32_t>(body_.size());
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(n >> (8 * i));
    std::copy(body_.begin(), body_.end(), out.begin() + 4);
    return out;
}

bool Reader::take(size_t n) {
    // The subtraction cannot wrap: pos_ moves only after a successful take(), so it never passes
    // the end.
    if (!ok_ || data_.size() - pos_ < n) {
        ok_ = false;
        return false;
    }
    return true;
}

uint8_t Reader::u8() {
    if (!take(1)) return 0;
    return data_[pos_++];
}

uint16_t Reader::u16() {
    if (!take(2)) return 0;
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t Reader::u32() {
    if (!take(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
}

std::string Reader::text() {
    uint16_t n = u16();
    // Refuses an overlong text even when all its bytes are present; take() then fails on the
    // cleared flag.
    if (n > kMaxText) ok_ = false;
    if (!take(n)) return {};
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
    pos_ += n;
    return s;
}

FrameBuffer::State FrameBuffer::next(std::vector<uint8_t>& body) {
    if (buf_.size() < 4) return State::NeedMore;
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(buf_[i]) << (8 * i);
    // Checked before waiting for the body, so a bad length is reported from four bytes alone.
    if (n == 0 || n > kMaxBody) return State::BadLength;
    // A length of 3 needs 7 buffered bytes; until then the buffer is left untouched.
    if (buf_.size() < 4 + size_t{n}) return State::NeedMore;
    body.assign(buf_.begin() + 4, buf_.begin() + 4 + n);
    buf_.erase(buf_.begin(), buf_.begin() + 4 + n);
    return State::Ready;
}

}  // namespace korva::cdd
