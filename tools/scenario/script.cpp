/*
 * Turns the text of a scenario script into typed steps, and each line it cannot read into an error
 * with the line's number, what was expected and what stood there. parseScript() cuts the text into
 * lines, and parseLine() has tokenize() split a line into words, takes the op from the front and
 * looks for its forms in the forms() table. arityFits() picks a form by the number of words, and
 * match() has convert() turn each word into an Arg. Nothing is carried from one line to the next,
 * so a bad line does not stop the reading of those after it.
 */
#include "tools/scenario/script.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <span>

#include "platform/win16.h"
#include "tools/scenario/id_names.h"

namespace korva::scenario {
namespace {

// ---- argument kinds and the forms of the language

enum class Kind {
    Int,       // a signed decimal
    UInt,      // a decimal from 0
    Id,        // a control id, 0 to 65535, or its name in resources/ids.h
    IdOrMain,  // a control id or `main`
    Text,      // a quoted text
    Word,      // a bare word or a quoted text (keys of KORVA.INI, field and template names)
    FileName,  // a word or text naming a file in the program's directory: no directory part
    Path,      // a word or text naming any file
    Choice,    // one of the words in `choices`
    Time,      // m:ss or m:ss.ff
    Times,     // one or more times (the rest of the line)
    Tmsf,      // t:m:s:f
    Colour,    // #RRGGBB
    Value,     // a signed decimal or a quoted text
    Keys,      // one or more key names (the rest of the line)
    ShowCmd,   // SW_... or its number
};

// For Kind::Choice the name is data as well as help: hasChoice() splits it at '|', so rewording it
// changes what scripts may say.
struct Param {
    Kind kind;
    const char* name;  // in the usage text; for Choice, the choices "a|b|c"
};

// One accepted shape of a step; an op that can be written in several ways has one Form for each.
// The op is compared whole, with the single space that parseLine() puts after "expect".
struct Form {
    const char* op;
    std::vector<Param> params;
};

const Param kId{Kind::Id, "ID"};
const Param kTarget{Kind::IdOrMain, "ID"};
const Param kOnOff{Kind::Choice, "on|off"};
const Param kYesNo{Kind::Choice, "yes|no"};
const Param kPart{Kind::Choice, "left-arrow|right-arrow|left-page|right-page"};

// The grammar of the language, one row per shape. Rows that share an op, such as the two for
// "drive", differ in their number of arguments, and parseLine() relies on that to name the wrong
// argument instead of listing every usage. A new op also needs an entry in Runner::handlers().
const std::vector<Form>& forms() {
    static const std::vector<Form> table = {
        // Before and around the start.
        {"file", {{Kind::FileName, "NAME"}, {Kind::Text, "TEXT"}}},
        {"directory", {{Kind::FileName, "NAME"}}},
        {"read-only", {}},
        {"setting", {{Kind::Word, "KEY"}, {Kind::Text, "VALUE"}}},
        {"drive", {{Kind::Choice, "sim|none|demo"}}},
        {"drive", {{Kind::Choice, "image"}, {Kind::Path, "PATH"}}},
        {"device", {{Kind::Choice, "absent|present"}}},
        {"aux", {{Kind::Choice, "ok|none"}}},
        {"aux", {{Kind::Choice, "error"}, {Kind::UInt, "N"}}},
        {"disc", {{Kind::Times, "T1 T2 ..."}}},
        {"disc-out", {}},
        {"tray", {{Kind::Choice, "open|closed"}}},
        {"external-play", {{Kind::UInt, "T"}, {Kind::Time, "M:SS"}}},
        {"volume", {{Kind::UInt, "L"}, {Kind::UInt, "R"}}},
        {"timer-fail", {kOnOff}},
        {"alloc-fail", {kOnOff}},
        {"start", {}},
        {"start", {{Kind::ShowCmd, "SW_..."}}},
        {"second-copy", {}},
        {"close", {}},
        // Input.
        {"click", {kId}},
        {"click", {kId, kPart}},
        {"press", {kId}},
        {"press", {kId, kPart}},
        {"release", {kId}},
        {"release", {kId, kPart}},
        {"drag-thumb", {kId, {Kind::Int, "POS"}}},
        {"dblclick", {kId, {Kind::UInt, "INDEX"}}},
        {"select", {kId, {Kind::UInt, "INDEX"}}},
        {"click-at", {{Kind::Int, "X"}, {Kind::Int, "Y"}}},
        {"press-at", {{Kind::Int, "X"}, {Kind::Int, "Y"}}},
        {"move-to", {{Kind::Int, "X"}, {Kind::Int, "Y"}}},
        {"release-at", {{Kind::Int, "X"}, {Kind::Int, "Y"}}},
        {"click-icon", {{Kind::Int, "DX"}, {Kind::Int, "DY"}}},
        {"press-icon", {{Kind::Int, "DX"}, {Kind::Int, "DY"}}},
        {"key", {{Kind::Keys, "KEYS"}}},
        {"type", {{Kind::Text, "TEXT"}}},
        {"caret", {kId, {Kind::Int, "START"}, {Kind::Int, "END"}}},
        {"choose", {kId}},
        {"paste", {{Kind::Text, "TEXT"}}},
        {"wait", {{Kind::UInt, "MS"}}},
        {"field", {{Kind::Word, "NAME"}, {Kind::Int, "VALUE"}}},
        // Expectations.
        {"expect text", {kId, {Kind::Text, "TEXT"}}},
        {"expect window-text", {{Kind::Text, "TEXT"}}},
        {"expect field", {{Kind::Word, "NAME"}, {Kind::Value, "VALUE"}}},
        {"expect enabled", {kId}},
        {"expect thumb", {kId, {Kind::Int, "POS"}}},
        {"expect disabled", {kId}},
        {"expect exists", {kTarget}},
        {"expect gone", {kTarget}},
        {"expect rect", {kTarget, {Kind::Int, "L"}, {Kind::Int, "T"}, {Kind::Int, "R"}, {Kind::Int, "B"}}},
        {"expect size", {kTarget, {Kind::Int, "W"}, {Kind::Int, "H"}}},
        {"expect iconic", {kYesNo}},
        {"expect topmost", {kYesNo}},
        {"expect msgbox", {{Kind::Text, "TEXT"}}},
        {"expect msgbox-caption", {{Kind::Text, "TEXT"}}},
        {"expect msgboxes", {{Kind::UInt, "N"}}},
        {"dismiss", {}},
        {"expect no-msgbox", {}},
        {"expect dialog", {{Kind::Word, "NAME"}}},
        {"expect no-dialog", {}},
        {"expect checked", {{Kind::Choice, "popup|sysmenu"}, kId, kYesNo}},
        {"expect controls", {{Kind::UInt, "N"}}},
        {"expect popup-at", {{Kind::Int, "X"}, {Kind::Int, "Y"}}},
        {"expect no-popup", {}},
        {"expect line", {kId, {Kind::UInt, "INDEX"}, {Kind::Text, "TEXT"}}},
        {"expect lines", {kId, {Kind::UInt, "N"}}},
        {"expect mode", {{Kind::UInt, "N"}}},
        {"expect position", {{Kind::Tmsf, "T:M:S:F"}}},
        {"expect aux-volume", {{Kind::UInt, "L"}, {Kind::UInt, "R"}}},
        {"expect beeps", {{Kind::UInt, "N"}}},
        {"expect file", {{Kind::FileName, "NAME"}, {Kind::Text, "TEXT"}}},
        {"expect file-missing", {{Kind::FileName, "NAME"}}},
        {"expect pixel", {{Kind::Int, "X"}, {Kind::Int, "Y"}, {Kind::Colour, "#RRGGBB"}}},
        {"expect exit", {{Kind::Int, "N"}}},
        {"mark", {}},
        {"expect commands", {{Kind::Text, "C1; C2; ..."}}},
        {"expect last-play", {{Kind::Text, "C"}}},
        {"screenshot", {{Kind::Path, "PATH"}}},
    };
    return table;
}

// ---- values

bool parseNumber(std::string_view s, long long& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    // from_chars takes a leading '-' but no '+' and no spaces, and reports a value too large for
    // long long through ec. Checking ptr refuses trailing text: "12x" stops at the x and fails.
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// Used beside parseNumber() where a sign must not pass, since that accepts "-5". It says nothing
// about size, so overflow is still parseNumber()'s to catch.
bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Red ends up in the highest of the three bytes: "#FF8000" gives 0xFF8000. Exactly six digits are
// needed, in either case.
bool parseColour(std::string_view s, long long& out) {
    if (s.size() != 7 || s[0] != '#') return false;
    uint32_t v = 0;
    for (char c : s.substr(1)) {
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                            : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    out = v;
    return true;
}

// Packs the four parts into one number with the track in the lowest byte, the layout of MCI's TMSF
// format: "2:1:30:10" becomes 0x0A1E0102.
bool parseTmsf(std::string_view s, long long& out) {
    unsigned part[4];
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        // The last part takes all that is left, so a fifth part as in "1:2:3:4:5" leaves "4:5"
        // there, which allDigits() refuses.
        size_t end = i < 3 ? s.find(':', at) : s.size();
        if (end == std::string_view::npos) return false;
        std::string_view piece = s.substr(at, end - at);
        long long v;
        if (!allDigits(piece) || !parseNumber(piece, v) || v > 255) return false;
        part[i] = static_cast<unsigned>(v);
        at = end + 1;
    }
    // Tracks count from 1, and a second has 75 frames, 0 to 74. Minutes are bounded only by the
    // byte they are packed into.
    if (part[0] < 1 || part[2] > 59 || part[3] > 74) return false;
    out = static_cast<long long>(part[0] | part[1] << 8 | part[2] << 16 | part[3] << 24);
    return true;
}

// The name must be a single path component: "a/b", "." and ".." are refused, as is an embedded
// NUL, at which a C path would end early.
bool validFileName(std::string_view s) {
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string_view::npos &&
           s.find('\0') == std::string_view::npos;
}

struct KeyName {
    const char* name;
    uint16_t vk;
};

// Compared exactly, so only the lower-case spellings match.
const KeyName kKeyNames[] = {
    {"enter", VK_RETURN}, {"return", VK_RETURN}, {"esc", VK_ESCAPE},     {"escape", VK_ESCAPE},
    {"tab", VK_TAB},      {"space", VK_SPACE},   {"delete", VK_DELETE},  {"del", VK_DELETE},
    {"backspace", VK_BACK}, {"insert", VK_INSERT}, {"home", VK_HOME},    {"end", VK_END},
    {"pgup", VK_PRIOR},   {"pgdn", VK_NEXT},     {"left", VK_LEFT},      {"right", VK_RIGHT},
    {"up", VK_UP},        {"down", VK_DOWN},
};

// Strips modifiers from the front, in any order, then reads what is left as one key:
// "ctrl+shift+f5" sets ctrl and shift and leaves "f5". Modifiers and key names are lower case, and
// "A" is refused; a capital is written shift+a.
bool parseKey(std::string_view s, KeyPress& key) {
    key = KeyPress{};
    for (;;) {
        size_t plus = s.find('+');
        // A '+' at the very end is not treated as a separator. "ctrl+" therefore stays whole,
        // matches no key below and is refused.
        if (plus == std::string_view::npos || plus + 1 == s.size()) break;
        std::string_view mod = s.substr(0, plus);
        if (mod == "shift") key.shift = true;
        else if (mod == "ctrl") key.ctrl = true;
        else if (mod == "alt") key.alt = true;
        else return false;
        s.remove_prefix(plus + 1);
    }
    for (const KeyName& k : kKeyNames)
        if (s == k.name) {
            key.vk = k.vk;
            return true;
        }
    // Virtual key codes of letters and digits are their ASCII capitals and digits, so 'a' becomes
    // 0x41. A lone "f" is taken here as the letter, before the function keys are tried.
    if (s.size() == 1 && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= '0' && s[0] <= '9'))) {
        key.vk = static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(s[0])));
        return true;
    }
    // The function key codes are consecutive, so "f12" is VK_F1 + 11. The range check refuses "f0"
    // and "f13".
    if (s.size() >= 2 && s[0] == 'f') {
        long long n;
        if (allDigits(s.substr(1)) && parseNumber(s.substr(1), n) && n >= 1 && n <= 12) {
            key.vk = static_cast<uint16_t>(VK_F1 + n - 1);
            return true;
        }
    }
    return false;
}

// A word that names an id: a letter or '_', then letters, digits and '_'.
bool isName(std::string_view s) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (s.empty() || !letter(s[0])) return false;
    for (char c : s)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

struct ShowName {
    const char* name;
    int value;
};

const ShowName kShowNames[] = {
    {"SW_HIDE", SW_HIDE},
    {"SW_SHOWNORMAL", SW_SHOWNORMAL},
    {"SW_NORMAL", SW_NORMAL},
    {"SW_SHOWMINIMIZED", SW_SHOWMINIMIZED},
    {"SW_SHOWMAXIMIZED", SW_SHOWMAXIMIZED},
    {"SW_MAXIMIZE", SW_MAXIMIZE},
    {"SW_SHOWNOACTIVATE", SW_SHOWNOACTIVATE},
    {"SW_SHOW", SW_SHOW},
    {"SW_MINIMIZE", SW_MINIMIZE},
    {"SW_SHOWMINNOACTIVE", SW_SHOWMINNOACTIVE},
    {"SW_SHOWNA", SW_SHOWNA},
    {"SW_RESTORE", SW_RESTORE},
};

// Compares the word with each piece between bars, whole: against "on|off", "on" and "off" match
// but "o" and "on|off" do not.
bool hasChoice(std::string_view choices, std::string_view word) {
    size_t at = 0;
    for (;;) {
        size_t bar = choices.find('|', at);
        std::string_view c = choices.substr(at, bar == std::string_view::npos ? std::string_view::npos : bar - at);
        if (c == word) return true;
        if (bar == std::string_view::npos) return false;
        at = bar + 1;
    }
}

std::string shown(const Token& t) { return t.quoted ? quoteText(t.text) : "\"" + t.text + "\""; }

// One argument of kind `p`; false with the error's two halves.
bool convert(const Param& p, const Token& t, Arg& a, std::string& expected, std::string& got) {
    // Set before the word is examined, so every failing branch only has to supply the expected
    // half. It is filled on success too and means nothing then.
    got = shown(t);
    auto fail = [&](std::string what) {
        expected = std::move(what);
        return false;
    };
    // Quoting matters: most kinds take bare words only, so `wait "100"` is refused although the
    // text is a number.
    bool word = !t.quoted;
    long long n;
    switch (p.kind) {
        case Kind::Int:
            if (!word || !parseNumber(t.text, n)) return fail(std::string("a number for ") + p.name);
            a.number = n;
            return true;
        case Kind::UInt:
            if (!word || !allDigits(t.text) || !parseNumber(t.text, n))
                return fail(std::string("a number from 0 for ") + p.name);
            a.number = n;
            return true;
        case Kind::Id:
        case Kind::IdOrMain:
            // Tested before isName(), because "main" is also a well-formed name and would
            // otherwise be looked up among the ids.
            if (p.kind == Kind::IdOrMain && word && t.text == "main") {
                a.number = kMainWindow;
                return true;
            }
            // Anything shaped like a name is settled here, so a misspelt id gets the message about
            // names and not the one about numbers.
            if (word && isName(t.text)) {
                if (!idOfName(t.text, n)) return fail("a name of resources/ids.h");
                a.number = n;
                return true;
            }
            if (!word || !allDigits(t.text) || !parseNumber(t.text, n) || n > 65535)
                return fail(p.kind == Kind::IdOrMain ? "a control id or main" : "a control id");
            a.number = n;
            return true;
        case Kind::Text:
            if (!t.quoted) return fail(std::string("a quoted text for ") + p.name);
            a.text = t.text;
            a.isText = true;
            return true;
        // Quotes are optional here and allow a name with spaces. Unlike Kind::Text, an empty value
        // is refused and isText is not set.
        case Kind::Word:
        case Kind::Path:
            if (t.text.empty()) return fail(std::string("a non-empty ") + p.name);
            a.text = t.text;
            return true;
        case Kind::FileName:
            if (!validFileName(t.text)) return fail("a file name without a directory");
            a.text = t.text;
            return true;
        // On failure the list itself is the expected half, so the message reads, for instance,
        // expected on|off.
        case Kind::Choice:
            if (!word || !hasChoice(p.name, t.text)) return fail(p.name);
            a.text = t.text;
            return true;
        // One word is converted at a time, whichever of the two kinds it is; match() calls again
        // for each further word of a Kind::Times list.
        case Kind::Time:
        case Kind::Times: {
            uint32_t frames;
            if (!word || !parseTime(t.text, frames)) return fail("a time m:ss or m:ss.ff");
            a.number = frames;
            return true;
        }
        case Kind::Tmsf:
            if (!word || !parseTmsf(t.text, n)) return fail("a position t:m:s:f");
            a.number = n;
            return true;
        case Kind::Colour:
            if (!word || !parseColour(t.text, n)) return fail("a colour #RRGGBB");
            a.number = n;
            return true;
        // isText records which of text and number was filled, since this kind accepts either.
        case Kind::Value:
            if (t.quoted) {
                a.text = t.text;
                a.isText = true;
                return true;
            }
            if (!parseNumber(t.text, n)) return fail("a number or a quoted text");
            a.number = n;
            return true;
        // Keeps the spelling in text beside the decoded key.
        case Kind::Keys:
            if (!word || !parseKey(t.text, a.key)) return fail("a key such as enter, esc, tab, shift+tab, alt+m, ctrl+v");
            a.text = t.text;
            return true;
        // Names are tried first, then plain numbers from 0 to 10.
        case Kind::ShowCmd:
            if (!word) return fail("a show command SW_...");
            for (const ShowName& s : kShowNames)
                if (t.text == s.name) {
                    a.number = s.value;
                    return true;
                }
            if (allDigits(t.text) && parseNumber(t.text, n) && n <= 10) {
                a.number = n;
                return true;
            }
            return fail("a show command SW_...");
    }
    // Each Kind above returns from its own case, so only a Kind added without one would arrive
    // here.
    return fail("an argument");
}

// Only the last parameter is looked at, so a list kind has to stand at the end of its form.
bool variadic(const Form& f) {
    return !f.params.empty() && (f.params.back().kind == Kind::Times || f.params.back().kind == Kind::Keys);
}

// The form as shown in an error, for example "external-play T M:SS".
std::string usage(const Form& f) {
    std::string u = f.op;
    for (const Param& p : f.params) u += std::string(" ") + p.name;
    return u;
}

// Matches the words after the op against one form.
bool match(const Form& f, std::span<const Token> words, Step& step, std::string& expected, std::string& got) {
    // The parameters before the repeating one are matched by position, and every later word uses
    // the last parameter. For `disc 3:00 4:10` there is one parameter and fixed is 0, so both
    // words are converted as times. The caller must have checked arityFits(), which keeps i within
    // params for forms that do not repeat.
    size_t fixed = f.params.size() - (variadic(f) ? 1 : 0);
    // An earlier form may have failed after converting some words; their arguments must not stay
    // in the step.
    step.args.clear();
    for (size_t i = 0; i < words.size(); ++i) {
        const Param& p = f.params[std::min(i, f.params.size() - 1)];
        Arg a;
        if (!convert(i < fixed ? f.params[i] : p, words[i], a, expected, got)) return false;
        step.args.push_back(std::move(a));
    }
    return true;
}

// A repeating parameter needs at least one word, so a bare `disc` or `key` does not fit.
bool arityFits(const Form& f, size_t n) {
    return variadic(f) ? n >= f.params.size() : n == f.params.size();
}

}  // namespace

// Splits a line into words at spaces and tabs, and decodes the escapes of quoted texts. The quoted
// flag is kept on each Token because convert() treats "5" and 5 differently. A blank line or a
// comment gives no tokens and true. On false, out may hold the words before the error.
bool tokenize(std::string_view line, std::vector<Token>& out, std::string& expected, std::string& got) {
    out.clear();
    size_t i = 0;
    auto space = [&](size_t at) { return at >= line.size() || line[at] == ' ' || line[at] == '\t'; };
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '#') {
            // A colour is a word of its own; any other '#' at a word's start begins a comment.
            size_t end = i;
            while (!space(end)) ++end;
            long long colour;
            // A line cannot begin with a colour, so there even "#FF0000" opens a comment. Later in
            // the line only six hex digits make a colour: "#note" ends the line, while "#facade"
            // is read as a word.
            if (out.empty() || !parseColour(line.substr(i, end - i), colour)) return true;
        }
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    t.text += d;
                    continue;
                }
                // A backslash as the last character leaves closed false, so the line is reported
                // as lacking its closing quote.
                if (i >= line.size()) break;
                char e = line[i++];
                switch (e) {
                    case '"': t.text += '"'; break;
                    case '\\': t.text += '\\'; break;
                    case 't': t.text += '\t'; break;
                    case 'r': t.text += '\r'; break;
                    case 'n': t.text += '\n'; break;
                    default:
                        expected = "an escape \\\" \\\\ \\t \\r or \\n";
                        got = std::string("\"\\") + e + "\"";
                        return false;
                }
            }
            if (!closed) {
                expected = "a closing quote";
                got = "the end of the line";
                return false;
            }
            // A '#' may follow the closing quote directly; the outer loop then decides whether it
            // starts a comment or a colour.
            if (!space(i) && line[i] != '#') {
                expected = "a space after a quoted text";
                got = std::string("\"") + line[i] + "\"";
                return false;
            }
        } else {
            while (!space(i)) {
                // Refuses a quote in the middle of a word, as in ab"c", instead of taking it as
                // part of the word.
                if (line[i] == '"') {
                    expected = "a space before a quoted text";
                    got = "\"" + t.text + "\"";
                    return false;
                }
                t.text += line[i++];
            }
        }
        out.push_back(std::move(t));
    }
    return true;
}

// Adds at most one step for the line. For `click 5 left-arrow` the op has two forms; the one with
// a single parameter is passed over for its count, and the other yields the number 5 and the text
// "left-arrow". An empty or comment line returns true and adds nothing.
bool parseLine(std::string_view line, int number, std::vector<Step>& steps, ParseError& error) {
    // Prepared on every call, so error carries the line number even on success; only a false
    // result makes it meaningful.
    error = ParseError{number, {}, {}};
    std::vector<Token> tokens;
    if (!tokenize(line, tokens, error.expected, error.got)) return false;
    if (tokens.empty()) return true;

    Step step;
    step.line = number;
    for (const Token& t : tokens)
        step.source += (step.source.empty() ? "" : " ") + (t.quoted ? quoteText(t.text) : t.text);
    if (tokens[0].quoted) {
        error.expected = "a step";
        error.got = quoteText(tokens[0].text);
        return false;
    }
    size_t first = 1;
    step.op = tokens[0].text;
    // The word after "expect" becomes part of the op, so the arguments start at the third token
    // instead of the second.
    if (step.op == "expect") {
        if (tokens.size() < 2 || tokens[1].quoted) {
            error.expected = "an expectation after expect";
            error.got = tokens.size() < 2 ? "the end of the line" : quoteText(tokens[1].text);
            return false;
        }
        step.op += " " + tokens[1].text;
        first = 2;
    }
    std::vector<const Form*> candidates;
    for (const Form& f : forms())
        if (step.op == f.op) candidates.push_back(&f);
    if (candidates.empty()) {
        error.expected = first == 2 ? "an expectation after expect" : "a step";
        error.got = "\"" + (first == 2 ? tokens[1].text : tokens[0].text) + "\"";
        return false;
    }
    // A view into tokens, which must stay unchanged while the forms are tried. It is empty for a
    // step without arguments.
    std::span<const Token> words(tokens.data() + first, tokens.size() - first);
    const Form* fitting = nullptr;
    int fits = 0;
    std::string expected, got;
    for (const Form* f : candidates) {
        if (!arityFits(*f, words.size())) continue;
        ++fits;
        fitting = f;
        if (match(*f, words, step, expected, got)) {
            // The step is moved from only once a form has matched and the function returns, so the
            // error paths below can still use step.source.
            steps.push_back(std::move(step));
            return true;
        }
    }
    if (fits == 1) {
        // Only one form takes this many arguments: say which of them is wrong.
        match(*fitting, words, step, error.expected, error.got);
        return false;
    }
    // Reached when the number of words fits no form of the op. `start 1 2` reports "start or start
    // SW_..." as expected, with the whole step as what was got.
    std::string alternatives;
    for (const Form* f : candidates) alternatives += (alternatives.empty() ? "" : " or ") + usage(*f);
    error.expected = alternatives;
    error.got = step.source;
    return false;
}

// Numbers lines from 1, counting blank and comment lines, so that reports agree with an editor.
// Good steps are kept even when other lines fail; the caller has to look at errors before running
// any.
Script parseScript(std::string_view text) {
    Script script;
    int number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // A last line without a newline is still read, and a newline at the end of the text does
        // not add an empty line.
        at = end == std::string_view::npos ? text.size() : end + 1;
        ++number;
        // Accepts scripts with CRLF line ends; without this the '\r' would stick to the last bare
        // word or follow a closing quote as an error.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ParseError error;
        if (!parseLine(line, number, script.steps, error)) script.errors.push_back(std::move(error));
    }
    return script;
}

// Makes a text printable on one line for messages: a tab shows as \t, and a control byte without a
// short form as two hex digits, such as \x1B.
std::string quoteText(std::string_view text) {
    std::string out = "\"";
    // Read as unsigned so that bytes from 0x80 up, as in UTF-8, pass through unchanged; as
    // negative chars they would fall under the test for control bytes.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Gives the time in frames, 75 to the second: "1:02.37" is 62 seconds and 37 frames, 62 * 75 + 37
// = 4687. On false, frames is left untouched.
bool parseTime(std::string_view text, uint32_t& frames) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view minutes = text.substr(0, colon);
    std::string_view rest = text.substr(colon + 1);
    std::string_view seconds = rest, frame;
    if (size_t dot = rest.find('.'); dot != std::string_view::npos) {
        seconds = rest.substr(0, dot);
        frame = rest.substr(dot + 1);
        // After a dot both digits are required, so "1:02." and "1:02.5" are refused. That also
        // leaves an empty frame below to mean that no dot was given.
        if (frame.size() != 2 || !allDigits(frame)) return false;
    }
    long long m, s, f = 0;
    if (!allDigits(minutes) || minutes.size() > 3 || !parseNumber(minutes, m)) return false;
    if (seconds.size() != 2 || !allDigits(seconds) || !parseNumber(seconds, s) || s > 59) return false;
    if (!frame.empty() && (!parseNumber(frame, f) || f > 74)) return false;
    // With at most three digits of minutes the largest result is 999:59.74, or 4499999 frames,
    // which fits in 32 bits.
    frames = static_cast<uint32_t>((m * 60 + s) * 75 + f);
    return true;
}

// Searches the table in order, by exact spelling, and takes the first match; id is left as it was
// when the name is unknown.
bool idOfName(std::string_view name, long long& id) {
    for (size_t i = 0; i < kIdNameCount; ++i)
        if (name == kIdNames[i].name) {
            id = kIdNames[i].id;
            return true;
        }
    return false;
}

}  // namespace korva::scenario
