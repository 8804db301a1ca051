// The message-box icons, drawn by code in the 3.1 manner.
#pragma once

#include "platform/win16/controls.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/gdi.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"

namespace korva::msgbox {

// Draws the 32 x 32 icon of MB_ICONHAND, MB_ICONEXCLAMATION, MB_ICONQUESTION or
// MB_ICONASTERISK with its top-left at x, y; false for no icon.
bool drawIcon(HDC dc, int x, int y, UINT iconType);

}  // namespace korva::msgbox
