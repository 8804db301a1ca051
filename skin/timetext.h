// Time texts: minutes and seconds, hours too, and minutes and seconds of a TMSF position.
#pragma once

#include <cstdint>

char* FormatMinSec(int16_t seconds, char* buffer);
char* FormatHourMinSec(int32_t seconds, char* buffer);
char* FormatTmsfMinSec(uint32_t position, char* buffer);
