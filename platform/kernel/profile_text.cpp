// The profile-file rules on lines of text.
#include "platform/kernel/profile_text.h"

#include <algorithm>

namespace korva::kernel::profile {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// ASCII only, whatever the locale: bytes above 127 must match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

enum class Kind { Other, Section, Key };

// The views point into the parsed line, so a Parsed must not be used after that line is changed or
// erased.
struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed
};

// Blank lines, comments, lines without '=' and lines with an empty key come out as Other, which
// the lookups skip.
Parsed parseText(std::string_view t) {
    t = trim(t);
    if (t.empty() || t.front() == ';') return {};
    if (t.front() == '[') {
        t.remove_prefix(1);
        // Text after ']' is ignored. Without a ']' find gives npos and substr takes the rest, so
        // "[abc" still opens section abc.
        size_t close = t.find(']');
        return {Kind::Section, trim(t.substr(0, close)), {}};
    }
    // The first '=' divides the line, so "a=b=c" is key a with value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return {};
    std::string_view key = trim(t.substr(0, eq));
    if (key.empty()) return {};
    return {Kind::Key, key, trim(t.substr(eq + 1))};
}

// Line i of the file. A byte-order mark at the start of the file is not part of the first
// line's content.
Parsed parse(const Lines& lines, size_t i) {
    std::string_view line = lines[i];
    if (i == 0 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    return parseText(line);
}

// The range of lines of the first section named `section`: its header and the lines up to
// the next header.
struct Range {
    size_t header;
    // One past the section's last line; header + 1 when the section is empty.
    size_t end;
};

// Stops at the first match, so keys under a repeated header of the same name stay out of sight.
std::optional<Range> findSection(const Lines& lines, std::string_view section) {
    section = trim(section);
    for (size_t i = 0; i < lines.size(); ++i) {
        Parsed p = parse(lines, i);
        if (p.kind != Kind::Section || !sameName(p.name, section)) continue;
        size_t end = i + 1;
        while (end < lines.size() && parse(lines, end).kind != Kind::Section) ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> findKey(const Lines& lines, const Range& range, std::string_view key) {
    key = trim(key);
    for (size_t i = range.header + 1; i < range.end; ++i) {
        Parsed p = parse(lines, i);
        if (p.kind == Kind::Key && sameName(p.name, key)) return i;
    }
    return std::nullopt;
}

// The first spelling met is the one kept: "Key" followed by "KEY" gives just "Key".
void addOnce(std::vector<std::string>& names, std::string_view name) {
    for (const std::string& n : names) {
        if (sameName(n, name)) return;
    }
    names.emplace_back(name);
}

}  // namespace

// A break ends a line rather than starting one, so "a\r\n" gives one line and "a\r\n\r\nb" gives
// a, an empty line and b.
Lines splitLines(std::string_view text) {
    Lines lines;
    while (!text.empty()) {
        // CR LF, LF and a lone CR (a file edited on another system) each end a line.
        size_t end = text.find_first_of("\r\n");
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        size_t next = end + 1;
        if (text[end] == '\r' && next < text.size() && text[next] == '\n') next++;
        text.remove_prefix(next);
    }
    return lines;
}

// splitLines does not record which line ends it met, so a file with LF ends, or without a final
// one, comes back with CR LF throughout.
std::string joinLines(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::optional<std::string> findValue(const Lines& lines, std::string_view section, std::string_view key) {
    std::optional<Range> range = findSection(lines, section);
    if (!range) return std::nullopt;
    std::optional<size_t> at = findKey(lines, *range, key);
    if (!at) return std::nullopt;
    return std::string(parse(lines, *at).value);
}

std::vector<std::string> keyNames(const Lines& lines, std::string_view section) {
    std::vector<std::string> names;
    std::optional<Range> range = findSection(lines, section);
    if (!range) return names;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        Parsed p = parse(lines, i);
        if (p.kind == Kind::Key) addOnce(names, p.name);
    }
    return names;
}

std::vector<std::string> sectionNames(const Lines& lines) {
    std::vector<std::string> names;
    for (size_t i = 0; i < lines.size(); ++i) {
        Parsed p = parse(lines, i);
        if (p.kind == Kind::Section) addOnce(names, p.name);
    }
    return names;
}

// section and key are trimmed before they are written, value is not: its outer blanks reach the
// file and drop out on reading.
bool setValue(Lines& lines, std::string_view section, std::string_view key, std::string_view value) {
    section = trim(section);
    key = trim(key);
    std::optional<Range> range = findSection(lines, section);
    if (!range) {
        // Sets the new section off with a blank line unless the file is empty or already ends in
        // one.
        if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(std::string(key) + "=" + std::string(value));
        return true;
    }
    if (std::optional<size_t> at = findKey(lines, *range, key)) {
        // The key keeps the spelling it has in the file.
        std::string line = std::string(parse(lines, *at).name) + "=" + std::string(value);
        // Compares whole lines, so "Key = 1" set to 1 is rewritten as "Key=1" and counts as a
        // change.
        if (line == lines[*at]) return false;
        lines[*at] = std::move(line);
        return true;
    }
    // After the section's last non-blank line, so that a blank line before the next
    // section stays where it is.
    size_t insertAt = range->header + 1;
    // Comments count as content here. With the header at 0, "a=1" at 1 and a blank line at 2,
    // insertAt ends as 2; with nothing but blanks it stays just below the header.
    for (size_t i = range->header + 1; i < range->end; ++i) {
        if (!trim(lines[i]).empty()) insertAt = i + 1;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::string(key) + "=" + std::string(value));
    return true;
}

bool deleteKey(Lines& lines, std::string_view section, std::string_view key) {
    std::optional<Range> range = findSection(lines, section);
    if (!range) return false;
    std::optional<size_t> at = findKey(lines, *range, key);
    if (!at) return false;
    // Only the first line of that name goes; a duplicate further down the section then becomes the
    // one that is read.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
}

bool deleteSection(Lines& lines, std::string_view section) {
    std::optional<Range> range = findSection(lines, section);
    if (!range) return false;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    return true;
}

bool canStore(std::string_view section, std::string_view key, std::string_view value) {
    auto hasBreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
    if (hasBreak(section) || hasBreak(key) || hasBreak(value)) return false;
    // The characters refused here and below would make the line parse as something else: ']' would
    // end the section name early, '=' would split the key, and a leading ';' or '[' would turn the
    // key into a comment or a header.
    if (trim(section).empty() || section.find(']') != std::string_view::npos) return false;
    std::string_view k = trim(key);
    if (k.empty() || k.find('=') != std::string_view::npos || k.front() == ';' || k.front() == '[') return false;
    return true;
}

unsigned leadingNumber(std::string_view value) {
    value = trim(value);
    unsigned n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        // Capping at each digit keeps n * 10 + 9 at 655359 or less, so a long run of digits cannot
        // overflow: 70000 reaches 7000, then 65535.
        n = std::min(n * 10 + static_cast<unsigned>(c - '0'), 65535u);
    }
    return n;
}

}  // namespace korva::kernel::profile
