// The five settings in KORVA.INI, section "Settings".
#pragma once

#include "platform/win16.h"

void loadSettings(HWND hwnd);
void saveSettings(HWND hwnd);
