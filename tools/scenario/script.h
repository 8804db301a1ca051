// Scenario scripts: one step a line, words separated by spaces, texts in double quotes,
// `#` to the end of the line a comment. The parser checks each line against the forms of
// the language (README.md) and gives typed arguments, or an error in the runner's
// "expected ..., got ..." words. Nothing here runs a step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva::scenario {

// One key of a `key` step: a virtual key and the modifiers held with it.
struct KeyPress {
    uint16_t vk = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// An argument as the form typed it. Numbers, ids, times (in frames), TMSF positions
// (packed t | m << 8 | s << 16 | f << 24), colours (0xRRGGBB) and show commands are in
// `number`; texts, words and names in `text`; `isText` tells a quoted text from a number
// where a form takes either (the value of `expect field`).
struct Arg {
    long long number = 0;
    std::string text;
    bool isText = false;
    KeyPress key;
};

// The control id `main`: the main window itself.
constexpr long long kMainWindow = -1;

struct Step {
    int line = 0;
    std::string op;         // "click", "expect text", ...; for `expect`, both words
    std::vector<Arg> args;  // the arguments in order; a keyword ("sim", "left-arrow") in text
    std::string source;     // the step's words as a script writes them, without the comment
};

struct ParseError {
    int line = 0;
    std::string expected;
    std::string got;
};

struct Script {
    std::vector<Step> steps;
    std::vector<ParseError> errors;
};

// Splits one line into words and texts. False (and the error) for an open quote, an
// unknown escape or a text glued to a word.
struct Token {
    std::string text;
    bool quoted = false;
};
bool tokenize(std::string_view line, std::vector<Token>& out, std::string& expected, std::string& got);

// Parses one line (no line end); an empty or comment-only line gives no step and no error.
// Returns false with `error` filled for a bad line.
bool parseLine(std::string_view line, int number, std::vector<Step>& steps, ParseError& error);

// Parses a whole script; lines end with LF or CR LF.
Script parseScript(std::string_view text);

// A text as a script writes it: in quotes, with the escapes (and \xNN for other
// control characters), so that a report shows CR and LF.
std::string quoteText(std::string_view text);

// "m:ss" or "m:ss.ff" in frames (75 a second); false when malformed.
bool parseTime(std::string_view text, uint32_t& frames);

}  // namespace korva::scenario
