/*
 * Writes track data from the global state into the main window's controls. Lengths go through a
 * bounds check before they reach the length text or the slider range. Track buttons are repainted
 * from the stored state, so that is updated before the redraw.
 */
#include "skin/readouts.h"

#include <cstdio>

#include "app/state.h"
#include "resources/ids.h"
#include "skin/buttons.h"
#include "skin/led.h"
#include "skin/timetext.h"

// Lengths of tracks beyond the table read as 0.
static uint16_t lengthOf(uint16_t t) { return t <= maxTracks ? state.trackSecs[t] : 0; }

void showTrackReadouts(uint16_t t) {
    char text[16];
    std::snprintf(text, sizeof(text), "%02d", t);
    SetWindowText(state.hTrackNumber, text);
    SetWindowText(state.hTrackLength, FormatMinSec(static_cast<int16_t>(lengthOf(t)), text));
}

void setPositionRange(uint16_t t, BOOL redraw) {
    // The subtraction is done in int, so length 0 gives -2 and is raised to 0, while 200 gives
    // 198.
    int top = lengthOf(t) - 2;
    SetScrollRange(state.hPosBar, SB_CTL, 0, top > 0 ? top : 0, redraw);
}

void blankReadouts() {
    SetWindowText(state.hTrackNumber, "");
    SetWindowText(state.hTrackLength, "");
    DrawLedTime("");
    SetScrollPos(state.hPosBar, SB_CTL, 0, TRUE);
}

void refreshInfoLine() {
    // The texts of a track exist for tracks 1 to 20 only; with none current the line
    // keeps what it shows.
    bool track = state.curTrack >= 1 && state.curTrack <= maxTracks;
    // trackInfo counts from 0, so track 1 uses entry 0, unlike trackSecs and buttonState, which
    // take the track number itself.
    if (state.infoMode == 0) SetWindowText(state.hInfoLine, state.discTitle);
    else if (state.infoMode == 1 && track) SetWindowText(state.hInfoLine, state.trackInfo[state.curTrack - 1].trackText);
    else if (state.infoMode == 2 && track) SetWindowText(state.hInfoLine, state.trackInfo[state.curTrack - 1].artistText);
}

void setTrackButton(int t, int16_t buttonState) {
    if (t < 1 || t > maxTracks) return;
    state.buttonState[t] = buttonState;
    if (buttonState != 0) EnableWindow(GetDlgItem(state.hMainWnd, trackButtonId(t)), TRUE);
    redrawButton(trackButtonId(t));
}
