#include "platform/user/menus/accel_match.h"

namespace korva::accel {

const res::AccelEntry* match(std::span<const res::AccelEntry> entries, UINT message, WPARAM wParam, KeyState keys) {
    bool keyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    bool character = message == WM_CHAR || message == WM_SYSCHAR;
    if (!keyDown && !character) return nullptr;
    // A system key message means Alt was down, whatever the key state says; a character
    // typed with Alt always comes as WM_SYSCHAR.
    if (message == WM_SYSKEYDOWN) keys.alt = true;
    for (const res::AccelEntry& e : entries) {
        if (e.virtKey) {
            if (keyDown && e.key == wParam && e.shift == keys.shift && e.control == keys.control && e.alt == keys.alt)
                return &e;
        } else if (character && e.key == wParam && e.alt == (message == WM_SYSCHAR)) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace korva::accel
