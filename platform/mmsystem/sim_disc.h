// The simulated drive: discs given as track lengths in frames, a tray moved from outside,
// and audio that is a quiet test pattern, so that tests can check what reaches the output.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mmsystem/drive.h"

namespace korva::mm {

std::unique_ptr<Drive> openSimDrive();
bool isSimDrive(const Drive& drive);

// The drive's controls; false when `drive` is not the simulated drive. Inserting a disc
// also closes the tray, as a person does.
bool simInsertDisc(Drive& drive, const std::vector<uint32_t>& trackFrames);
bool simRemoveDisc(Drive& drive);
bool simSetTray(Drive& drive, bool open);

// The pattern's sample at stereo sample `index` of the disc (left; right is its negation).
int16_t simSample(uint64_t index);

}  // namespace korva::mm
