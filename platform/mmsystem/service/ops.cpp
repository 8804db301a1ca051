/*
 * Turns request and reply structs into message fields and back, in put/get pairs. Fields are read
 * by position, so both halves of a pair must change together, in order and width. A get that
 * returns false may already have overwritten its target.
 */
#include "platform/mmsystem/service/ops.h"

#include <cstring>

namespace korva::cdd {

void put(Writer& w, const OpenRequest& v) {
    w.u8(v.shareable ? 1 : 0).text(v.drive).text(v.baseDir);
}

bool get(Reader& r, OpenRequest& v) {
    uint8_t shareable = r.u8();
    v.shareable = shareable != 0;
    v.drive = r.text();
    v.baseDir = r.text();
    // A flag byte must be 0 or 1: a 2 sets shareable, yet the request is refused.
    return r.ok() && shareable <= 1;
}

void put(Writer& w, const OpenReply& v) { w.u32(v.error).u16(v.device).text(v.message); }

bool get(Reader& r, OpenReply& v) {
    v.error = r.u32();
    v.device = r.u16();
    v.message = r.text();
    return r.ok();
}

void put(Writer& w, const mm::DeviceCommand& v) {
    w.u16(v.message).u32(v.flags).u8(v.hasBlock ? 1 : 0).u16(v.window);
    w.u32(v.from).u32(v.to).u32(v.item).u32(v.track).u32(v.timeFormat);
}

bool get(Reader& r, mm::DeviceCommand& v) {
    v.message = r.u16();
    v.flags = r.u32();
    uint8_t block = r.u8();
    v.hasBlock = block != 0;
    v.window = r.u16();
    v.from = r.u32();
    v.to = r.u32();
    v.item = r.u32();
    v.track = r.u32();
    v.timeFormat = r.u32();
    return r.ok() && block <= 1;
}

void put(Writer& w, const mm::DeviceReply& v) { w.u32(v.error).u32(v.value); }

bool get(Reader& r, mm::DeviceReply& v) {
    v.error = r.u32();
    v.value = r.u32();
    return r.ok();
}

void put(Writer& w, const AUXCAPS& v) {
    // Bounded by the array, so a name without a terminator is not read past its end.
    size_t n = strnlen(v.szPname, sizeof v.szPname);
    w.u16(v.wMid).u16(v.wPid).u16(v.vDriverVersion).text(std::string_view(v.szPname, n));
    w.u16(v.wTechnology).u32(v.dwSupport);
}

bool get(Reader& r, AUXCAPS& v) {
    // The zeroing also supplies the name's terminator, which the memcpy below does not copy.
    v = {};
    v.wMid = r.u16();
    v.wPid = r.u16();
    v.vDriverVersion = r.u16();
    std::string name = r.text();
    v.wTechnology = r.u16();
    v.dwSupport = r.u32();
    // A name as long as the array is refused, leaving room for the final zero.
    if (!r.ok() || name.size() >= sizeof v.szPname) return false;
    std::memcpy(v.szPname, name.data(), name.size());
    return true;
}

}  // namespace korva::cdd
