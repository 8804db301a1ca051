// The demo disc: a built-in disc of a few short pieces of synthesized music, made on the
// fly, so that a new user hears something at once when no drive is found.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/mmsystem/drive.h"

namespace korva::mm {

// The demo drive. Its audio is made as it is read, nothing at the open.
std::unique_ptr<Drive> openDemoDisc();

// The sectors a demo drive has made so far (0 for any other drive).
uint64_t demoSectorsMade(const Drive& drive);

// The demo disc's audio: `count` sectors from `lba` (count * 588 stereo samples).
void renderDemoSectors(uint32_t lba, uint32_t count, int16_t* out);

}  // namespace korva::mm
