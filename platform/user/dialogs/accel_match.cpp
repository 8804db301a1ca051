/*
 * Finds the first accelerator entry that fits a key or character message, or nullptr when none
 * does.
 */
#include "platform/user/dialogs/accel_match.h"

namespace korva::accel {

const res::AccelEntry* match(std::span<const res::AccelEntry> entries, UINT message, WPARAM wParam, KeyState keys) {
    bool keyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    bool character = message == WM_CHAR || message == WM_SYSCHAR;
    if (!keyDown && !character) return nullptr;
    // A system key message means Alt was down, whatever the key state says.
    if (message == WM_SYSKEYDOWN || message == WM_SYSCHAR) keys.alt = true;
    for (const res::AccelEntry& e : entries) {
        if (e.virtKey) {
            // Virtual keys need all three modifiers to agree exactly: an entry for Ctrl+S does not
            // fire on Ctrl+Shift+S. Character entries compare only Alt, since Shift and Ctrl
            // already shaped the character.
            if (keyDown && e.key == wParam && e.shift == keys.shift && e.control == keys.control && e.alt == keys.alt)
                return &e;
        } else if (character && e.key == wParam && e.alt == keys.alt) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace korva::accel
