// Any file text, any storable section, key and value: after setting the key, it reads
// back as the trimmed value, and every other key of the file keeps its value; text that
// goes through the file unchanged reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "platform/kernel/profile_text.h"

namespace profile = korva::kernel::profile;

namespace {

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

using Values = std::map<std::pair<std::string, std::string>, std::string>;

Values allValues(const profile::Lines& lines) {
    Values values;
    for (const std::string& section : profile::sectionNames(lines)) {
        for (const std::string& key : profile::keyNames(lines, section)) {
            values[{lower(section), lower(key)}] = *profile::findValue(lines, section, key);
        }
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // text \0 section \0 key \0 value
    std::string_view parts[4];
    for (int i = 0; i < 3; ++i) {
        size_t zero = input.find('\0');
        if (zero == std::string_view::npos) return 0;
        parts[i] = input.substr(0, zero);
        input.remove_prefix(zero + 1);
    }
    parts[3] = input;
    auto [text, section, key, value] = parts;

    profile::Lines lines = profile::splitLines(text);
    Values before = allValues(lines);
    // Joining and splitting again changes nothing that a reader sees.
    if (allValues(profile::splitLines(profile::joinLines(lines))) != before) std::abort();

    if (!profile::canStore(section, key, value)) return 0;
    profile::setValue(lines, section, key, value);
    profile::Lines after = profile::splitLines(profile::joinLines(lines));
    std::optional<std::string> got = profile::findValue(after, section, key);
    if (!got || *got != trim(value)) std::abort();

    Values now = allValues(after);
    std::pair<std::string, std::string> changed{lower(trim(section)), lower(trim(key))};
    for (const auto& [where, old] : before) {
        if (where == changed) continue;
        auto it = now.find(where);
        if (it == now.end() || it->second != old) std::abort();
    }
    return 0;
}
