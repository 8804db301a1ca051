// Named ids from headers (IDS "file"), put in place of the names in the script's ids.
#include "tools/rc/ids.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace korva::rc {

namespace {

// A term is NAME or NAME + N (as the parser writes it).
std::optional<Error> replaceName(Expr& id, const IdNames& names) {
    // A literal such as 0x10u never matches, because each key in names begins with a letter or
    // underscore. With no " + " in the term, substr(0, npos) takes the whole of it as the name.
    for (std::string& term : id.terms) {
        size_t plus = term.find(" + ");
        auto found = names.find(term.substr(0, plus));
        // A name that no header gave stays symbolic, for the C++ compiler to resolve.
        if (found == names.end()) continue;
        // The 3 skips " + ": with IDC_FIRST as 102, "IDC_FIRST + 19" gives 102 + 19 = 121 and
        // becomes "121u".
        long value = found->second + (plus == std::string::npos ? 0 : std::atol(term.c_str() + plus + 3));
        // Checked again here because the offset can carry a header's valid number past 16 bits.
        // The message quotes the term, so this must come before the term is overwritten.
        if (value > 65535) return Error{id.line, term + " is " + std::to_string(value) + ", above 65535"};
        term = std::to_string(value) + "u";
    }
    return std::nullopt;
}

// Walks the menu tree depth first and stops at the first error, leaving the replacements already
// made in place.
std::optional<Error> replaceInMenu(std::vector<MenuEntry>& entries, const IdNames& names) {
    for (MenuEntry& e : entries) {
        if (auto error = replaceName(e.id, names)) return error;
        if (auto error = replaceInMenu(e.children, names)) return error;
    }
    return std::nullopt;
}

// A line "constexpr int NAME = NUMBER;" (NUMBER decimal or 0x hexadecimal, spaces where
// C++ allows them, anything after the semicolon): its name and its number's text.
bool constantLine(std::string_view line, std::string& name, std::string& number) {
    size_t i = 0;
    // Tests for the end of the line before reading a character, so the helpers below can run at
    // the end without their own checks.
    auto is = [&](auto test) { return i < line.size() && test(static_cast<unsigned char>(line[i])); };
    auto skip = [&](auto test) {
        size_t from = i;
        while (is(test)) ++i;
        return line.substr(from, i - from);
    };
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto word = [&](std::string_view w) {
        if (line.substr(i, w.size()) != w) return false;
        i += w.size();
        return true;
    };
    skip(space);
    // The space required after each keyword is what rejects "integer": "int" matches, but no space
    // follows it.
    if (!word("constexpr") || skip(space).empty() || !word("int") || skip(space).empty()) return false;
    if (!is([](unsigned char c) { return std::isalpha(c) || c == '_'; })) return false;
    name = skip([](unsigned char c) { return std::isalnum(c) || c == '_'; });
    skip(space);
    if (!word("=")) return false;
    skip(space);
    bool hex = line.substr(i, 2) == "0x" || line.substr(i, 2) == "0X";
    size_t start = i;
    // The prefix is stepped over first, so that "0x" with no digit after it fails the emptiness
    // test below.
    if (hex) i += 2;
    if (skip([hex](unsigned char c) { return hex ? std::isxdigit(c) != 0 : std::isdigit(c) != 0; }).empty()) return false;
    number = line.substr(start, i - start);
    skip(space);
    // An expression such as "122 + 3;" fails here, since the number must be followed directly by
    // the semicolon. The outputs are already set by then, so they count only when this returns
    // true.
    return word(";");
}

}  // namespace

std::optional<Error> readIdNames(std::string_view text, IdNames& names) {
    int lineNo = 0;
    size_t pos = 0;
    // With <=, a last line without a newline is still read; pos then becomes size + 1 and ends the
    // loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        ++lineNo;
        pos = end + 1;
        std::string name, number;
        if (!constantLine(line, name, number)) continue;
        // Base 0 reads the 0x prefix as C++ does. A number too large for long comes back as
        // LONG_MAX, so the range check still catches it.
        long value = std::strtol(number.c_str(), nullptr, 0);
        if (value < 0 || value > 65535) return Error{lineNo, name + " is " + number + ", above 65535"};
        // emplace keeps the first number. As applyIdHeaders passes one map for all headers, a
        // clash between two of them is found too, and reported in the later one.
        auto [at, added] = names.emplace(name, value);
        if (!added && at->second != value) {
            return Error{lineNo, name + " is given two numbers, " + std::to_string(at->second) + " and " +
                                     std::to_string(value)};
        }
    }
    return std::nullopt;
}

std::optional<Error> applyIdHeaders(Script& script, const std::string& baseDir, std::vector<std::string>& files,
                                    std::string& where) {
    IdNames names;
    for (const IdHeader& h : script.idHeaders) {
        std::string path = (std::filesystem::path(baseDir) / h.file).string();
        std::ifstream in(path, std::ios::binary);
        if (!in) return Error{h.line, "IDS: cannot read " + path};
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        files.push_back(path);
        // Only an error inside a header sets where; the others carry a line of the script, and the
        // caller's value stands.
        if (auto error = readIdNames(text, names)) {
            where = path;
            return error;
        }
    }
    // Only ids are replaced from here on; styles and accelerator keys keep their names.
    if (names.empty()) return std::nullopt;
    for (Dialog& d : script.dialogs)
        for (Control& c : d.controls)
            if (auto error = replaceName(c.id, names)) return error;
    for (Menu& m : script.menus)
        if (auto error = replaceInMenu(m.entries, names)) return error;
    for (AccelTable& t : script.accelerators)
        for (Accel& a : t.entries)
            if (auto error = replaceName(a.id, names)) return error;
    return std::nullopt;
}

}  // namespace korva::rc
