// A small JSON reader for the online services' answers: the whole text into a tree of
// values. Numbers are doubles; an object keeps its members in order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::online {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;                                        // String: UTF-8
    std::vector<JsonValue> items;    // Array; an Object's member values
    std::vector<std::string> names;  // Object: the members' names, in step with items

    // The member `name` of an object; null when there is none (or this is no object).
    const JsonValue* get(std::string_view name) const;
    // The member's text, "" when it is missing or no string.
    std::string str(std::string_view name) const;
    // The member's number, `fallback` when it is missing or no number.
    double num(std::string_view name, double fallback = 0) const;
    // The member's items; empty when it is missing or no array.
    const std::vector<JsonValue>& array(std::string_view name) const;
};

// Nothing when the text is not JSON (or nests deeper than 64 levels).
std::optional<JsonValue> parseJson(std::string_view text);

}  // namespace korva::online
