// CUE sheets: the text parsed into files, tracks and indexes, then laid out on a disc once
// the files' lengths are known. Neither step touches a file, so both can be fuzzed.
//
// Understood: FILE with BINARY, MOTOROLA, WAVE (a WAVE file may hold FLAC) or FLAC; TRACK
// with AUDIO and the data modes; INDEX 00 to 99 (01 is the track's start); PREGAP and
// POSTGAP (silence not in any file); TITLE and PERFORMER of the disc and of each track.
// Other commands (REM, CATALOG, FLAGS, ISRC, SONGWRITER, ...) are skipped.
//
// The first track may have any number; the tracks follow it one by one and the disc
// counts them from 1, as a drive's table of contents is read. Passed over with a note, as
// rippers write them: a data track with no INDEX 01 (the placeholder of an enhanced CD's
// data session) and a sub-index (02 and up) out of order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mmsystem/image_layout.h"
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
    kernel::Status<> status;  // a bad sheet: EINVAL, "line N: what is wrong"
    std::vector<std::string> notes;  // "line N: what was passed over", for the log
};

CueParse parseCueSheet(std::string_view text);

// Lays the sheet out given each file's length in bytes (PCM bytes for WAVE and FLAC) and
// whether its samples are big-endian (MOTOROLA; false for all when not given).
ImageLayoutResult layoutCueSheet(const CueSheet& sheet, const std::vector<uint64_t>& fileBytes,
                         const std::vector<bool>& bigEndian = {});

}  // namespace korva::mm
