#include "platform/mmsystem/service/ops.h"

#include <cstring>

namespace korva::cdd {

// The name goes as a text, cut at its terminator; a name holding a NUL is refused.
void put(Writer& w, const AUXCAPS& v) {
    // Bounded by the array, so a name without a terminator is not read past its end.
    size_t n = strnlen(v.szPname, sizeof v.szPname);
    w.u16(v.wMid).u16(v.wPid).u16(v.vDriverVersion).text(std::string_view(v.szPname, n));
    w.u16(v.wTechnology).u32(v.dwSupport);
}

bool get(Reader& r, AUXCAPS& v) {
    v = {};
    v.wMid = r.u16();
    v.wPid = r.u16();
    v.vDriverVersion = r.u16();
    std::string name = r.text();
    v.wTechnology = r.u16();
    v.dwSupport = r.u32();
    if (!r.ok() || name.size() >= sizeof v.szPname || name.find('\0') != std::string::npos) return false;
    std::memcpy(v.szPname, name.data(), name.size());
    return true;
}

}  // namespace korva::cdd
