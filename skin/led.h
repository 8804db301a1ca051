// The LED clock: figures painted onto the static IDC_LEDTIME from the "DIGITS" strip.
#pragma once

// `text` is "" (a dark clock) or a time "mm:ss"; in remaining mode the current track's
// remaining time is shown instead.
void DrawLedTime(const char* text);
