// cdrdao TOC files: the text parsed into tracks made of pieces (audio file ranges,
// silence, data), then laid out on a disc once the files' lengths are known. Neither step
// touches a file, so both can be fuzzed.
//
// Understood: the header (CD_DA, CD_ROM, CD_ROM_XA, CD_I, CATALOG, CD_TEXT); TRACK with
// AUDIO and the data modes, with or without a sub-channel mode; the flags ([NO] COPY,
// [NO] PRE_EMPHASIS, TWO_CHANNEL_AUDIO, FOUR_CHANNEL_AUDIO, ISRC), read and not used;
// FILE/AUDIOFILE "name" [SWAP] [#byte-offset] start [length]; DATAFILE "name"
// [#byte-offset] [length]; SILENCE, ZERO, START, PREGAP and INDEX; CD_TEXT blocks, whose
// TITLE and PERFORMER (language 0, else the first given) name the disc and its tracks,
// while anything else in them is skipped. Comments run from // to the end of the line.
//
// Lengths and starts are m:s:f blocks, or plain numbers: samples in an audio track, bytes
// in a data track. An audio file named .wav is a WAVE file (little-endian), any other a
// raw file (big-endian); SWAP reverses the byte order of that file's samples. Tracks are
// counted from 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mmsystem/image_layout.h"

namespace korva::mm {

struct TocFileRef {
    std::string name;
    bool wave = false;   // named .wav
    bool audio = true;   // an audio file (FILE, AUDIOFILE); else a DATAFILE
    int line = 0;
};

// A length or start as written: blocks (m:s:f), or samples / bytes.
struct TocLength {
    uint64_t value = 0;
    bool blocks = false;
};

enum class TocPieceKind { AudioFile, DataFile, Silence };

struct TocPiece {
    TocPieceKind kind = TocPieceKind::Silence;
    int file = -1;            // index into TocSheet::files
    uint64_t byteOffset = 0;  // #N: where the piece's data begins in the file
    TocLength start;          // audio files: the first sample taken
    std::optional<TocLength> length;  // none (or 0 for audio files): to the end of the file
    bool swap = false;
    int line = 0;
};

struct TocTrackSpec {
    bool audio = true;
    uint32_t sectorSize = kBytesPerFrame;  // bytes a block takes in its files
    std::vector<TocPiece> pieces;
    // INDEX 01: after this many pieces (START alone, PREGAP, or 0), or at a time from the
    // track's beginning (START m:s:f).
    size_t startAfter = 0;
    std::optional<uint32_t> startAt;
    int startLine = 0;
    std::string title;
    std::string performer;
    int line = 0;
};

struct TocSheet {
    std::string title;
    std::string performer;
    std::vector<TocFileRef> files;
    std::vector<TocTrackSpec> tracks;
};

struct TocParse {
    TocSheet sheet;
    kernel::Status<> status;  // a bad file: EINVAL, "line N: what is wrong"
};

TocParse parseTocFile(std::string_view text);

// Lays the tracks out given each file's length in bytes (PCM bytes for WAVE and FLAC) and
// whether it was opened as WAVE or FLAC (little-endian samples) rather than raw.
ImageLayoutResult layoutTocFile(const TocSheet& sheet, const std::vector<uint64_t>& fileBytes,
                                const std::vector<bool>& fileIsWave);

}  // namespace korva::mm
