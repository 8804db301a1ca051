// The demo disc: a built-in disc of a few short pieces of synthesized music, made on the
// fly, so that a new user hears something at once when no drive is found.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/mmsystem/drive.h"

namespace korva::mm {

// How the disc's audio is made: into memory by a thread of low priority from the open on
// (read sectors not yet there are made as they are read), all of it before the open
// returns, or each sector as it is read.
enum class DemoRender { Ahead, BeforeOpen, OnTheFly };

std::unique_ptr<Drive> openDemoDisc(DemoRender how = DemoRender::Ahead);

// The demo disc's audio: `count` sectors from `lba` (count * 588 stereo samples).
void renderDemoSectors(uint32_t lba, uint32_t count, int16_t* out);

}  // namespace korva::mm
