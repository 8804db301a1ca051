/*
 * Reads the text of a TOC file into a sheet of tracks, pieces and files, then turns such a sheet
 * into an image layout. The first stage cuts the text into tokens and gives each statement to the
 * handler its table entry names, which takes its own arguments from the token list. The second
 * stage walks the sheet together with the byte length and format of its files, which the caller
 * supplies, and converts lengths to samples and bytes. Both stages stop at the first failure and
 * report it in their result's status.
 */
#include "platform/mmsystem/toc_file.h"

#include <algorithm>

namespace korva::mm {
namespace {

constexpr size_t kMaxTocBytes = 1 << 20;
// Even 999999999999 times a sector of 2448 bytes is about 2.4e15, so products of such a number
// stay well inside 64 bits.
constexpr size_t kMaxNumberDigits = 12;

enum class TokenKind { Word, String, Open, Close, Comma };

// For a string, the text has its quotes removed and its escapes resolved; braces and commas carry
// no text. The line is where the token begins, counted from 1, and is used for error messages.
struct Token {
    TokenKind kind = TokenKind::Word;
    std::string text;
    int line = 0;
};

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// A single slash is no delimiter, so a word may contain one; only a pair of slashes, tested where
// words are read, ends a word.
bool delimiter(char c) { return space(c) || c == '{' || c == '}' || c == '"' || c == ','; }

// Splits the text into words, strings, braces and commas; comments are dropped. A string
// may hold \" \\ and octal \ooo escapes.
kernel::Status<> tokenize(std::string_view s, std::vector<Token>& out) {
    int line = 1;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        // Each newline outside a string passes through here once, because white space is skipped
        // one character at a time and a comment stops before its newline. Skipping it elsewhere
        // would make the line numbers in errors drift.
        if (c == '\n') ++line;
        if (space(c)) {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (c == '{' || c == '}' || c == ',') {
            out.push_back({c == '{' ? TokenKind::Open : c == '}' ? TokenKind::Close : TokenKind::Comma, {}, line});
            ++i;
            continue;
        }
        if (c == '"') {
            Token t{TokenKind::String, {}, line};
            ++i;
            while (true) {
                // A string must close on its own line. The error names the line it opened on.
                if (i >= s.size() || s[i] == '\n')
                    return kernel::failure(EINVAL, "line " + std::to_string(t.line) + ": a quoted text is not closed");
                char d = s[i++];
                if (d == '"') break;
                if (d == '\\' && i < s.size()) {
                    if (s[i] >= '0' && s[i] <= '7') {
                        int v = 0;
                        // One to three octal digits are taken: \101 gives 1, then 8, then 65, the
                        // letter A. Three digits can reach 511, so the next line keeps the low
                        // eight bits.
                        for (int k = 0; k < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) v = v * 8 + (s[i++] - '0');
                        d = char(v & 0xFF);
                    } else {
                        d = s[i++];
                    }
                }
                t.text += d;
            }
            out.push_back(std::move(t));
            continue;
        }
        // The character here is no delimiter and starts no comment, so the word gets at least one
        // character and the outer loop moves on. Code that looks at the first character of a word
        // relies on this.
        size_t start = i;
        while (i < s.size() && !delimiter(s[i]) && !(s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/')) ++i;
        out.push_back({TokenKind::Word, std::string(s.substr(start, i - start)), line});
    }
    return {};
}

// The sector size is the number of bytes one sector takes in the image's files, before any
// sub-channel data is added.
struct TrackMode {
    const char* name;
    bool audio;
    uint32_t sectorSize;
};

constexpr TrackMode kModes[] = {
    {"AUDIO", true, 2352},        {"MODE0", false, 2336},       {"MODE1", false, 2048},
    {"MODE1_RAW", false, 2352},   {"MODE2", false, 2336},       {"MODE2_FORM1", false, 2048},
    {"MODE2_FORM2", false, 2324}, {"MODE2_FORM_MIX", false, 2336}, {"MODE2_RAW", false, 2352},
};

struct SubChannelMode {
    const char* name;
    uint32_t bytes;
};

constexpr SubChannelMode kSubChannels[] = {{"RW", 96}, {"RW_RAW", 96}};

class Parser;
using Handler = void (Parser::*)(const Token& keyword);

// One row of the statement table. The handler runs with the position already past the keyword,
// which it gets only for its text and line number.
struct Statement {
    const char* name;
    bool inTrack;  // only within a track
    Handler handle;
};

// Holds the token list, a position in it and the result being built, which the handlers share. The
// list does not change once tokenize has filled it, so pointers to tokens stay good while the
// position moves on. The result is moved out at the end of run, so a parser serves one text.
class Parser {
public:
    TocParse run(std::string_view text) {
        if (text.size() > kMaxTocBytes) return {.status = kernel::failure(EINVAL, "the TOC file is larger than 1 MB")};
        // Drops a UTF-8 byte order mark, which would otherwise become part of the first keyword.
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        if (kernel::Status<> words = tokenize(text, tokens_); !words) return {.status = words};
        while (ok() && pos_ < tokens_.size()) statement();
        if (ok() && sheet().tracks.empty()) result_.status = kernel::failure(EINVAL, "the TOC file has no TRACK");
        return std::move(result_);
    }

    void header(const Token&) {}
    void catalog(const Token& k) { quoted(k, "CATALOG"); }
    void cdText(const Token& k) {
        std::string title, performer;
        readCdText(k, title, performer);
        // The block belongs to the disc until the first TRACK has been read, and from then on to
        // the latest track.
        if (sheet().tracks.empty()) {
            sheet().title = title;
            sheet().performer = performer;
        } else {
            track().title = title;
            track().performer = performer;
        }
    }
    void trackStatement(const Token& k) {
        if (sheet().tracks.size() == 99) return error(k.line, "the TOC file has more than 99 tracks");
        const Token* m = word(k, "TRACK needs a mode (AUDIO, MODE1, MODE2, ...)");
        if (!m) return;
        std::string name = upperCase(m->text);
        const TrackMode* mode = nullptr;
        for (const auto& e : kModes)
            if (name == e.name) mode = &e;
        if (!mode) return error(m->line, "track mode " + m->text + " is not known");
        TocTrackSpec t{.audio = mode->audio, .sectorSize = mode->sectorSize, .line = k.line};
        // The sub-channel mode is optional. The word is consumed only if it is in the table,
        // otherwise it stays as the next statement's keyword. AUDIO with RW makes sectors of 2352
        // + 96 = 2448 bytes.
        if (const Token* sub = peekWord()) {
            std::string subName = upperCase(sub->text);
            for (const auto& e : kSubChannels)
                if (subName == e.name) {
                    t.sectorSize += e.bytes;
                    ++pos_;
                }
        }
        sheet().tracks.push_back(std::move(t));
    }
    void flag(const Token&) {}
    void no(const Token& k) {
        const Token* f = word(k, "NO needs COPY or PRE_EMPHASIS");
        if (!f) return;
        std::string name = upperCase(f->text);
        if (name != "COPY" && name != "PRE_EMPHASIS") error(f->line, "NO " + f->text + " is not a flag (COPY, PRE_EMPHASIS)");
    }
    void isrc(const Token& k) { quoted(k, "ISRC"); }
    void silence(const Token& k) {
        auto len = length(k, "SILENCE needs a length");
        if (len) addPiece(TocPiece{.kind = TocPieceKind::Silence, .length = *len, .line = k.line});
    }
    // At most two mode words are passed over, so ZERO MODE1 RW 00:02:00 leaves just the length,
    // and the piece is stored as plain silence.
    void zero(const Token& k) {
        // ZERO [data-mode] [sub-channel-mode] length: the modes only say what the zeros are.
        for (int i = 0; i < 2; ++i)
            if (const Token* w = peekWord(); w && isMode(upperCase(w->text))) ++pos_;
        silence(k);
    }
    void audioFile(const Token& k) {
        const Token* name = fileName(k);
        if (!name) return;
        TocPiece p{.kind = TocPieceKind::AudioFile, .line = k.line};
        // The optional parts come in a fixed order: SWAP, the byte offset, the start, then the
        // length. Only the start is required.
        if (const Token* w = peekWord(); w && upperCase(w->text) == "SWAP") {
            p.swap = true;
            ++pos_;
        }
        if (!byteOffset(p)) return;
        auto start = length(k, "FILE needs a start (0 for the file's beginning)");
        if (!start) return;
        p.start = *start;
        // A word that begins with a digit is the length; any other word is left for the next
        // statement. Without a length the piece runs to the end of the file. The empty message is
        // never used, as the digit has just been checked.
        if (const Token* w = peekWord(); w && isLength(w->text)) p.length = length(k, "");
        // A malformed length has set the error by now, so no file or piece is added for it.
        if (!ok()) return;
        p.file = fileIndex(*name, true);
        addPiece(p);
    }
    void dataFile(const Token& k) {
        const Token* name = fileName(k);
        if (!name) return;
        TocPiece p{.kind = TocPieceKind::DataFile, .line = k.line};
        if (!byteOffset(p)) return;
        if (const Token* w = peekWord(); w && isLength(w->text)) p.length = length(k, "");
        if (!ok()) return;
        p.file = fileIndex(*name, false);
        addPiece(p);
    }
    void fifo(const Token& k) { error(k.line, "FIFO is not supported in an image"); }
    void start(const Token& k) {
        TocTrackSpec& t = track();
        // The line number doubles as the mark that a start was given, since lines count from 1.
        // START and PREGAP share it, so a track can have one of them, once.
        if (t.startLine) return error(k.line, "a second START or PREGAP in the track");
        t.startLine = k.line;
        // Without a time the track starts at this point among its pieces: after two FILE
        // statements the value is 2, and the layout marks the start before the piece with index 2,
        // or at the end if there is none.
        t.startAfter = t.pieces.size();
        if (const Token* w = peekWord(); w && isLength(w->text)) {
            ++pos_;
            auto at = parseMsf(w->text);
            if (!at) return error(w->line, "START takes a time m:s:f, not " + w->text);
            t.startAt = *at;
        }
    }
    void pregap(const Token& k) {
        TocTrackSpec& t = track();
        if (t.startLine) return error(k.line, "a second START or PREGAP in the track");
        if (!t.pieces.empty()) return error(k.line, "PREGAP comes after the track's data");
        const Token* w = word(k, "PREGAP needs a time m:s:f");
        if (!w) return;
        auto len = parseMsf(w->text);
        if (!len) return error(w->line, "PREGAP takes a time m:s:f, not " + w->text);
        // A pregap is stored as silence at the head of the track. The start is recorded after it
        // is added, so startAfter becomes 1 and the track starts behind the silence.
        addPiece(TocPiece{.kind = TocPieceKind::Silence, .length = TocLength{*len, true}, .line = k.line});
        t.startLine = k.line;
        t.startAfter = t.pieces.size();
    }
    void index(const Token& k) {
        // The time is checked for form and then dropped; the sheet gets no index points.
        const Token* w = word(k, "INDEX needs a time m:s:f");
        if (w && !parseMsf(w->text)) error(w->line, "INDEX takes a time m:s:f, not " + w->text);
    }

private:
    bool ok() const { return result_.status.ok(); }
    void error(int line, const std::string& what) {
        // Only the first error is kept. Handlers may therefore report again while they unwind
        // without hiding the original cause.
        if (ok()) result_.status = kernel::failure(EINVAL, "line " + std::to_string(line) + ": " + what);
    }
    TocSheet& sheet() { return result_.sheet; }
    // Needs at least one track, as back() on an empty vector is undefined. The inTrack check in
    // statement() ensures that for the handlers that rely on it.
    TocTrackSpec& track() { return sheet().tracks.back(); }

    void statement();
    void readCdText(const Token& k, std::string& title, std::string& performer);
    void skipGroup();

    // Looks without consuming. It gives null at the end of the text and also before a string,
    // brace or comma.
    const Token* peekWord() const {
        return pos_ < tokens_.size() && tokens_[pos_].kind == TokenKind::Word ? &tokens_[pos_] : nullptr;
    }
    const Token* word(const Token& k, const std::string& missing) {
        if (const Token* w = peekWord()) {
            ++pos_;
            return w;
        }
        error(k.line, missing);
        return nullptr;
    }
    const Token* quoted(const Token& k, const std::string& what) {
        if (pos_ < tokens_.size() && tokens_[pos_].kind == TokenKind::String) return &tokens_[pos_++];
        error(k.line, what + " needs a quoted text");
        return nullptr;
    }
    const Token* fileName(const Token& k) {
        const Token* name = quoted(k, upperCase(k.text));
        if (!name) return nullptr;
        if (name->text.empty()) return error(k.line, "the file name is empty"), nullptr;
        if (name->text == "-") return error(k.line, "standard input cannot be read as an image's file"), nullptr;
        return name;
    }

    static bool isMode(const std::string& name) {
        for (const auto& e : kModes)
            if (name == e.name) return true;
        for (const auto& e : kSubChannels)
            if (name == e.name) return true;
        return false;
    }

    // Tests the first character only, so 12x also counts as a length here and goes on to be parsed
    // in length(), instead of being taken for a statement.
    static bool isLength(std::string_view s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

    std::optional<TocLength> length(const Token& k, const std::string& missing) {
        const Token* w = peekWord();
        if (!w || !isLength(w->text)) {
            error(k.line, missing);
            return std::nullopt;
        }
        ++pos_;
        // A colon decides the unit: 00:02:00 is 150 sectors, with blocks set, while 88200 is a
        // plain number. What a plain number counts depends on its use: samples in an audio track,
        // bytes in a data track.
        if (w->text.find(':') != std::string::npos) {
            if (auto b = parseMsf(w->text)) return TocLength{*b, true};
        } else if (auto n = parseDecimal(w->text, kMaxNumberDigits)) {
            return TocLength{*n, false};
        }
        error(w->line, "length " + w->text + " is neither m:s:f (seconds below 60, frames below 75) nor a number");
        return std::nullopt;
    }

    bool byteOffset(TocPiece& p) {
        const Token* w = peekWord();
        // No offset is not an error. The piece keeps its default and the word stays for the
        // caller.
        if (!w || w->text[0] != '#') return true;
        ++pos_;
        std::string digits = w->text.substr(1);
        // The number may stand apart from its sign, so both #100 and # 100 are read.
        if (digits.empty() && peekWord()) digits = tokens_[pos_++].text;
        auto n = parseDecimal(digits, kMaxNumberDigits);
        if (!n) {
            error(w->line, "byte offset #" + digits + " is not a number");
            return false;
        }
        p.byteOffset = *n;
        return true;
    }

    int fileIndex(const Token& name, bool audio) {
        auto& files = sheet().files;
        // A file used several times gets one entry, but the same name used by both FILE and
        // DATAFILE gets two, since the audio flag differs.
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i].name == name.text && files[i].audio == audio) return int(i);
        std::string low = upperCase(name.text);
        // Judged by the name's ending alone. The layout does not use this flag but goes by the
        // formats its caller passes in.
        bool wave = audio && low.size() >= 4 && low.ends_with(".WAV");
        files.push_back(TocFileRef{.name = name.text, .wave = wave, .audio = audio, .line = name.line});
        return int(files.size() - 1);
    }

    void addPiece(TocPiece p) { track().pieces.push_back(std::move(p)); }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
    TocParse result_;
};

// The table stands after the class because it takes the addresses of its members. CD_TEXT is not
// bound to a track, as it may describe the disc as well.
constexpr Statement kStatements[] = {
    {"CD_DA", false, &Parser::header},
    {"CD_ROM", false, &Parser::header},
    {"CD_ROM_XA", false, &Parser::header},
    {"CD_I", false, &Parser::header},
    {"CATALOG", false, &Parser::catalog},
    {"CD_TEXT", false, &Parser::cdText},
    {"TRACK", false, &Parser::trackStatement},
    {"COPY", true, &Parser::flag},
    {"PRE_EMPHASIS", true, &Parser::flag},
    {"TWO_CHANNEL_AUDIO", true, &Parser::flag},
    {"FOUR_CHANNEL_AUDIO", true, &Parser::flag},
    {"NO", true, &Parser::no},
    {"ISRC", true, &Parser::isrc},
    {"SILENCE", true, &Parser::silence},
    {"ZERO", true, &Parser::zero},
    {"FILE", true, &Parser::audioFile},
    {"AUDIOFILE", true, &Parser::audioFile},
    {"DATAFILE", true, &Parser::dataFile},
    {"FIFO", true, &Parser::fifo},
    {"START", true, &Parser::start},
    {"PREGAP", true, &Parser::pregap},
    {"INDEX", true, &Parser::index},
};

void Parser::statement() {
    const Token& k = tokens_[pos_++];
    // A leftover argument of the previous statement, such as a second quoted text, ends up here.
    if (k.kind != TokenKind::Word) {
        const char* what = k.kind == TokenKind::String ? "a quoted text" : k.kind == TokenKind::Comma ? "a comma" : "a brace";
        return error(k.line, std::string(what) + " stands where a statement belongs");
    }
    std::string name = upperCase(k.text);
    for (const Statement& s : kStatements) {
        if (name != s.name) continue;
        if (s.inTrack && sheet().tracks.empty()) return error(k.line, k.text + " comes before any TRACK");
        return (this->*s.handle)(k);
    }
    error(k.line, k.text + " is not a TOC statement");
}

// Skips one value group: { ... } with any nesting.
void Parser::skipGroup() {
    int depth = 0;
    // The position must be on an opening brace. For { a { b } c } the depth goes 1, 2, 1, 0, and
    // the position ends just after the last brace.
    do {
        if (tokens_[pos_].kind == TokenKind::Open) ++depth;
        if (tokens_[pos_].kind == TokenKind::Close) --depth;
        ++pos_;
    } while (depth > 0 && pos_ < tokens_.size());
    if (depth > 0) error(tokens_.back().line, "a { is not closed");
}

// CD_TEXT { LANGUAGE_MAP { ... } LANGUAGE n { ITEM value... } ... }: the TITLE and
// PERFORMER of language 0, else of the first language given. Items and values of any other
// kind are skipped; only an unclosed brace is an error.
void Parser::readCdText(const Token& k, std::string& title, std::string& performer) {
    if (pos_ >= tokens_.size() || tokens_[pos_].kind != TokenKind::Open) return error(k.line, "CD_TEXT needs a { block }");
    ++pos_;
    bool haveLanguage = false;
    bool haveZero = false;
    while (ok()) {
        if (pos_ >= tokens_.size()) return error(k.line, "the CD_TEXT block is not closed");
        const Token& t = tokens_[pos_];
        if (t.kind == TokenKind::Close) {
            ++pos_;
            return;
        }
        if (t.kind == TokenKind::Open) {
            skipGroup();
            continue;
        }
        ++pos_;
        // Other words are passed over one by one. For LANGUAGE_MAP the next turn finds its brace
        // and skips the whole group.
        if (t.kind != TokenKind::Word || upperCase(t.text) != "LANGUAGE") continue;
        const Token* number = peekWord();
        if (!number) continue;
        ++pos_;
        if (pos_ >= tokens_.size() || tokens_[pos_].kind != TokenKind::Open) continue;
        bool zero = number->text == "0";
        // The first language is taken provisionally and language 0 replaces it. With 1, 0, 2 in
        // that order, 1 is taken, 0 overrides it and 2 is ignored; a second 0 is ignored too.
        bool take = !haveZero && (zero || !haveLanguage);
        haveLanguage = true;
        haveZero = haveZero || zero;
        if (take) {
            // Clearing both avoids a mix: if language 0 has a title but no performer, the
            // performer of the earlier language must not remain.
            title.clear();
            performer.clear();
        }
        ++pos_;
        std::string item;
        while (ok()) {
            if (pos_ >= tokens_.size()) return error(k.line, "the CD_TEXT block is not closed");
            const Token& v = tokens_[pos_];
            if (v.kind == TokenKind::Close) {
                ++pos_;
                break;
            }
            if (v.kind == TokenKind::Open) {
                skipGroup();
                continue;
            }
            ++pos_;
            // The item name holds until the next word, so a string belongs to the word most
            // recently seen before it.
            if (v.kind == TokenKind::Word) item = upperCase(v.text);
            if (v.kind == TokenKind::String && take) {
                if (item == "TITLE") title = v.text;
                if (item == "PERFORMER") performer = v.text;
            }
        }
    }
}

// Sample and byte positions in a file of blocks `size` bytes long: a block holds 588
// samples, then (above 2352 bytes) its sub-channel data.
uint64_t bytesOf(uint64_t samples, uint32_t size) {
    // A stereo sample takes 4 bytes. With blocks of 2448 bytes, sample 600 is one block and 12
    // samples in, at 2448 + 48 = 2496.
    return samples / kSamplesPerFrame * size + samples % kSamplesPerFrame * 4;
}
uint64_t samplesOf(uint64_t bytes, uint32_t size) {
    // The limit keeps sub-channel bytes from counting as samples: a last part of 2400 bytes would
    // give 600, but a block holds only 588.
    return bytes / size * kSamplesPerFrame + std::min<uint64_t>(bytes % size / 4, kSamplesPerFrame);
}

// Turns the sheet's pieces into calls on the image layout, in disc order. It keeps references to
// its three inputs, which must outlive it.
class Layout {
public:
    Layout(const TocSheet& sheet, const std::vector<uint64_t>& bytes, const std::vector<bool>& wave)
        : sheet_(sheet), bytes_(bytes), wave_(wave) {}

    ImageLayoutResult run() {
        // Pieces use their file index in all three lists without a further check, so the lists
        // must be equally long.
        if (bytes_.size() != sheet_.files.size() || wave_.size() != sheet_.files.size())
            return {.status = kernel::failure(EINVAL, "the files' lengths are missing")};
        out_.setDiscText(sheet_.title, sheet_.performer);
        for (size_t i = 0; i < sheet_.tracks.size() && out_.ok(); ++i) track(int(i) + 1, sheet_.tracks[i]);
        return out_.finish();
    }

private:
    void track(int number, const TocTrackSpec& t) {
        out_.beginTrack(number, t.audio, t.title, t.performer);
        // The sector where the track's data begins, pregap included. A START time counts from
        // here.
        uint32_t begin = out_.sector();
        for (size_t i = 0; i < t.pieces.size() && out_.ok(); ++i) {
            if (!t.startAt && t.startAfter == i) out_.markStart();
            piece(t, t.pieces[i]);
        }
        // Covers a START that follows the last piece, which the loop never reaches.
        if (!t.startAt && t.startAfter >= t.pieces.size()) out_.markStart();
        if (t.startAt) {
            // A START time can be checked only when all pieces are laid out and the length is in
            // whole sectors. For a track that begins at sector 1000, START 00:02:00 gives 1150,
            // which must lie before the track's end.
            out_.padToSector();
            if (begin + *t.startAt >= out_.sector())
                return out_.fail("line " + std::to_string(t.startLine) + ": START " + msfText(*t.startAt) +
                                 " lies past the end of its track");
            out_.startAt(begin + *t.startAt);
        }
    }

    // Samples on the disc of a length in a track.
    static uint64_t samples(const TocTrackSpec& t, const TocLength& len) {
        if (len.blocks) return uint64_t(len.value) * kSamplesPerFrame;
        if (t.audio) return len.value;
        // A plain number in a data track counts bytes and is rounded up to whole sectors: 5000
        // bytes in sectors of 2048 make 3 sectors, or 1764 samples.
        return (len.value + t.sectorSize - 1) / t.sectorSize * kSamplesPerFrame;
    }

    void piece(const TocTrackSpec& t, const TocPiece& p) {
        // The length can be read without a check because SILENCE, ZERO and PREGAP store a piece
        // only with one.
        if (p.kind == TocPieceKind::Silence) return out_.silence(samples(t, *p.length));
        const TocFileRef& f = sheet_.files[size_t(p.file)];
        uint64_t size = bytes_[size_t(p.file)];
        std::string where = "line " + std::to_string(p.line) + ": ";
        // Must come before the subtraction, which would wrap to a huge unsigned value. An offset
        // equal to the size passes and leaves nothing available.
        if (p.byteOffset > size) return out_.fail(where + "#" + std::to_string(p.byteOffset) + " lies past the end of \"" + f.name + "\"");
        uint64_t avail = size - p.byteOffset;
        if (p.kind == TocPieceKind::DataFile) {
            uint64_t bytes = avail;
            // A time counts sectors of the track's own size, a plain number counts bytes.
            if (p.length) bytes = p.length->blocks ? uint64_t(p.length->value) * t.sectorSize : p.length->value;
            if (bytes > avail) return out_.fail(where + "DATAFILE runs past the end of \"" + f.name + "\"");
            // A partly filled last sector still takes a whole sector on the disc. The layout gets
            // the length in samples, at 588 for each sector, for data as well.
            uint64_t n = (bytes + t.sectorSize - 1) / t.sectorSize * kSamplesPerFrame;
            return out_.data(p.file, p.byteOffset, n, t.sectorSize, false, false);
        }
        // The start counts from the byte offset, not from the file's beginning, and is converted
        // from sectors or samples to bytes.
        uint64_t first = p.start.blocks ? uint64_t(p.start.value) * kSamplesPerFrame : p.start.value;
        uint64_t firstByte = bytesOf(first, t.sectorSize);
        if (firstByte >= avail) return out_.fail(where + "FILE starts past the end of \"" + f.name + "\"");
        uint64_t left = samplesOf(avail - firstByte, t.sectorSize);
        uint64_t n = left;
        // A length of 0 means the same as none: the rest of the file.
        if (p.length && p.length->value > 0) {
            n = p.length->blocks ? uint64_t(p.length->value) * kSamplesPerFrame : p.length->value;
            if (n > left) return out_.fail(where + "FILE runs past the end of \"" + f.name + "\"");
        }
        // Raw audio files are big-endian, WAVE and FLAC little-endian; SWAP turns either.
        bool swap = wave_[size_t(p.file)] ? p.swap : !p.swap;
        out_.data(p.file, p.byteOffset + firstByte, n, t.sectorSize, t.audio, swap);
    }

    const TocSheet& sheet_;
    const std::vector<uint64_t>& bytes_;
    const std::vector<bool>& wave_;
    ImageLayout out_;
};

}  // namespace

TocParse parseTocFile(std::string_view text) { return Parser().run(text); }

// Entry i of both vectors describes file i of the sheet. The inputs are only referenced while the
// call runs.
ImageLayoutResult layoutTocFile(const TocSheet& sheet, const std::vector<uint64_t>& fileBytes,
                                const std::vector<bool>& fileIsWave) {
    return Layout(sheet, fileBytes, fileIsWave).run();
}

}  // namespace korva::mm
