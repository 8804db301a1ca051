// The player state's fields by name, for `expect field NAME VALUE`: "curTrack",
// "buttonState[3]", "trackInfo[0].trackText", "panelRects[2].left". Numbers (flags,
// counts, handles as their 16-bit values) and texts; read while the player is idle.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korva::scenario {

using FieldValue = std::variant<long long, std::string>;

struct FieldRef {
    const void* entry = nullptr;  // the table entry
    int index = 0;
};

// Resolves a name; nullopt with `error` ("a field of the player state", "an index 0 to
// 20 for buttonState") for a name the table does not know.
std::optional<FieldRef> findField(std::string_view name, std::string& error);
FieldValue readField(const FieldRef& ref);
// Sets a number field (a flag, count or table entry); false for a text, handle or record.
bool writeField(const FieldRef& ref, long long value);

}  // namespace korva::scenario
