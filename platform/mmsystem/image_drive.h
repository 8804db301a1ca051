// Disc images read by this layer as drives: CUE sheets (cue_sheet.h) and cdrdao TOC files
// (toc_file.h). The audio comes from the files they name, found beside them: raw files
// (BINARY, MOTOROLA, cdrdao's raw audio), WAVE and FLAC.
#pragma once

#include <string>

#include "platform/mmsystem/drive.h"

namespace korva::mm {

DriveOpen openCueImage(const std::string& path);
DriveOpen openTocImage(const std::string& path);

}  // namespace korva::mm
