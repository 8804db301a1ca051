// The requests' encodings as services and clients of every version since the first put
// them on the wire: the table must not change a byte of them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/mmsystem/service/ops.h"

namespace korva::cdd {
namespace {

// Pins the wire layout of the request, reply and state records by comparing encoded values with
// byte lists written out by hand, and checks which records and request numbers are refused.
// `encoded` writes a value through a Writer of its own and returns the body; `roundTrip` decodes
// bytes and encodes the result again, so a field misplaced in reading shows as differing bytes.
// The tests share no state and need no running service.
template <class T>
std::vector<uint8_t> encoded(const T& v) {
    Writer w;
    put(w, v);
    return w.body();
}

// Decodes `bytes` whole and encodes the result again.
template <class T>
std::vector<uint8_t> roundTrip(const std::vector<uint8_t>& bytes) {
    Reader r(bytes);
    T v{};
    // EXPECT, since ASSERT cannot be used in a function that returns a value. After a failed read
    // the encoding of whatever `v` then holds is still returned for the caller to compare.
    EXPECT_TRUE(getWhole(r, v));
    return encoded(v);
}

using Bytes = std::vector<uint8_t>;

TEST(Ops, EveryRequestOfVersion1KeepsItsBytes) {
    // Nearly every byte differs, so a swapped field or byte order shows: `dwSupport` 0x090A0B0C
    // must come out as 0C 0B 0A 09.
    AUXCAPS caps{};
    caps.wMid = 0x0102;
    caps.wPid = 0x0304;
    caps.vDriverVersion = 0x0506;
    std::strcpy(caps.szPname, "CD");
    caps.wTechnology = 0x0708;
    caps.dwSupport = 0x090A0B0C;
    mm::DeviceCommand play{.message = 0x0806, .flags = 0x00010005, .hasBlock = true, .window = 0x4242,
                           .from = 0x01020304, .to = 0x05060708, .item = 9, .track = 10, .timeFormat = 11};
    struct Case {
        const char* name;
        Bytes got, want;
    };
    // Numbers go low byte first, and a text is a two-byte length and its characters without a
    // terminator: "ab" is 2, 0, 'a', 'b'. The read-back checks below pick cases by index (0, 4 and
    // 8), so a new case belongs at the end.
    const Case cases[] = {
        {"open", encoded(OpenRequest{true, "ab", "/"}), {1, 2, 0, 'a', 'b', 1, 0, '/'}},
        {"open reply", encoded(OpenReply{0x11223344, 0x0506, "no"}),
         {0x44, 0x33, 0x22, 0x11, 6, 5, 2, 0, 'n', 'o'}},
        {"close", encoded(DeviceArgs{0x0102}), {2, 1}},
        {"close reply", encoded(ErrorReply{0x01020304}), {4, 3, 2, 1}},
        {"command", encoded(CommandArgs{0x0001, play}),
         {1, 0, 0x06, 0x08, 5, 0, 1, 0, 1, 0x42, 0x42, 4, 3, 2, 1, 8, 7, 6, 5,
          9, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0}},
        {"command reply", encoded(mm::DeviceReply{0x01020304, 0x05060708}), {4, 3, 2, 1, 8, 7, 6, 5}},
        {"aux count", encoded(NoArgs{}), {}},
        {"aux count reply", encoded(CountReply{3}), {3, 0}},
        {"aux caps reply", encoded(CapsReply{0x0001, caps}),
         {1, 0, 2, 1, 4, 3, 6, 5, 2, 0, 'C', 'D', 8, 7, 0x0C, 0x0B, 0x0A, 0x09}},
        {"aux volume reply", encoded(VolumeReply{0, 0x4000C000}), {0, 0, 0x00, 0xC0, 0x00, 0x40}},
        {"aux set volume", encoded(VolumeArgs{1, 0x4000C000}), {1, 0, 0x00, 0xC0, 0x00, 0x40}},
        {"aux set volume reply", encoded(ResultReply{7}), {7, 0}},
        {"disc text", encoded(DiscTextArgs{1, 2, 3}), {1, 0, 2, 0, 3, 0}},
        {"disc text reply", encoded(TextReply{0, "T"}), {0, 0, 0, 0, 1, 0, 'T'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
    // And they read back as written.
    EXPECT_EQ(roundTrip<CommandArgs>(cases[4].want), cases[4].want);
    EXPECT_EQ(roundTrip<CapsReply>(cases[8].want), cases[8].want);
    EXPECT_EQ(roundTrip<OpenRequest>(cases[0].want), cases[0].want);
}

TEST(Ops, ARecordIsReadWholeOrRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Each record breaks one rule. The first announces two characters and holds one; the second is
    // complete after five bytes (a bool and two empty texts) and has a sixth; the third has the
    // right length, so only its bool can refuse it.
    const Case cases[] = {
        {"short", {1, 2, 0, 'a'}},
        {"a byte too many", {1, 0, 0, 0, 0, 0}},
        {"a bool that is not 0 or 1", {2, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(c.bytes);
        OpenRequest v;
        EXPECT_FALSE(getWhole(r, v));
    }
    Bytes longName = {1, 0, 2, 0, 3, 0, 32, 0};
    longName.resize(longName.size() + 32, 'x');
    longName.insert(longName.end(), {0, 0, 0, 0, 0, 0});
    Reader r(longName);
    CapsReply caps;
    EXPECT_FALSE(getWhole(r, caps)) << "a name that leaves no room for its terminator";
}

// A service of this build serves its own version's requests and no later one.
TEST(Ops, RequestsAreKnownFromTheVersionThatBroughtThem) {
    // Each request is tried in the version before the one that brought it and in that version
    // itself: DiscText in 1 and 2, Watch in 2 and 3.
    EXPECT_TRUE(knownRequest(op::Open::number, 1));
    EXPECT_FALSE(knownRequest(op::DiscText::number, 1));
    EXPECT_TRUE(knownRequest(op::DiscText::number, 2));
    EXPECT_FALSE(knownRequest(op::Watch::number, 2));
    EXPECT_TRUE(knownRequest(op::Watch::number, 3));
    // Numbers that belong to no request are unknown even in the newest version.
    EXPECT_FALSE(knownRequest(0, kProtocolVersion));
    EXPECT_FALSE(knownRequest(999, kProtocolVersion));
    EXPECT_EQ(kProtocolVersion, 3);
}

// The State message's record, as version 3 puts it on the wire; a list longer than it may
// be is refused.
TEST(Ops, AWatchStateKeepsItsBytes) {
    WatchState state{.known = true, .mode = 526, .mediaPresent = 1, .tracks = {{150, true}, {0x01020304, false}},
                     .leadout = 0x0A0B, .playing = true, .moving = true, .position = 300, .playEnd = 0x0A0B,
                     .atUs = 0x0102030405060708, .aux = {{0, 0x4000C000}}};
    // Both lists start with a two-byte count. A track takes five bytes, its number and a flag; an
    // aux entry takes six. Mode 526 is 0x020E, hence 0E 02 00 00, and position 300 is 0x012C,
    // hence 2C 01 00 00.
    const Bytes want = {1, 0x0E, 2, 0, 0, 1, 0, 0, 0,  // known, mode, media present
                        2, 0, 150, 0, 0, 0, 1, 4, 3, 2, 1, 0,  // two tracks
                        0x0B, 0x0A, 0, 0, 1, 1, 0x2C, 1, 0, 0, 0x0B, 0x0A, 0, 0,  // leadout, playing, moving, position, end
                        8, 7, 6, 5, 4, 3, 2, 1,  // atUs
                        1, 0, 0, 0, 0x00, 0xC0, 0x00, 0x40};  // one aux device
    EXPECT_EQ(encoded(state), want);
    EXPECT_EQ(roundTrip<WatchState>(want), want);
    Writer tooMany;
    // The fields before the tracks at their wire widths (1, 4 and 4 bytes), then a count one above
    // the limit. `kMaxItems + 1` must fit 16 bits, or the cast would wrap it to a small count.
    tooMany.u8(1).u32(526).u32(1).u16(uint16_t(kMaxItems + 1));
    Reader r(tooMany.body());
    WatchState v;
    EXPECT_FALSE(getWhole(r, v));
}

}  // namespace
}  // namespace korva::cdd
