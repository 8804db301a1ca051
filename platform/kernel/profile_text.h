// The content of a profile (INI) file as lines, and the Windows rules for reading and
// changing it: sections and keys match without regard to case, names and values are
// trimmed, lines starting with ';' are comments, lines before the first section belong to
// none. Every change keeps all other lines exactly as they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::kernel::profile {

using Lines = std::vector<std::string>;

// Splits a file's text into lines; CR LF, LF and a lone CR each end a line.
Lines splitLines(std::string_view text);
// Joins lines with CR LF after each.
std::string joinLines(const Lines& lines);

// The trimmed value of the first `key` in the first `section`, or nothing.
std::optional<std::string> findValue(const Lines& lines, std::string_view section, std::string_view key);
// Names of the keys of the first `section`, in file order (each name once).
std::vector<std::string> keyNames(const Lines& lines, std::string_view section);
// Names of all sections, in file order (each name once).
std::vector<std::string> sectionNames(const Lines& lines);

// Sets key = value, adding the key at the end of the section's content, or the section at
// the end of the file. Returns false when nothing changed.
bool setValue(Lines& lines, std::string_view section, std::string_view key, std::string_view value);
// Removes the key's line; false when there was none.
bool deleteKey(Lines& lines, std::string_view section, std::string_view key);
// Removes the section's header and all its lines; false when there was none.
bool deleteSection(Lines& lines, std::string_view section);

// Whether a name or value can be stored: no line break in any of them, no '=' in a key
// (nor a leading ';' or '['), no ']' in a section name, and no name that trims to empty.
bool canStore(std::string_view section, std::string_view key, std::string_view value);

// GetPrivateProfileInt's reading of a value: its leading decimal digits, 0 when there are
// none; values beyond 65535 give 65535.
unsigned leadingNumber(std::string_view value);

}  // namespace korva::kernel::profile
