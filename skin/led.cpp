/*
 * Paints the clock by turning a time string into digit and colon cells copied from
 * state.hDigitsBmp. DrawLedTime keeps the text as given in state.ledText, decides what to show,
 * then draws it from left to right.
 */
#include "skin/led.h"

#include <cstring>

#include "app/state.h"
#include "platform/win16.h"
#include "skin/timetext.h"

void DrawLedTime(const char* text) {
    std::strncpy(state.ledText, text, sizeof(state.ledText) - 1);
    state.ledText[sizeof(state.ledText) - 1] = 0;
    char shown[16];
    bool dark = text[0] == 0;
    if (dark) {
        std::strcpy(shown, "00:00");
    } else if (state.showElapsed == 0) {
        // The fixed positions need two-digit minutes: "01:35" gives 95 seconds, and a 200-second
        // track then has 105 remaining.
        int16_t elapsed = static_cast<int16_t>(((text[0] - '0') * 10 + (text[1] - '0')) * 60 + (text[3] - '0') * 10 +
                                               (text[4] - '0'));
        int16_t remaining = static_cast<int16_t>(state.trackSecs[state.curTrack] - elapsed);
        FormatMinSec(remaining, shown);
    } else {
        std::strncpy(shown, text, 15);
        shown[15] = 0;
    }

    HDC dc = GetDC(state.hLedTime);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP old = SelectObject(mem, state.hDigitsBmp);
    RECT r;
    GetWindowRect(state.hLedTime, &r);
    // Four digits of two units and a colon of one make 9 units, so a 144-pixel clock gets units of
    // 16.
    int unit = (r.right - r.left) / 9;
    if (unit < 8) unit = 8;
    int x = 0;
    for (const char* c = shown; *c; ++c) {
        if (*c >= '0' && *c <= '9') {
            int source = dark ? 160 : 16 * (*c - '0');
            StretchBlt(dc, x, 0, 2 * unit, 24, mem, source, 0, 16, 24, SRCCOPY);
            x += 2 * unit;
        } else {
            StretchBlt(dc, x, 0, unit, 24, mem, dark ? 184 : 176, 0, 8, 24, SRCCOPY);
            x += unit;
        }
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(state.hLedTime, dc);
}
