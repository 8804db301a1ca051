// Framing and field encoding of the CD audio service's protocol.
//
// A message is a 32-bit little-endian body length followed by the body; the body starts
// with a kind byte. A connection opens with Hello (magic and version) and the service's
// Welcome with the version both speak (the lower of the two); then the client sends
// requests and the service replies in order and may send notifications in between. A
// malformed or oversized message ends that connection only; a request the service does not
// know is answered Unknown (from version 2; a version 1 service closed the connection).
// From version 3 a client may watch its device: the service then sends it a State message
// whenever what it is told changes, ahead of the reply or notification that follows the
// change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korva::cdd {

inline constexpr uint32_t kMagic = 0x4444434B;  // "KCDD"
inline constexpr size_t kMaxBody = 4096;
inline constexpr size_t kMaxText = 1024;

enum class Kind : uint8_t {
    Hello = 1,     // client: magic u32, version u16 (the newest it speaks)
    Welcome = 2,   // service: version u16 (the one spoken on this connection), pid u32
    Refused = 3,   // service: version u16 (its own), reason text; the connection then closes
    Request = 4,   // client: seq u32, op u16, arguments
    Reply = 5,     // service: seq u32, arguments
    Notify = 6,    // service: window u16, code u16, device u16
    Unknown = 7,   // service: seq u32, op u16: the request is not one it knows
    State = 8,     // service (version 3, to a client that watches): a WatchState record
};

// Appends fields to a body.
class Writer {
public:
    explicit Writer(Kind kind) { u8(static_cast<uint8_t>(kind)); }
    // A block of fields without a kind, appended to a message later.
    Writer() = default;
    Writer& append(const Writer& block);
    Writer& u8(uint8_t v);
    Writer& u16(uint16_t v);
    Writer& u32(uint32_t v);
    Writer& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    // A text of at most kMaxText bytes (longer texts are cut): u16 length, bytes.
    Writer& text(std::string_view s);
    const std::vector<uint8_t>& body() const { return body_; }
    // The framed message, ready to send.
    std::vector<uint8_t> frame() const;

private:
    std::vector<uint8_t> body_;
};

// Reads fields from a body; any read past the end marks it bad and returns 0 / "".
class Reader {
public:
    explicit Reader(std::span<const uint8_t> body) : data_(body) {}
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    std::string text();
    bool ok() const { return ok_; }
    // True when every byte was read and nothing was short: a well-formed body.
    bool complete() const { return ok_ && pos_ == data_.size(); }
    size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }

private:
    bool take(size_t n);
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Collects bytes from a stream and hands out whole bodies.
class FrameBuffer {
public:
    // BadLength: an empty or oversized body was announced; the stream cannot go on.
    enum class State { NeedMore, Ready, BadLength };
    void append(const uint8_t* data, size_t n) { buf_.insert(buf_.end(), data, data + n); }
    // Ready: `body` holds the next body, taken out of the buffer.
    State next(std::vector<uint8_t>& body);

private:
    std::vector<uint8_t> buf_;
};

}  // namespace korva::cdd
