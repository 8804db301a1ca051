// CUE sheets: the text parsed into files, tracks and indexes, then laid out on a disc once
// the files' lengths are known. Neither step touches a file, so both can be fuzzed.
//
// Understood: FILE with BINARY, MOTOROLA, WAVE (a WAVE file may hold FLAC) or FLAC; TRACK
// with AUDIO and the data modes; INDEX 00 to 99 (01 is the track's start); PREGAP and
// POSTGAP (silence not in any file); TITLE and PERFORMER of the disc and of each track.
// Other commands (REM, CATALOG, FLAGS, ISRC, SONGWRITER, ...) are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mmsystem/toc.h"

namespace korva::mm {

enum class CueFileType { Binary, Motorola, Wave };

struct CueFile {
    std::string name;
    CueFileType type = CueFileType::Binary;
    int line = 0;
};

struct CueIndex {
    int number = 0;
    int file = 0;         // index into CueSheet::files
    uint32_t offset = 0;  // sectors from the start of the file
    int line = 0;
};

struct CueTrack {
    int number = 0;
    bool audio = true;
    uint32_t sectorSize = kBytesPerFrame;  // bytes a sector takes in its file
    std::vector<CueIndex> indexes;
    uint32_t pregap = 0;
    uint32_t postgap = 0;
    std::string title;
    std::string performer;
    int line = 0;
};

struct CueSheet {
    std::string title;
    std::string performer;
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
};

struct CueParse {
    CueSheet sheet;
    std::string error;  // "" when the sheet is good, else "line N: what is wrong"
};

CueParse parseCueSheet(std::string_view text);

// A stretch of the disc: sectors from a file, or silence.
struct CueSegment {
    uint32_t start = 0;    // first sector on the disc
    uint32_t length = 0;   // sectors
    int file = -1;         // -1: silence
    uint64_t byteOffset = 0;
    uint32_t sectorSize = kBytesPerFrame;
    bool audio = true;     // false: a data track's sectors, read as silence
};

struct CueDisc {
    Toc toc;
    std::vector<CueSegment> segments;  // in disc order, back to back
};

struct CueLayout {
    CueDisc disc;
    std::string error;
};

// Lays the sheet out given each file's length in bytes (PCM bytes for WAVE and FLAC).
CueLayout layoutCueSheet(const CueSheet& sheet, const std::vector<uint64_t>& fileBytes);

// "mm:ss:ff" of a number of sectors.
std::string msfText(uint32_t frames);

}  // namespace korva::mm
