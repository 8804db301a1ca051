// Lexer and recursive-descent parser of resource scripts. Statements end at the end of a
// line, except that a line ending in ',' or '|' goes on on the next one.
#include "tools/rc/parser.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace korva::rc {

// Turns the text of a resource script into a Script, or into one Error with its line. Lexer reads
// the whole text into tokens first. Parser then joins continued lines and walks the tokens with
// one forward position, with a method for each statement kind. Any problem is thrown as a Failure
// through fail(), so no method returns an error code, and parseScript() is where it is caught.
// Parsing relies on the token list ending in End, and names are compared for duplicates after the
// last statement is read.
bool Expr::mentions(const std::string& name) const {
    return std::find(terms.begin(), terms.end(), name) != terms.end();
}

namespace {

// Carries an Error up from any depth of Lexer or Parser to parseScript(), which turns it into a
// result.
struct Failure {
    Error error;
};

// Being noreturn lets callers end a branch with fail() and leave a variable unset or a return out
// there, as accel() does with its key code.
[[noreturn]] void fail(int line, std::string message) { throw Failure{{line, std::move(message)}}; }

enum class Tok { Ident, Number, String, Comma, Pipe, Minus, Plus, Newline, End };

struct Token {
    Tok kind;
    std::string text;     // identifier, string content, or the token as written
    uint64_t number = 0;  // Number only
    int line = 0;
};

// Plain ASCII ranges, so the result depends neither on the locale nor on whether char is signed: a
// byte above 127 is no part of an identifier.
bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Changes a-z alone and leaves other bytes as they are. Keywords, flags and names are compared
// through it, which makes them case-insensitive; the constants they are compared with must be in
// capitals.
std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

std::string describe(const Token& t) {
    switch (t.kind) {
        case Tok::Newline: return "end of line";
        case Tok::End: return "end of file";
        case Tok::String: return "string \"" + t.text + "\"";
        default: return "'" + t.text + "'";
    }
}

// Makes one pass over the text, which it views without owning, so the text must outlive run(). The
// tokens hold their own strings and may outlive both.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                // Pushed before line_ goes up, so the token carries the number of the line it
                // ends.
                push(tokens, Tok::Newline, "\\n");
                ++pos_;
                ++line_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                // Skipping '\r' as blank makes a line ending in "\r\n" give the same tokens as one
                // ending in "\n".
                ++pos_;
            } else if (c == '#' || (c == '/' && peek(1) == '/')) {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (c == ',') {
                push(tokens, Tok::Comma, ",");
                ++pos_;
            } else if (c == '|') {
                push(tokens, Tok::Pipe, "|");
                ++pos_;
            } else if (c == '-') {
                push(tokens, Tok::Minus, "-");
                ++pos_;
            } else if (c == '+') {
                push(tokens, Tok::Plus, "+");
                ++pos_;
            } else if (c == '"') {
                // A string is read whole here, so '#', '//', ',' or '|' inside the quotes cannot
                // start a comment or continue a line.
                tokens.push_back(string());
            } else if (c >= '0' && c <= '9') {
                tokens.push_back(number());
            } else if (isIdentStart(c)) {
                size_t start = pos_;
                while (pos_ < text_.size() && isIdentChar(text_[pos_])) ++pos_;
                push(tokens, Tok::Ident, std::string(text_.substr(start, pos_ - start)));
            } else {
                char shown[16];
                // The cast to unsigned char keeps a byte such as 0xE9 from being sign-extended: it
                // shows as "byte 0xE9", which fits the buffer.
                std::snprintf(shown, sizeof shown, (c >= 32 && c < 127) ? "'%c'" : "byte 0x%02X",
                              static_cast<unsigned char>(c));
                fail(line_, std::string("unexpected character ") + shown);
            }
        }
        // The added Newline ends a last line that has no line break of its own. End must stay the
        // last token: Parser stops on it instead of testing for the end of the vector.
        push(tokens, Tok::Newline, "\\n");
        push(tokens, Tok::End, "");
        return tokens;
    }

private:
    // Past the end it gives '\0', which is neither a hex digit nor 'x', so callers can look ahead
    // without a bounds check.
    char peek(size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

    void push(std::vector<Token>& tokens, Tok kind, std::string text) {
        tokens.push_back(Token{kind, std::move(text), 0, line_});
    }

    // Reads from the opening quote to the closing one and returns the content with escapes
    // replaced. A line break inside fails, even after a backslash, so line_ needs no update here.
    Token string() {
        int startLine = line_;
        ++pos_;
        std::string value;
        for (;;) {
            if (pos_ >= text_.size() || text_[pos_] == '\n') fail(startLine, "string not closed on its line");
            char c = text_[pos_++];
            if (c == '"') break;
            if (c != '\\') {
                value += c;
                continue;
            }
            // A backslash as the last byte of the text gives '\0' here and ends in the default
            // branch, whose message then leaves the character out.
            char e = pos_ < text_.size() ? text_[pos_++] : '\0';
            switch (e) {
                case 't': value += '\t'; break;
                case 'n': value += '\n'; break;
                case 'r': value += '\r'; break;
                case '\\': value += '\\'; break;
                case '"': value += '"'; break;
                case 'x': {
                    // pos_ is already past the 'x', so the two digits are at 0 and 1. Exactly two
                    // are taken: \x41 is 4 * 16 + 1 = 65, 'A', and a third digit would be ordinary
                    // text.
                    int hi = hexValue(peek(0)), lo = hexValue(peek(1));
                    if (hi < 0 || lo < 0) fail(startLine, "\\x needs two hex digits");
                    int v = hi * 16 + lo;
                    if (v == 0) fail(startLine, "a string cannot hold a zero byte");
                    value += static_cast<char>(v);
                    pos_ += 2;
                    break;
                }
                default:
                    fail(startLine, std::string("unknown escape \\") + (e ? std::string(1, e) : std::string()) +
                                        " (known: \\t \\n \\r \\\\ \\\" \\xHH)");
            }
        }
        return Token{Tok::String, value, 0, startLine};
    }

    // Reads a decimal or 0x number of at most 32 bits. A leading zero does not mean octal: 010 is
    // ten. A sign is a token of its own, handled by integer().
    Token number() {
        size_t start = pos_;
        uint64_t value = 0;
        bool hex = text_[pos_] == '0' && (peek(1) == 'x' || peek(1) == 'X');
        if (hex) {
            pos_ += 2;
            // Without this check a bare "0x" would pass as zero.
            if (hexValue(peek(0)) < 0) fail(line_, "0x needs hex digits");
        }
        while (pos_ < text_.size()) {
            int d = hex ? hexValue(text_[pos_]) : (text_[pos_] >= '0' && text_[pos_] <= '9' ? text_[pos_] - '0' : -1);
            if (d < 0) break;
            value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
            // Tested after each digit, so value is at most 0xFFFFFFFF before the next
            // multiplication and the 64-bit arithmetic cannot wrap, however long the number is.
            if (value > 0xFFFFFFFFull) fail(line_, "number too large");
            ++pos_;
        }
        // C-style suffixes, as in 0x80000000L.
        while (pos_ < text_.size() && (text_[pos_] == 'L' || text_[pos_] == 'l' || text_[pos_] == 'U' || text_[pos_] == 'u')) ++pos_;
        // A number must not run into a name. For 12abc the digits stop at 'a', and the message
        // shows '12a', one character past what was read.
        if (pos_ < text_.size() && isIdentChar(text_[pos_])) {
            fail(line_, "bad number '" + std::string(text_.substr(start, pos_ - start + 1)) + "'");
        }
        return Token{Tok::Number, std::string(text_.substr(start, pos_ - start)), value, line_};
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
};

// The class names that may stand without quotes. They must be in capitals, since control() looks
// them up after upper().
const char* const knownClasses[] = {"BUTTON", "STATIC", "EDIT", "LISTBOX", "SCROLLBAR", "COMBOBOX"};

// A statement method is called with its keyword already taken and returns with the statement's end
// consumed. The line passed in is the keyword's, so a missing END is reported where the block
// opened, not at the end of the file.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {
        // A line ending in ',' or '|' continues on the next line.
        std::vector<Token> joined;
        for (Token& t : tokens_) {
            // A dropped Newline leaves the ',' or '|' last in joined, so blank and comment lines
            // after it are dropped as well.
            if (t.kind == Tok::Newline && !joined.empty() &&
                (joined.back().kind == Tok::Comma || joined.back().kind == Tok::Pipe)) {
                continue;
            }
            joined.push_back(std::move(t));
        }
        tokens_ = std::move(joined);
    }

    Script run() {
        Script script;
        for (;;) {
            skipNewlines();
            if (at(Tok::End)) break;
            Token keyword = expectIdent("a statement (DIALOG, MENU, ACCELERATORS, BITMAP, ICON or CURSOR)");
            std::string k = upper(keyword.text);
            if (k == "DIALOG") {
                script.dialogs.push_back(dialog(keyword.line));
            } else if (k == "MENU") {
                script.menus.push_back(menu(keyword.line));
            } else if (k == "ACCELERATORS") {
                script.accelerators.push_back(accelerators(keyword.line));
            } else if (k == "BITMAP" || k == "ICON" || k == "CURSOR") {
                script.images.push_back(image(keyword.line, k));
            } else if (k == "IDS") {
                script.idHeaders.push_back(idHeader(keyword.line));
            } else {
                fail(keyword.line, "unknown statement '" + keyword.text +
                                       "'; expected DIALOG, MENU, ACCELERATORS, BITMAP, ICON or CURSOR");
            }
        }
        // Runs once everything is read, so a syntax error anywhere in the script is reported ahead
        // of a duplicate name.
        checkUnique(script);
        return script;
    }

private:
    const Token& cur() const { return tokens_[pos_]; }
    bool at(Tok kind) const { return cur().kind == kind; }
    // Stays put on the last token, so End can be taken again and again and cur() remains valid.
    // Returns a copy, which callers keep while they read on.
    Token take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }

    void skipNewlines() {
        while (at(Tok::Newline)) ++pos_;
    }

    // Reports at the current token, so it must be called before that token is taken.
    [[noreturn]] void unexpected(const std::string& wanted) {
        fail(cur().line, "expected " + wanted + ", found " + describe(cur()));
    }

    Token expect(Tok kind, const std::string& wanted) {
        if (!at(kind)) unexpected(wanted);
        return take();
    }
    Token expectIdent(const std::string& wanted) { return expect(Tok::Ident, wanted); }
    void comma() { expect(Tok::Comma, "','"); }
    bool acceptComma() {
        if (!at(Tok::Comma)) return false;
        take();
        return true;
    }
    // Accepts End without consuming it, because the loops above still have to see it.
    void endOfStatement() {
        if (!at(Tok::Newline) && !at(Tok::End)) fail(cur().line, "unexpected " + describe(cur()) + " at end of statement");
        if (at(Tok::Newline)) take();
    }
    bool atKeyword(const char* word) const { return at(Tok::Ident) && upper(cur().text) == word; }

    // Takes a resource or class name as an identifier, a string or a number. A number becomes "#"
    // and its decimal value, so 12 and 0xC both give "#12". The empty check catches "", as an
    // identifier has at least one character.
    std::string name(const char* what) {
        if (at(Tok::Ident) || at(Tok::String)) {
            Token t = take();
            if (t.text.empty()) fail(t.line, std::string(what) + " name is empty");
            return t.text;
        }
        if (at(Tok::Number)) {
            Token t = take();
            if (t.number > 0xFFFF) fail(t.line, std::string(what) + " number above 65535");
            return "#" + std::to_string(t.number);
        }
        unexpected(std::string("a ") + what + " name");
    }

    std::string text() { return expect(Tok::String, "a quoted string").text; }

    // Reads an optional minus and a number, and checks it against low..high, both included. The
    // bounds that callers pass fit in an int, which the final cast needs. The line is noted first
    // so that an error points at the start of the value.
    int integer(const char* what, long low, long high) {
        int line = cur().line;
        bool negative = at(Tok::Minus);
        if (negative) take();
        Token t = expect(Tok::Number, std::string("a number for ") + what);
        long v = negative ? -static_cast<long>(t.number) : static_cast<long>(t.number);
        if (v < low || v > high) {
            fail(line, std::string(what) + " " + std::to_string(v) + " out of range " + std::to_string(low) + ".." +
                           std::to_string(high));
        }
        return static_cast<int>(v);
    }

    // x, y, cx, cy in dialog units.
    void rectangle(int& x, int& y, int& cx, int& cy) {
        x = integer("x", -32768, 32767);
        comma();
        y = integer("y", -32768, 32767);
        comma();
        cx = integer("width", 0, 32767);
        comma();
        cy = integer("height", 0, 32767);
    }

    // One part of a style, as text for C++. A number is rewritten as unsigned hex, which drops its
    // suffix: 0x80000000L becomes 0x80000000u and 10 becomes 0xAu. A name is kept as spelled and
    // is not looked up here.
    std::string term(const char* what) {
        if (at(Tok::Number)) {
            char literal[16];
            std::snprintf(literal, sizeof literal, "0x%llXu", static_cast<unsigned long long>(take().number));
            return literal;
        }
        if (at(Tok::Ident)) {
            Token t = take();
            // Without this test NOT would be taken as a constant's name, and the error would come
            // at the word after it.
            if (upper(t.text) == "NOT") fail(t.line, "NOT is not supported: a style holds exactly the bits it names");
            return t.text;
        }
        unexpected(std::string("a number or a constant name for ") + what);
    }

    Expr style(const char* what) {
        Expr e;
        e.line = cur().line;
        e.terms.push_back(term(what));
        while (at(Tok::Pipe)) {
            take();
            e.terms.push_back(term(what));
        }
        return e;
    }

    // An id: a number (-1 stands for 65535), a constant name, or a name plus a number (a
    // member of a range: IDC_TRACK_FIRST + 3).
    Expr id() {
        Expr e;
        e.line = cur().line;
        if (at(Tok::Minus) || at(Tok::Number)) {
            int v = integer("id", -1, 65535);
            // The minus is resolved here, so the term is an unsigned literal either way: -1 gives
            // "65535u", 122 gives "122u".
            e.terms.push_back(std::to_string(v < 0 ? 65535 : v) + "u");
        } else if (at(Tok::Ident)) {
            std::string term = take().text;
            if (at(Tok::Plus)) {
                take();
                // Name and offset stay together in one term with fixed spacing, so IDC_FIRST+19 is
                // stored as "IDC_FIRST + 19". The sum is not known here, so its range cannot be
                // checked yet.
                term += " + " + std::to_string(integer("id", 0, 65535));
            }
            e.terms.push_back(term);
        } else {
            unexpected("an id (number or constant name)");
        }
        return e;
    }

    // Reads the header line, then statements in any order up to END. What depends on several of
    // them, such as STYLE and FONT, is checked after the loop for that reason.
    Dialog dialog(int line) {
        Dialog d;
        d.line = line;
        d.name = name("dialog");
        acceptComma();
        rectangle(d.x, d.y, d.cx, d.cy);
        endOfStatement();
        for (;;) {
            skipNewlines();
            if (at(Tok::End)) fail(line, "DIALOG " + d.name + " has no END");
            Token keyword = expectIdent("STYLE, CAPTION, CLASS, FONT, CONTROL or END");
            std::string k = upper(keyword.text);
            // The optionals serve as the record of what has been given: the test must run before
            // the value is assigned. An empty CAPTION still counts as given.
            auto once = [&](bool already) {
                if (already) fail(keyword.line, k + " given twice for DIALOG " + d.name);
            };
            if (k == "END") {
                endOfStatement();
                break;
            } else if (k == "STYLE") {
                once(d.style.has_value());
                d.style = style("the style");
            } else if (k == "CAPTION") {
                once(d.caption.has_value());
                d.caption = text();
            } else if (k == "CLASS") {
                once(d.className.has_value());
                d.className = name("class");
            } else if (k == "FONT") {
                once(d.fontName.has_value());
                d.pointSize = integer("point size", 1, 255);
                comma();
                d.fontName = text();
                if (d.fontName->empty()) fail(keyword.line, "font name is empty");
            } else if (k == "CONTROL") {
                d.controls.push_back(control(keyword.line));
            } else {
                fail(keyword.line, "unknown dialog statement '" + keyword.text +
                                       "'; expected STYLE, CAPTION, CLASS, FONT, CONTROL or END");
            }
            // control() ends its own statement. Ending it again here would meet the next line's
            // keyword and fail.
            if (k != "CONTROL") endOfStatement();
        }
        if (!d.style) fail(line, "DIALOG " + d.name + " has no STYLE");
        // FONT and DS_SETFONT must come together or not at all. The test looks for the name
        // exactly as spelled, capitals included; a number among the terms does not count as it.
        bool setFont = d.style->mentions("DS_SETFONT");
        if (d.fontName && !setFont) fail(line, "DIALOG " + d.name + " names a FONT but its STYLE lacks DS_SETFONT");
        if (!d.fontName && setFont) fail(line, "DIALOG " + d.name + " has DS_SETFONT in its STYLE but no FONT");
        return d;
    }

    // A quoted class name is kept as written, while an unquoted one must be in knownClasses and is
    // stored in capitals. That way a misspelled standard class is an error instead of a private
    // class.
    Control control(int line) {
        Control c;
        c.line = line;
        if (at(Tok::String)) {
            c.className = take().text;
            if (c.className.empty()) fail(line, "control class name is empty");
        } else {
            Token t = expectIdent("a control class (BUTTON, STATIC, EDIT, LISTBOX, SCROLLBAR, COMBOBOX or a quoted name)");
            std::string k = upper(t.text);
            if (std::find(std::begin(knownClasses), std::end(knownClasses), k) == std::end(knownClasses)) {
                fail(line, "unknown control class '" + t.text + "'; write a private class name in quotes");
            }
            c.className = k;
        }
        comma();
        c.text = text();
        comma();
        c.id = id();
        comma();
        rectangle(c.x, c.y, c.cx, c.cy);
        comma();
        c.style = style("the control style");
        endOfStatement();
        return c;
    }

    // Reads entries up to the matching END, which it consumes. A POPUP calls it again for its
    // children, so each level needs its own END: with one END too few, the inner POPUP takes it
    // and the outer menu is reported as unclosed. owner is the text that names the block in that
    // message.
    std::vector<MenuEntry> menuBody(const std::string& owner, int line) {
        std::vector<MenuEntry> entries;
        for (;;) {
            skipNewlines();
            if (at(Tok::End)) fail(line, owner + " has no END");
            Token keyword = expectIdent("ITEM, SEPARATOR, POPUP or END");
            std::string k = upper(keyword.text);
            if (k == "END") {
                endOfStatement();
                return entries;
            }
            // A new entry starts as Kind::Item, so the ITEM branch has no kind to set.
            MenuEntry e;
            e.line = keyword.line;
            if (k == "SEPARATOR") {
                e.kind = MenuEntry::Kind::Separator;
                endOfStatement();
            } else if (k == "POPUP") {
                e.kind = MenuEntry::Kind::Popup;
                e.text = text();
                menuFlags(e);
                endOfStatement();
                e.children = menuBody("POPUP \"" + e.text + "\"", keyword.line);
            } else if (k == "ITEM") {
                e.text = text();
                comma();
                e.id = id();
                menuFlags(e);
                endOfStatement();
            } else {
                fail(keyword.line, "unknown menu statement '" + keyword.text + "'; expected ITEM, SEPARATOR, POPUP or END");
            }
            entries.push_back(std::move(e));
        }
    }

    // Each flag follows a comma, in any order, and giving one twice changes nothing. The first
    // token that is not a comma ends the list and is left for endOfStatement().
    void menuFlags(MenuEntry& e) {
        while (acceptComma()) {
            Token flag = expectIdent("a menu flag (CHECKED, GRAYED or DISABLED)");
            std::string f = upper(flag.text);
            if (f == "CHECKED") {
                e.checked = true;
            } else if (f == "GRAYED") {
                e.grayed = true;
            } else if (f == "DISABLED") {
                e.disabled = true;
            } else {
                fail(flag.line, "unknown menu flag '" + flag.text + "'; expected CHECKED, GRAYED or DISABLED");
            }
        }
    }

    Menu menu(int line) {
        Menu m;
        m.line = line;
        m.name = name("menu");
        endOfStatement();
        m.entries = menuBody("MENU " + m.name, line);
        return m;
    }

    AccelTable accelerators(int line) {
        AccelTable table;
        table.line = line;
        table.name = name("accelerator table");
        endOfStatement();
        for (;;) {
            skipNewlines();
            if (at(Tok::End)) fail(line, "ACCELERATORS " + table.name + " has no END");
            // END is tested before accel(), which would otherwise take it for a key name.
            if (atKeyword("END")) {
                take();
                endOfStatement();
                return table;
            }
            table.entries.push_back(accel());
        }
    }

    // The key is the first token but means different things with and without VIRTKEY, so it is
    // held back until the flags have been read, and translated then.
    Accel accel() {
        Accel a;
        a.line = cur().line;
        Token key = take();
        if (key.kind != Tok::String && key.kind != Tok::Number && key.kind != Tok::Ident) {
            fail(key.line, "expected an accelerator key (\"c\", \"^c\", a number or a VK_ name) or END, found " + describe(key));
        }
        comma();
        a.id = id();
        while (acceptComma()) {
            Token flag = expectIdent("an accelerator flag (VIRTKEY, ALT, CONTROL or SHIFT)");
            std::string f = upper(flag.text);
            if (f == "VIRTKEY") {
                a.virtKey = true;
            } else if (f == "ALT") {
                a.alt = true;
            } else if (f == "CONTROL") {
                a.control = true;
            } else if (f == "SHIFT") {
                a.shift = true;
            } else {
                fail(flag.line, "unknown accelerator flag '" + flag.text + "'; expected VIRTKEY, ALT, CONTROL or SHIFT");
            }
        }
        endOfStatement();

        a.key.line = key.line;
        if (key.kind == Tok::String) {
            const std::string& s = key.text;
            unsigned code;
            if (s.size() == 1) {
                // Through unsigned char, so a byte above 127 gives 128..255 and not a huge value.
                code = static_cast<unsigned char>(s[0]);
                if (a.virtKey) {
                    char c = s[0];
                    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                    // Virtual-key codes match ASCII for capital letters and digits alone. "h" with
                    // VIRTKEY therefore becomes 72, the code of 'H'; without it the character code
                    // 104 is kept.
                    if (!letter && !(c >= '0' && c <= '9')) fail(key.line, "a VIRTKEY given as a character must be a letter or digit");
                    if (c >= 'a' && c <= 'z') code = static_cast<unsigned>(c - 'a' + 'A');
                }
            } else if (s.size() == 2 && s[0] == '^' && ((s[1] >= 'a' && s[1] <= 'z') || (s[1] >= 'A' && s[1] <= 'Z'))) {
                if (a.virtKey) fail(key.line, "\"^X\" is a control character and cannot be a VIRTKEY");
                // The low five bits give the control character, the same for both cases: 'c' is
                // 0x63 and 'C' is 0x43, and both give 3.
                code = static_cast<unsigned>((s[1] & 0x1F));
            } else {
                fail(key.line, "an accelerator key is one character or \"^\" and a letter, found \"" + s + "\"");
            }
            a.key.terms.push_back(std::to_string(code) + "u");
        } else if (key.kind == Tok::Number) {
            if (key.number > 0xFFFF) fail(key.line, "accelerator key above 65535");
            a.key.terms.push_back(std::to_string(key.number) + "u");
        } else {
            // A name is passed on unresolved, so it is accepted just where a virtual key is
            // expected.
            if (!a.virtKey) fail(key.line, "the key name " + key.text + " needs the VIRTKEY flag");
            a.key.terms.push_back(key.text);
        }
        // ALT is left out of this test: it may go with a plain character, as in "h", IDM_HELP,
        // ALT.
        if (!a.virtKey && (a.shift || a.control)) {
            fail(a.line, "SHIFT and CONTROL apply only to VIRTKEY keys; use \"^c\" for a control character");
        }
        return a;
    }

    // keyword must already be in capitals and one of the three that run() lets through, since
    // anything other than BITMAP and ICON counts as a cursor. The file is not opened here; its
    // name is stored.
    Image image(int line, const std::string& keyword) {
        Image img;
        img.line = line;
        img.kind = keyword == "BITMAP" ? Image::Kind::Bitmap : keyword == "ICON" ? Image::Kind::Icon : Image::Kind::Cursor;
        img.name = name(keyword == "BITMAP" ? "bitmap" : keyword == "ICON" ? "icon" : "cursor");
        acceptComma();
        img.file = expect(Tok::String, "the image's file name in quotes").text;
        if (img.file.empty()) fail(line, "file name is empty");
        endOfStatement();
        return img;
    }

    IdHeader idHeader(int line) {
        IdHeader h;
        h.line = line;
        h.file = expect(Tok::String, "the header's file name in quotes").text;
        if (h.file.empty()) fail(line, "file name is empty");
        endOfStatement();
        return h;
    }

    template <class T>
    static void uniqueNames(const std::vector<T>& items, const char* what) {
        for (size_t i = 0; i < items.size(); ++i) {
            for (size_t j = 0; j < i; ++j) {
                if (upper(items[i].name) == upper(items[j].name)) {
                    fail(items[i].line, std::string(what) + " " + items[i].name + " is already defined at line " +
                                            std::to_string(items[j].line));
                }
            }
        }
    }

    // Names must differ within a kind, not across kinds. Images of all three kinds share one
    // vector, so they are sorted out by kind first.
    static void checkUnique(const Script& script) {
        uniqueNames(script.dialogs, "DIALOG");
        uniqueNames(script.menus, "MENU");
        uniqueNames(script.accelerators, "ACCELERATORS");
        for (Image::Kind kind : {Image::Kind::Bitmap, Image::Kind::Icon, Image::Kind::Cursor}) {
            std::vector<Image> same;
            for (const Image& img : script.images) {
                // The line is copied because the error message needs it; the image bytes play no
                // part and are left empty.
                if (img.kind == kind) same.push_back(Image{img.kind, img.name, img.file, {}, img.line});
            }
            uniqueNames(same, kind == Image::Kind::Bitmap ? "BITMAP" : kind == Image::Kind::Icon ? "ICON" : "CURSOR");
        }
    }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

}  // namespace

ParseResult parseScript(std::string_view text) {
    ParseResult result;
    try {
        result.script = Parser(Lexer(text).run()).run();
    } catch (const Failure& f) {
        result.error = f.error;
    }
    return result;
}

}  // namespace korva::rc
