/*
 * Keeps one text behind a mutex that each function locks for itself, handing out copies.
 */
#include "platform/user/controls/clipboard.h"

#include <mutex>
#include <optional>

namespace korva::user {

namespace {

std::mutex clipLock;
// Set but empty still counts as having text; clipboardText() gives an empty string either way.
std::optional<std::string> clip;

}  // namespace

void setClipboardText(std::string text) {
    std::lock_guard<std::mutex> g(clipLock);
    clip = std::move(text);
}

std::string clipboardText() {
    std::lock_guard<std::mutex> g(clipLock);
    return clip.value_or(std::string());
}

bool clipboardHasText() {
    std::lock_guard<std::mutex> g(clipLock);
    return clip.has_value();
}

void clearClipboard() {
    std::lock_guard<std::mutex> g(clipLock);
    clip.reset();
}

}  // namespace korva::user
