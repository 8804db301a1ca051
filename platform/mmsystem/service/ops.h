// The requests of the CD audio service and their fields: the device backend's calls, one
// request each, encoded the same way by the client and the service.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/service/wire.h"

namespace korva::cdd {

enum class Op : uint16_t {
    Open = 1,          // shareable u8, drive text, base dir text -> error u32, device u16, message text
    Close = 2,         // device u16 -> error u32
    Command = 3,       // device u16, DeviceCommand -> error u32, value u32
    AuxNumDevs = 4,    // -> count u16
    AuxGetDevCaps = 5, // device u16 -> result u16, AUXCAPS fields
    AuxGetVolume = 6,  // device u16 -> result u16, volume u32
    AuxSetVolume = 7,  // device u16, volume u32 -> result u16
    DiscText = 8,      // device u16, track u16, what u16 -> error u32, text
};

struct OpenRequest {
    bool shareable = false;
    std::string drive;    // SYSTEM.INI's [cdaudio] drive value
    std::string baseDir;  // where relative paths in `drive` are taken from
};

struct OpenReply {
    uint32_t error = 0;
    uint16_t device = 0;
    std::string message;  // why the open failed, for the user
};

void put(Writer& w, const OpenRequest& v);
bool get(Reader& r, OpenRequest& v);
void put(Writer& w, const OpenReply& v);
bool get(Reader& r, OpenReply& v);

void put(Writer& w, const mm::DeviceCommand& v);
bool get(Reader& r, mm::DeviceCommand& v);
void put(Writer& w, const mm::DeviceReply& v);
bool get(Reader& r, mm::DeviceReply& v);

void put(Writer& w, const AUXCAPS& v);
bool get(Reader& r, AUXCAPS& v);

}  // namespace korva::cdd
