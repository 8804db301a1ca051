/*
 * Turns the main window's scroll messages into seeks on the disc. onHScroll routes by the sending
 * bar's id and lets the position slider act only while the disc plays. Steps and drags merely
 * preview a time on the LED and raise sliderActive, which keeps the poll off the LED and thumb;
 * the closing message lowers the flag and seeks.
 */
#include "status/position.h"

#include "app/state.h"
#include "playback/device.h"
#include "playback/transport.h"
#include "resources/ids.h"
#include "skin/buttons.h"
#include "skin/led.h"
#include "skin/timetext.h"
#include "status/volume.h"

LRESULT onHScroll(HWND hwnd, WPARAM code, LPARAM lParam) {
    uint32_t mode = queryMode();
    // The message packs the bar's handle in the high word of lParam and the thumb position in the
    // low word.
    HWND bar = HWND(HIWORD(lParam));
    int id = GetDlgCtrlID(bar);
    if (id == IDC_POSBAR) {
        if (mode != MCI_MODE_PLAY) {
            // A move that the disc's stopping cut short ends here without a seek; the
            // poll takes the thumb and the LED back when play starts again.
            if (code == SB_THUMBPOSITION || code == SB_ENDSCROLL) state.sliderActive = 0;
            return DefDlgProc(hwnd, WM_HSCROLL, code, lParam);
        }
        return onPositionScroll(hwnd, code, lParam);
    }
    if (id == IDC_VOLLEFT || id == IDC_VOLRIGHT) return onVolumeScroll(hwnd, code, lParam, bar);
    return DefDlgProc(hwnd, WM_HSCROLL, code, lParam);
}

void seekToSlider(HWND hwnd, int16_t p) { seekToSecond(hwnd, p); }

// A seek ends A-B repeat when both marks are set; a lone A mark stays.
static void cancelAbForSeek() {
    if (state.abMarkB) {
        state.abMarkA = 0;
        redrawButton(IDC_MARK_A);
        state.abMarkB = 0;
        redrawButton(IDC_MARK_B);
    }
    if (state.abRepeat) {
        state.abRepeat = 0;
        redrawButton(IDC_AB);
    }
}

LRESULT onPositionScroll(HWND hwnd, WPARAM code, LPARAM lParam) {
    uint16_t t = state.curTrack <= maxTracks ? state.curTrack : 0;
    // The same limit as setPositionRange: a track of 200 s ends at 198, and one under 2 s, or no
    // track, at 0.
    int top = state.trackSecs[t] - 2;
    if (top < 0) top = 0;
    int thumb = GetScrollPos(state.hPosBar, SB_CTL);
    char text[16];
    int p;
    switch (code) {
        case SB_LINELEFT: p = thumb - 1; break;
        case SB_LINERIGHT: p = thumb + 1; break;
        case SB_PAGELEFT: p = thumb - 8; break;
        case SB_PAGERIGHT: p = thumb + 8; break;
        case SB_THUMBTRACK:
            state.sliderActive = 1;
            DrawLedTime(FormatMinSec(static_cast<int16_t>(LOWORD(lParam)), text));
            return 0;
        case SB_THUMBPOSITION:
            // Lowering the flag here makes a following SB_ENDSCROLL return early, so a drag seeks
            // once.
            if (!state.sliderActive) return 0;
            p = LOWORD(lParam);
            cancelAbForSeek();
            state.sliderActive = 0;
            DrawLedTime(FormatMinSec(static_cast<int16_t>(p), text));
            SetScrollPos(state.hPosBar, SB_CTL, p, TRUE);
            seekToSlider(hwnd, static_cast<int16_t>(p));
            return 0;
        // Arrow and page clicks send no thumb position, so their seek happens here, to where the
        // last step left the thumb.
        case SB_ENDSCROLL:
            if (!state.sliderActive) return 0;
            cancelAbForSeek();
            state.sliderActive = 0;
            seekToSlider(hwnd, static_cast<int16_t>(thumb));
            return 0;
        default: return DefDlgProc(hwnd, WM_HSCROLL, code, lParam);
    }
    // A step is clamped to the track: from 195 with top 198, a page right asks for 203 and lands
    // on 198.
    state.sliderActive = 1;
    if (p < 0) p = 0;
    if (p > top) p = top;
    DrawLedTime(FormatMinSec(static_cast<int16_t>(p), text));
    SetScrollPos(state.hPosBar, SB_CTL, p, TRUE);
    return 0;
}
