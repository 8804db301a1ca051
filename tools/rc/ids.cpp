// Named ids from headers (IDS "file"), put in place of the names in the script's ids.
#include "tools/rc/ids.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace korva::rc {

namespace {

// A term is NAME or NAME + N (as the parser writes it).
std::optional<Error> replaceName(Expr& id, const IdNames& names) {
    // The lookup uses the part before " + ", so with SAVE = 100 the term "SAVE + 2" becomes
    // "102u". A term whose name no header gives stays as it is, for the C++ compiler to resolve.
    for (std::string& term : id.terms) {
        size_t plus = term.find(" + ");
        auto found = names.find(term.substr(0, plus));
        if (found == names.end()) continue;
        long value = found->second + (plus == std::string::npos ? 0 : std::atol(term.c_str() + plus + 3));
        // Both parts can be in range and their sum not: 65535 + 1 is refused here, because the
        // generated cast to uint16_t would wrap it to 0.
        if (value > 65535) return Error{id.line, term + " is " + std::to_string(value) + ", above 65535"};
        term = std::to_string(value) + "u";
    }
    return std::nullopt;
}

std::optional<Error> replaceInMenu(std::vector<MenuEntry>& entries, const IdNames& names) {
    for (MenuEntry& e : entries) {
        if (auto error = replaceName(e.id, names)) return error;
        // Popups may nest, so their children are walked the same way; the recursion ends at an
        // entry without children.
        if (auto error = replaceInMenu(e.children, names)) return error;
    }
    return std::nullopt;
}

}  // namespace

// `names` keeps what earlier calls added, so a clash between two headers is found as well as one
// inside a single header.
std::optional<Error> readIdNames(std::string_view text, IdNames& names) {
    static const std::regex constant(R"(^\s*constexpr\s+int\s+([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(0[xX][0-9A-Fa-f]+|[0-9]+)\s*;)");
    int lineNo = 0;
    size_t pos = 0;
    // A last line without a newline is still read: `end` becomes the text's size and `pos` then
    // passes it, which ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(pos, end - pos));
        ++lineNo;
        pos = end + 1;
        std::smatch m;
        if (!std::regex_search(line, m, constant)) continue;
        // Base 0 reads numbers as C++ does: 0x10 is 16 and 010 is 8. A number too large for long
        // is clamped to its maximum, so the range check still refuses it.
        long value = std::strtol(m[2].str().c_str(), nullptr, 0);
        if (value < 0 || value > 65535) {
            return Error{lineNo, m[1].str() + " is " + m[2].str() + ", above 65535"};
        }
        // emplace leaves an existing entry alone, so repeating a name with the same number is
        // accepted.
        auto [at, added] = names.emplace(m[1].str(), value);
        if (!added && at->second != value) {
            return Error{lineNo, m[1].str() + " is given two numbers, " + std::to_string(at->second) + " and " +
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
        // The error's line counts within the header, so `where` must change with it; for other
        // errors it keeps the caller's value.
        if (auto error = readIdNames(text, names)) {
            where = path;
            return error;
        }
    }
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
