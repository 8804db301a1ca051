/*
 * Reads a cue sheet's text into files, tracks and indexes, then lays these out over the files'
 * lengths as one run of data and silence. Parsing goes line by line and stops at the first error,
 * with each command applied to the latest file or track. The layout is a separate later step,
 * since it needs the length of each file the sheet names. It walks the indexes in sheet order and
 * relies on what the parser has enforced: within one file the offsets do not go back, and each
 * track kept has an INDEX 01.
 */
#include "platform/mmsystem/cue_sheet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

namespace korva::mm {
namespace {

// Checked before any line is read; a sheet of exactly 1048576 bytes still passes.
constexpr size_t kMaxSheetBytes = 1 << 20;

struct Token {
    std::string text;
    bool quoted = false;
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// Splits a line into words; a quoted word may hold blanks. False on an open quote.
bool tokenize(std::string_view line, std::vector<Token>& out) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size()) break;
        Token t;
        // A quote opens a quoted word only at the word's start: ab"c d" gives the two words ab"c
        // and d". The closing quote ends the word even with no blank after it, so "a"b is two
        // words as well, and "" is a word with no text.
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            t.text = std::string(line.substr(i + 1, end - i - 1));
            t.quoted = true;
            i = end + 1;
        } else {
            size_t start = i;
            while (i < line.size() && !blank(line[i])) ++i;
            t.text = std::string(line.substr(start, i - start));
        }
        out.push_back(std::move(t));
    }
    return true;
}

std::string upper(std::string_view s) { return upperCase(s); }

std::optional<uint32_t> number(std::string_view s, size_t maxDigits) {
    auto v = parseDecimal(s, maxDigits);
    return v ? std::optional<uint32_t>(uint32_t(*v)) : std::nullopt;
}

std::optional<uint32_t> msfValue(std::string_view s) { return parseMsf(s); }

struct TrackMode {
    const char* name;
    bool audio;
    uint32_t sectorSize;
};

// The last value is the bytes one sector takes in the file, which turns index times into byte
// positions: one second (75 sectors) is 153600 bytes at 2048 but 176400 at 2352.
constexpr TrackMode kModes[] = {
    {"AUDIO", true, 2352},      {"CDG", true, 2448},        {"MODE1/2048", false, 2048},
    {"MODE1/2352", false, 2352}, {"MODE2/2048", false, 2048}, {"MODE2/2324", false, 2324},
    {"MODE2/2336", false, 2336}, {"MODE2/2352", false, 2352}, {"CDI/2336", false, 2336},
    {"CDI/2352", false, 2352},
};

class Parser {
public:
    // Good for one run per Parser, as the result is moved out at the end.
    CueParse run(std::string_view text) {
        if (text.size() > kMaxSheetBytes) return fail(0, "the sheet is larger than 1 MB");
        // A UTF-8 byte order mark left in place would join the first word, and that command would
        // then match nothing and be passed over without a word.
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        int lineNo = 0;
        while (!text.empty() && result_.status.ok()) {
            // A line ends at LF, CR LF, a lone CR, or CR CR LF (a CR LF sheet copied
            // through a program that turned its LF into CR LF once more).
            size_t end = text.find_first_of("\r\n");
            std::string_view line = text.substr(0, end);
            size_t next = end == std::string_view::npos ? text.size() : end;
            while (next < text.size() && text[next] == '\r') ++next;
            if (next < text.size() && text[next] == '\n') ++next;
            text = text.substr(next);
            ++lineNo;
            parseLine(lineNo, line);
        }
        if (result_.status.ok()) finish();
        return std::move(result_);
    }

private:
    CueParse fail(int line, const std::string& what) {
        result_.status = kernel::failure(EINVAL, line > 0 ? "line " + std::to_string(line) + ": " + what : what);
        return std::move(result_);
    }
    // Keeps the first error only. track() goes on after closeTrack() has failed, and a later
    // complaint must not replace the one that came first.
    void error(int line, const std::string& what) {
        if (result_.status.ok()) result_.status = kernel::failure(EINVAL, "line " + std::to_string(line) + ": " + what);
    }

    // A command not listed here is ignored, but its line is split into words first: an unclosed
    // quote fails the sheet even on a line that would otherwise be skipped.
    void parseLine(int line, std::string_view text) {
        std::vector<Token> words;
        if (!tokenize(text, words)) return error(line, "a quoted text is not closed");
        if (words.empty()) return;
        std::string cmd = upper(words[0].text);
        if (cmd == "FILE") return file(line, words);
        if (cmd == "TRACK") return track(line, words);
        if (cmd == "INDEX") return index(line, words);
        if (cmd == "PREGAP" || cmd == "POSTGAP") return gap(line, cmd, words);
        if (cmd == "TITLE" || cmd == "PERFORMER") return text_(line, cmd, words);
    }

    void file(int line, const std::vector<Token>& w) {
        if (w.size() < 3) return error(line, "FILE needs a file name and a type");
        std::string type = upper(w.back().text);
        CueFile f;
        f.line = line;
        // The last word is the type and all between is the name, so an unquoted name with blanks
        // works: FILE my disc.bin BINARY names "my disc.bin". A run of blanks between unquoted
        // words becomes one space.
        for (size_t i = 1; i + 1 < w.size(); ++i) f.name += (i > 1 ? " " : "") + w[i].text;
        if (f.name.empty()) return error(line, "FILE has an empty file name");
        if (type == "BINARY")
            f.type = CueFileType::Binary;
        else if (type == "MOTOROLA")
            f.type = CueFileType::Motorola;
        else if (type == "WAVE" || type == "FLAC")
            f.type = CueFileType::Wave;
        else
            return error(line, "file type " + w.back().text + " is not supported (BINARY, MOTOROLA, WAVE)");
        // The current track stays open across a FILE line: an INDEX that follows without a new
        // TRACK belongs to the same track, in the new file.
        sheet().files.push_back(std::move(f));
    }

    void track(int line, const std::vector<Token>& w) {
        if (sheet().files.empty()) return error(line, "TRACK comes before any FILE");
        if (w.size() != 3) return error(line, "TRACK needs a number and a mode");
        auto n = number(w[1].text, 3);
        if (!n || *n < 1 || *n > 99) return error(line, "track number " + w[1].text + " is not 1 to 99");
        // The track before is judged only now, when no more indexes can come for it. It may be
        // dropped here, but lastNumber_ keeps its number: after a dropped track 2 the next must
        // still be 3.
        closeTrack();
        // The first track may have any number from 1 to 99; only those after it must follow on by
        // one.
        if (lastNumber_ && int(*n) != lastNumber_ + 1)
            return error(line, "TRACK " + w[1].text + " is out of order: track " + std::to_string(lastNumber_ + 1) +
                                   " comes next");
        lastNumber_ = int(*n);
        std::string mode = upper(w[2].text);
        const TrackMode* m = nullptr;
        for (const auto& k : kModes)
            if (mode == k.name) m = &k;
        if (!m) return error(line, "track mode " + w[2].text + " is not known");
        CueTrack t;
        t.number = int(*n);
        t.audio = m->audio;
        t.sectorSize = m->sectorSize;
        t.line = line;
        sheet().tracks.push_back(std::move(t));
    }

    void index(int line, const std::vector<Token>& w) {
        if (sheet().tracks.empty()) return error(line, "INDEX comes before any TRACK");
        if (w.size() != 3) return error(line, "INDEX needs a number and a time mm:ss:ff");
        auto n = number(w[1].text, 2);
        if (!n) return error(line, "index number " + w[1].text + " is not 0 to 99");
        auto at = msfValue(w[2].text);
        if (!at) return error(line, "time " + w[2].text + " is not mm:ss:ff (seconds below 60, frames below 75)");
        CueTrack& t = sheet().tracks.back();
        int file = int(sheet().files.size()) - 1;
        // A track's first index is 00 or 01, and each later one is the last kept plus one. Once
        // INDEX 02 has been passed over, INDEX 03 is out of order too and goes the same way.
        bool inOrder = t.indexes.empty() ? *n <= 1 : int(*n) == t.indexes.back().number + 1;
        // A sub-index marks nothing the disc's table of contents holds: one out of place is
        // passed over.
        if (*n >= 2 && (!inOrder || (lastFile_ == file && *at < lastOffset_)))
            return note(line, "INDEX " + w[1].text + " is out of order: passed over");
        if (!inOrder) return error(line, "INDEX " + w[1].text + " is out of order");
        if (t.postgap) return error(line, "INDEX comes after POSTGAP");
        // Offsets are compared only within one file, but across its tracks. An equal offset is
        // allowed, and a new file may start from any time.
        if (lastFile_ == file && *at < lastOffset_)
            return error(line, "INDEX " + w[1].text + " at " + w[2].text + " goes back before the previous index");
        lastFile_ = file;
        lastOffset_ = *at;
        t.indexes.push_back(CueIndex{.number = int(*n), .file = file, .offset = *at, .line = line});
    }

    void gap(int line, const std::string& cmd, const std::vector<Token>& w) {
        if (sheet().tracks.empty()) return error(line, cmd + " comes before any TRACK");
        if (w.size() != 2) return error(line, cmd + " needs a time mm:ss:ff");
        auto len = msfValue(w[1].text);
        if (!len) return error(line, "time " + w[1].text + " is not mm:ss:ff (seconds below 60, frames below 75)");
        CueTrack& t = sheet().tracks.back();
        // A gap of length zero counts as none given, both here and where INDEX looks for a
        // POSTGAP.
        if (cmd == "PREGAP") {
            if (!t.indexes.empty()) return error(line, "PREGAP comes after an INDEX of its track");
            if (t.pregap) return error(line, "a second PREGAP");
            t.pregap = *len;
        } else {
            if (t.indexes.empty()) return error(line, "POSTGAP comes before the track's INDEX 01");
            if (t.postgap) return error(line, "a second POSTGAP");
            t.postgap = *len;
        }
    }

    void text_(int line, const std::string& cmd, const std::vector<Token>& w) {
        if (w.size() < 2) return error(line, cmd + " needs a text");
        std::string value;
        for (size_t i = 1; i < w.size(); ++i) value += (i > 1 ? " " : "") + w[i].text;
        // Before the first TRACK the text is the disc's, after it the latest track's; a repeated
        // command replaces the earlier text.
        bool disc = sheet().tracks.empty();
        std::string& dest = cmd == "TITLE" ? (disc ? sheet().title : sheet().tracks.back().title)
                                           : (disc ? sheet().performer : sheet().tracks.back().performer);
        dest = value;
    }

    void note(int line, const std::string& what) { result_.notes.push_back("line " + std::to_string(line) + ": " + what); }

    // A data track with no INDEX 01 is a placeholder (rippers write one for the data
    // session of an enhanced CD): it is dropped, and its file data goes with the track
    // before it.
    void closeTrack() {
        if (sheet().tracks.empty()) return;
        const CueTrack& t = sheet().tracks.back();
        bool has01 = std::any_of(t.indexes.begin(), t.indexes.end(), [](const CueIndex& i) { return i.number == 1; });
        if (has01) return;
        if (t.audio) return error(t.line, "TRACK " + std::to_string(t.number) + " has no INDEX 01");
        // The note is written before the pop, since `t` refers to the track being removed.
        note(t.line, "data TRACK " + std::to_string(t.number) + " has no INDEX 01: passed over");
        sheet().tracks.pop_back();
    }

    // The last track has no TRACK line after it to close it. Closing comes before the count, so a
    // sheet with nothing but a placeholder data track is refused as having no track.
    void finish() {
        closeTrack();
        if (result_.status.ok() && sheet().tracks.empty()) result_.status = kernel::failure(EINVAL, "the sheet has no TRACK");
    }

    CueSheet& sheet() { return result_.sheet; }

    CueParse result_;
    int lastNumber_ = 0;
    // No file has the number -1, so the first index is compared with nothing.
    int lastFile_ = -1;
    uint32_t lastOffset_ = 0;
};

// Walks the indexes in order and lays out the files' data, the gaps of silence and the
// tracks' starts.
class Layout {
public:
    // Holds references only: the sheet and both lists must outlive run().
    Layout(const CueSheet& sheet, const std::vector<uint64_t>& bytes, const std::vector<bool>& bigEndian)
        : sheet_(sheet), bytes_(bytes), bigEndian_(bigEndian) {}

    ImageLayoutResult run() {
        if (bytes_.size() != sheet_.files.size())
            return {.status = kernel::failure(EINVAL, "the files' lengths are missing")};
        out_.setDiscText(sheet_.title, sheet_.performer);
        for (size_t ti = 0; ti < sheet_.tracks.size() && ok(); ++ti) {
            const CueTrack& t = sheet_.tracks[ti];
            for (size_t ii = 0; ii < t.indexes.size() && ok(); ++ii) {
                const CueIndex& idx = t.indexes[ii];
                bool first = ii == 0;
                // Moving on to the index's file first gives the rest of each file passed, even one
                // with no index, to the track that is current then.
                while (file_ < idx.file && ok()) {
                    nextFile();
                    // Data at the head of a file before its first track's first index is
                    // that track's own lead-in: the track begins with the file.
                    if (file_ == idx.file && first) beginTrack(int(ti));
                }
                if (!ok()) break;
                // For a track that starts within a file, the data up to its first index still
                // belongs to the track before and is measured in that track's sector size; only
                // then does the new track begin. With INDEX 00 at 03:58:00 and INDEX 01 at
                // 04:00:00, the new track gets 150 sectors ahead of its marked start.
                dataTo(idx);
                if (first && owner_ != int(ti)) beginTrack(int(ti));
                if (idx.number == 1) out_.markStart();
            }
        }
        while (ok() && file_ + 1 < int(sheet_.files.size())) nextFile();
        if (ok()) restOfFile();
        // The last track's postgap has no next track to write it, and must follow the last of the
        // file data.
        silence(pendingPostgap_);
        return out_.finish();
    }

private:
    bool ok() const { return out_.ok(); }

    uint32_t sectorSize() const { return owner_ >= 0 ? sheet_.tracks[size_t(owner_)].sectorSize : kBytesPerFrame; }
    bool ownerAudio() const { return owner_ < 0 || sheet_.tracks[size_t(owner_)].audio; }

    void silence(uint32_t sectors) { out_.silence(uint64_t(sectors) * kSamplesPerFrame); }

    void data(uint64_t sectors, uint64_t byteCount) {
        if (sectors == 0) return;
        // A file beyond the end of the list is taken as not big-endian, so the list may be short
        // or empty.
        bool swap = size_t(file_) < bigEndian_.size() && bigEndian_[size_t(file_)];
        out_.data(file_, fileByte_, sectors * kSamplesPerFrame, sectorSize(), ownerAudio(), swap);
        fileByte_ += byteCount;
        fileSector_ += sectors;
    }

    // The file's data from where the layout stands up to the index.
    void dataTo(const CueIndex& idx) {
        // Unsigned, so an index behind the current place would wrap to a huge count; the parser's
        // order check rules that out.
        uint64_t sectors = idx.offset - fileSector_;
        uint64_t bytes = sectors * sectorSize();
        // An index exactly at the end is refused too, as its track would have no data: in a
        // 176400-byte audio file (75 sectors) 00:00:74 passes and 00:01:00 does not.
        if (fileByte_ + bytes >= bytes_[size_t(file_)]) {
            const CueFile& f = sheet_.files[size_t(file_)];
            uint64_t fileFrames = bytes_[size_t(file_)] / kBytesPerFrame;
            // Caps the length shown in the message, so that a huge file's frame count still fits
            // the 32-bit value given to msfText.
            constexpr uint64_t kLongest = 999ull * 60 * kFramesPerSecond;
            out_.fail("line " + std::to_string(idx.line) + ": INDEX " + (idx.number < 10 ? "0" : "") +
                      std::to_string(idx.number) + " at " + msfText(idx.offset) + " lies past the end of \"" + f.name +
                      "\" (" + msfText(uint32_t(std::min(fileFrames, kLongest))) + " long)");
            return;
        }
        data(sectors, bytes);
    }

    void restOfFile() {
        if (file_ < 0) return;
        // The byte count handed on is the true remainder while the sectors are rounded up: 2353
        // bytes left at 2352 a sector make 2 sectors. Nothing left makes 0, which data() ignores.
        uint64_t left = bytes_[size_t(file_)] - std::min(bytes_[size_t(file_)], fileByte_);
        uint32_t size = sectorSize();
        // A last partial sector is filled with silence.
        data((left + size - 1) / size, left);
    }

    void nextFile() {
        restOfFile();
        ++file_;
        fileByte_ = 0;
        fileSector_ = 0;
    }

    void beginTrack(int track) {
        // The order decides who owns the silence: the earlier track's postgap goes out before the
        // new track begins, the new one's pregap after. The new postgap waits until this track's
        // data has all been laid out.
        silence(pendingPostgap_);
        const CueTrack& t = sheet_.tracks[size_t(track)];
        out_.beginTrack(t.number, t.audio, t.title, t.performer);
        silence(t.pregap);
        pendingPostgap_ = t.postgap;
        owner_ = track;
    }

    const CueSheet& sheet_;
    const std::vector<uint64_t>& bytes_;
    const std::vector<bool>& bigEndian_;
    ImageLayout out_;
    int file_ = -1;
    // Bytes and sectors are counted apart because sector sizes can change within a file: after
    // 1000 sectors of MODE1/2048, an audio track at 00:13:25 starts at byte 2048000, not at 1000
    // times 2352.
    uint64_t fileByte_ = 0;
    uint64_t fileSector_ = 0;
    int owner_ = -1;
    uint32_t pendingPostgap_ = 0;
};

}  // namespace

CueParse parseCueSheet(std::string_view text) { return Parser().run(text); }

// `fileBytes` has one length for each FILE, in the sheet's order; a different count is refused.
ImageLayoutResult layoutCueSheet(const CueSheet& sheet, const std::vector<uint64_t>& fileBytes,
                         const std::vector<bool>& bigEndian) {
    return Layout(sheet, fileBytes, bigEndian).run();
}

}  // namespace korva::mm
