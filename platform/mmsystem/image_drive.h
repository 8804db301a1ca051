// A CUE sheet image as a drive: the sheet is parsed here (cue_sheet.h) and the audio read
// from its BINARY, MOTOROLA and WAVE files (WAVE files may hold FLAC).
#pragma once

#include <string>

#include "platform/mmsystem/drive.h"

namespace korva::mm {

DriveOpen openCueImage(const std::string& path);

}  // namespace korva::mm
