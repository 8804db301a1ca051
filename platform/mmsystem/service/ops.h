// The requests of the CD audio service: one table from which the service's dispatch, the
// client's calls and the tests' calls all take their shape.
//
// A request is a row of KORVA_CDD_REQUESTS: its name, its number on the wire, the protocol
// version that brought it, the record of its arguments and the record of its reply. A
// record is a plain struct whose fields() lists its members in wire order; an integer is
// sent as its own width, a bool as a byte (0 or 1), a string as a text. The service
// serves a row by a member `Reply serve(op::Name, ClientId, const Args&)`.
//
// Adding a request: a row with the next number and a version one above the last row's (so
// that a client knows which services understand it), its records if none fits, and the
// service's serve() for it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/service/wire.h"

namespace korva::cdd {

// ---- Records ----

struct NoArgs {};
inline auto fields(NoArgs&) { return std::tie(); }

struct DeviceArgs {
    uint16_t device = 0;
};
inline auto fields(DeviceArgs& v) { return std::tie(v.device); }

struct OpenRequest {
    bool shareable = false;
    std::string drive;    // SYSTEM.INI's [cdaudio] drive value
    std::string baseDir;  // where relative paths in `drive` are taken from
};
inline auto fields(OpenRequest& v) { return std::tie(v.shareable, v.drive, v.baseDir); }

struct OpenReply {
    uint32_t error = 0;
    uint16_t device = 0;
    std::string message;  // why the open failed, for the user
};
inline auto fields(OpenReply& v) { return std::tie(v.error, v.device, v.message); }

// An MCI error alone.
struct ErrorReply {
    uint32_t error = 0;
};
inline auto fields(ErrorReply& v) { return std::tie(v.error); }

struct CommandArgs {
    uint16_t device = 0;
    mm::DeviceCommand command;
};
inline auto fields(mm::DeviceCommand& v) {
    return std::tie(v.message, v.flags, v.hasBlock, v.window, v.from, v.to, v.item, v.track, v.timeFormat);
}
inline auto fields(CommandArgs& v) { return std::tie(v.device, v.command); }
inline auto fields(mm::DeviceReply& v) { return std::tie(v.error, v.value); }

struct CountReply {
    uint16_t count = 0;
};
inline auto fields(CountReply& v) { return std::tie(v.count); }

// An MMSYSERR result, with what the call gives back.
struct ResultReply {
    uint16_t result = 0;
};
inline auto fields(ResultReply& v) { return std::tie(v.result); }

struct CapsReply {
    uint16_t result = 0;
    AUXCAPS caps{};
};
inline auto fields(CapsReply& v) { return std::tie(v.result, v.caps); }

struct VolumeReply {
    uint16_t result = 0;
    uint32_t volume = 0;
};
inline auto fields(VolumeReply& v) { return std::tie(v.result, v.volume); }

struct VolumeArgs {
    uint16_t device = 0;
    uint32_t volume = 0;
};
inline auto fields(VolumeArgs& v) { return std::tie(v.device, v.volume); }

struct DiscTextArgs {
    uint16_t device = 0;
    uint16_t track = 0;  // 0 for the disc
    uint16_t what = 0;   // CDTEXT_TITLE, CDTEXT_PERFORMER
};
inline auto fields(DiscTextArgs& v) { return std::tie(v.device, v.track, v.what); }

struct TextReply {
    uint32_t error = 0;
    std::string text;
};
inline auto fields(TextReply& v) { return std::tie(v.error, v.text); }

// ---- What a watching client is told (a State message) ----

struct TrackStart {
    uint32_t start = 0;  // first sector
    bool audio = true;
    bool operator==(const TrackStart&) const = default;
};
inline auto fields(TrackStart& v) { return std::tie(v.start, v.audio); }

// An auxiliary device's auxGetVolume: its result and, with MMSYSERR_NOERROR, the volume.
struct AuxVolume {
    uint16_t result = 0;
    uint32_t volume = 0;
    bool operator==(const AuxVolume&) const = default;
};
inline auto fields(AuxVolume& v) { return std::tie(v.result, v.volume); }

// The device's state as its status items give it. `known` false: the device has no drive
// and its status is to be asked. While `playing` and `moving`, the position moves on from
// `position` (taken at `atUs`, CLOCK_MONOTONIC microseconds) at 75 sectors a second up to
// `playEnd`; a play not yet heard to move (its first samples still on their way) holds.
struct WatchState {
    bool known = false;
    uint32_t mode = 0;          // MCI_STATUS_MODE
    uint32_t mediaPresent = 0;  // MCI_STATUS_MEDIA_PRESENT
    std::vector<TrackStart> tracks;  // the disc's table of contents; empty: no disc ready
    uint32_t leadout = 0;
    bool playing = false;
    bool moving = false;
    uint32_t position = 0;  // the sector the play has reached, or where it stopped
    uint32_t playEnd = 0;
    uint64_t atUs = 0;
    std::vector<AuxVolume> aux;  // one per auxiliary device, by its number
};
inline auto fields(WatchState& v) {
    return std::tie(v.known, v.mode, v.mediaPresent, v.tracks, v.leadout, v.playing, v.moving, v.position, v.playEnd,
                    v.atUs, v.aux);
}

// ---- The table ----

// X(name, number, version, arguments, reply)
#define KORVA_CDD_REQUESTS(X)                                 \
    X(Open, 1, 1, OpenRequest, OpenReply)                     \
    X(Close, 2, 1, DeviceArgs, ErrorReply)                    \
    X(Command, 3, 1, CommandArgs, mm::DeviceReply)            \
    X(AuxNumDevs, 4, 1, NoArgs, CountReply)                   \
    X(AuxGetDevCaps, 5, 1, DeviceArgs, CapsReply)             \
    X(AuxGetVolume, 6, 1, DeviceArgs, VolumeReply)            \
    X(AuxSetVolume, 7, 1, VolumeArgs, ResultReply)            \
    X(DiscText, 8, 2, DiscTextArgs, TextReply)               \
    X(Watch, 9, 3, DeviceArgs, ErrorReply)

namespace op {
#define KORVA_CDD_ROW(name_, number_, version_, Args_, Reply_) \
    struct name_ {                                             \
        static constexpr uint16_t number = number_;            \
        static constexpr uint16_t version = version_;          \
        static constexpr const char* name = #name_;            \
        using Args = Args_;                                    \
        using Reply = Reply_;                                  \
    };
KORVA_CDD_REQUESTS(KORVA_CDD_ROW)
#undef KORVA_CDD_ROW
}  // namespace op

// The version a service and a client of this build speak: that of the newest request.
// Version 2 also brought the Unknown answer and the welcome of older clients; version 3
// the State message, sent to a client that watches (Watch) before any reply or
// notification that follows a change of what it is told.
inline constexpr uint16_t kProtocolVersion = [] {
    uint16_t v = 0;
#define KORVA_CDD_ROW(name, number, version, Args, Reply) v = version > v ? version : v;
    KORVA_CDD_REQUESTS(KORVA_CDD_ROW)
#undef KORVA_CDD_ROW
    return v;
}();

// The oldest version a service of this build still welcomes.
inline constexpr uint16_t kOldestProtocolVersion = 1;

// Whether a request number is one a service speaking `version` knows.
constexpr bool knownRequest(uint16_t number, uint16_t version) {
#define KORVA_CDD_ROW(name, number_, version_, Args, Reply) \
    if (number == number_) return version_ <= version;
    KORVA_CDD_REQUESTS(KORVA_CDD_ROW)
#undef KORVA_CDD_ROW
    return false;
}

// ---- Field encoding ----

void put(Writer& w, const AUXCAPS& v);
bool get(Reader& r, AUXCAPS& v);

inline void put(Writer& w, bool v) { w.u8(v ? 1 : 0); }
inline void put(Writer& w, uint8_t v) { w.u8(v); }
inline void put(Writer& w, uint16_t v) { w.u16(v); }
inline void put(Writer& w, uint32_t v) { w.u32(v); }
inline void put(Writer& w, const std::string& v) { w.text(v); }

inline bool get(Reader& r, bool& v) {
    uint8_t b = r.u8();
    v = b != 0;
    return r.ok() && b <= 1;
}
inline bool get(Reader& r, uint8_t& v) { return v = r.u8(), r.ok(); }
inline bool get(Reader& r, uint16_t& v) { return v = r.u16(), r.ok(); }
inline bool get(Reader& r, uint32_t& v) { return v = r.u32(), r.ok(); }
inline bool get(Reader& r, std::string& v) { return v = r.text(), r.ok(); }
// Low word first.
inline void put(Writer& w, uint64_t v) { w.u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
inline bool get(Reader& r, uint64_t& v) {
    uint64_t lo = r.u32(), hi = r.u32();
    v = lo | hi << 32;
    return r.ok();
}

// A list: u16 count, then the items; at most kMaxItems are read.
inline constexpr size_t kMaxItems = 256;

template <class T>
void put(Writer& w, const std::vector<T>& v) {
    size_t n = std::min(v.size(), kMaxItems);
    w.u16(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) put(w, v[i]);
}

template <class T>
bool get(Reader& r, std::vector<T>& v) {
    uint16_t n = r.u16();
    v.clear();
    if (!r.ok() || n > kMaxItems) return false;
    v.resize(n);
    for (T& item : v)
        if (!get(r, item)) return false;
    return true;
}

template <class T>
concept Record = requires(T& v) { fields(v); };

template <Record T>
void put(Writer& w, const T& v) {
    std::apply([&w](const auto&... f) { (put(w, f), ...); }, fields(const_cast<T&>(v)));
}

// Reads every field; false when one is short or out of range.
template <Record T>
bool get(Reader& r, T& v) {
    bool ok = true;
    std::apply([&](auto&... f) { ((ok = get(r, f) && ok), ...); }, fields(v));
    return ok && r.ok();
}

// A whole body holding one record and nothing after it.
template <Record T>
bool getWhole(Reader& r, T& v) {
    return get(r, v) && r.complete();
}

// ---- The service's dispatch ----

enum class Served {
    Answered,   // the reply's fields are written
    Malformed,  // the arguments were not those of the request
    Unknown,    // no request of this number in the version served
};

template <class Request, class Handler, class Client>
Served serveRow(Handler& handler, Client client, Reader& args, Writer& reply) {
    typename Request::Args a{};
    if (!getWhole(args, a)) return Served::Malformed;
    put(reply, handler.serve(Request{}, client, std::as_const(a)));
    return Served::Answered;
}

// Decodes request `number` for a service speaking `version`, has `handler` serve it and
// writes its reply.
template <class Handler, class Client>
Served serveRequest(Handler& handler, Client client, uint16_t number, uint16_t version, Reader& args,
                    Writer& reply) {
    if (!knownRequest(number, version)) return Served::Unknown;
    switch (number) {
#define KORVA_CDD_ROW(name, number_, version_, Args, Reply) \
    case number_:                                           \
        return serveRow<op::name>(handler, client, args, reply);
        KORVA_CDD_REQUESTS(KORVA_CDD_ROW)
#undef KORVA_CDD_ROW
    }
    return Served::Unknown;
}

}  // namespace korva::cdd
