// The About box "AboutBox": the version line and four more on a black panel.
#pragma once

#include "platform/win16.h"

BOOL ABOUTDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
