// Which accelerator entry a keyboard message matches.
#pragma once

#include <span>

#include "platform/kernel/resources.h"
#include "platform/win16/controls.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/gdi.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"

namespace korva::accel {

struct KeyState {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// A virtual-key entry matches WM_KEYDOWN / WM_SYSKEYDOWN of its key with exactly its
// Shift, Ctrl and Alt; a character entry matches WM_CHAR (or WM_SYSCHAR when it asks for
// Alt) of its character as typed. The first matching entry, or nullptr.
const res::AccelEntry* match(std::span<const res::AccelEntry> entries, UINT message, WPARAM wParam, KeyState keys);

}  // namespace korva::accel
