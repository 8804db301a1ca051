// GetPrivateProfileInt, GetPrivateProfileString and WritePrivateProfileString.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/kernel/profile_file.h"
#include "platform/kernel/profile_text.h"
#include "platform/win16/kernel.h"

namespace profile = korva::kernel::profile;

namespace {

// One profile call at a time in this process: a read never sees a half-made change.
std::mutex profileLock;

// The file's lines; empty when the file is missing or cannot be read.
profile::Lines loadLines(LPCSTR fileName) {
    std::string text;
    if (profile::readFile(profile::resolvePath(fileName), text) != profile::ReadStatus::Ok) return {};
    return profile::splitLines(text);
}

// Copies `text` into the caller's buffer, cut to size - 1 characters.
int copyOut(std::string_view text, LPSTR buffer, int size) {
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// A list of names, each ended by 0 and the list by another 0; when it does not fit, it is
// cut and still ends with two zeros.
int copyList(const std::vector<std::string>& names, LPSTR buffer, int size) {
    std::string list;
    for (const std::string& name : names) {
        list += name;
        list += '\0';
    }
    if (list.size() + 1 <= static_cast<size_t>(size)) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        if (list.empty() && size > 1) buffer[1] = '\0';
        return static_cast<int>(list.size());
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), static_cast<size_t>(size - 2));
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

}  // namespace

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int nDefault, LPCSTR fileName) {
    if (section == nullptr || key == nullptr || fileName == nullptr) return static_cast<UINT>(nDefault);
    std::lock_guard guard(profileLock);
    std::optional<std::string> value = profile::findValue(loadLines(fileName), section, key);
    if (!value) return static_cast<UINT>(nDefault);
    return static_cast<UINT>(profile::leadingNumber(*value));
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR lpDefault, LPSTR buffer, int size,
                            LPCSTR fileName) {
    if (buffer == nullptr || size <= 0) return 0;
    if (fileName == nullptr) return copyOut(lpDefault ? lpDefault : "", buffer, size);
    std::lock_guard guard(profileLock);
    profile::Lines lines = loadLines(fileName);
    if (section == nullptr) return copyList(profile::sectionNames(lines), buffer, size);
    if (key == nullptr) return copyList(profile::keyNames(lines, section), buffer, size);
    std::optional<std::string> value = profile::findValue(lines, section, key);
    return copyOut(value ? *value : (lpDefault ? lpDefault : ""), buffer, size);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    // All three null asks Windows to flush its cache; there is none here.
    if (section == nullptr) return key == nullptr && value == nullptr;
    if (fileName == nullptr) return FALSE;
    if (!profile::canStore(section, key ? key : "k", value ? value : "")) return FALSE;

    std::lock_guard guard(profileLock);
    std::string path = profile::resolvePath(fileName);
    korva::kernel::Fd lock = profile::lockForWriting(path);
    if (!lock.ok()) return FALSE;
    std::string text;
    profile::ReadStatus status = profile::readFile(path, text);
    // A file that exists but cannot be read is never replaced: that would lose its content.
    if (status == profile::ReadStatus::Failed) return FALSE;

    profile::Lines lines = profile::splitLines(text);
    bool changed;
    if (key == nullptr) {
        changed = profile::deleteSection(lines, section);
    } else if (value == nullptr) {
        changed = profile::deleteKey(lines, section, key);
    } else {
        changed = profile::setValue(lines, section, key, value);
    }
    std::string newText = profile::joinLines(lines);
    // Nothing to write when the content (line ends included) would stay the same.
    if (status == profile::ReadStatus::Ok && newText == text) return TRUE;
    if (!changed && status == profile::ReadStatus::Missing) return TRUE;
    return profile::replaceFile(path, newText) ? TRUE : FALSE;
}
