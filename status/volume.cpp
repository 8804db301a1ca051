/*
 * Converts slider positions from 0 to 32767 into the two 16-bit halves of one packed volume word,
 * left low and right high, and back again. Scroll handling settles a position and passes it to
 * setChannelVolume, while volumeReadBack halves the device's values to place both thumbs. Both
 * directions work through state.auxVolume.
 */
#include "status/volume.h"

#include "app/state.h"
#include "playback/device.h"
#include "resources/ids.h"
#include "skin/buttons.h"

void setChannelVolume(HWND side, int p) {
    uint32_t v = static_cast<uint32_t>(2 * p) & 0xFFFF;
    if (state.lrLock) {
        state.auxVolume = v | (v << 16);
    } else {
        // One word carries both channels, so the other side's half is read first and kept; after a
        // failed read it is written as 0.
        if (readCdVolume(&state.auxVolume) != 0) state.auxVolume = 0;
        if (side == state.hVolLeftBar) state.auxVolume = (state.auxVolume & 0xFFFF0000u) | v;
        else state.auxVolume = (state.auxVolume & 0xFFFFu) | (v << 16);
    }
    writeCdVolume(state.auxVolume);
}

// Doubling the upper bound 32767 gives 65534, which still fits a 16-bit half.
static int clampVolume(int p) { return p < 0 ? 0 : (p > 32767 ? 32767 : p); }

LRESULT onVolumeScroll(HWND hwnd, WPARAM code, LPARAM lParam, HWND bar) {
    if (!state.auxAvailable) return DefDlgProc(hwnd, WM_HSCROLL, code, lParam);
    HWND other = bar == state.hVolLeftBar ? state.hVolRightBar : state.hVolLeftBar;
    int thumb = GetScrollPos(bar, SB_CTL);
    int p;
    switch (code) {
        case SB_LINELEFT: p = clampVolume(thumb - 256); break;
        case SB_LINERIGHT: p = clampVolume(thumb + 256); break;
        case SB_PAGELEFT: p = clampVolume(thumb - 2048); break;
        case SB_PAGERIGHT: p = clampVolume(thumb + 2048); break;
        case SB_THUMBPOSITION:
            p = LOWORD(lParam);
            SetScrollPos(bar, SB_CTL, p, TRUE);
            setChannelVolume(bar, p);
            return 0;
        // While the thumb is dragged only the volume follows; the bar's stored position is set on
        // SB_THUMBPOSITION.
        case SB_THUMBTRACK: setChannelVolume(bar, LOWORD(lParam)); return 0;
        case SB_ENDSCROLL: setChannelVolume(bar, thumb); return 0;
        default: return DefDlgProc(hwnd, WM_HSCROLL, code, lParam);
    }
    SetScrollPos(bar, SB_CTL, p, TRUE);
    if (state.lrLock) SetScrollPos(other, SB_CTL, p, TRUE);
    setChannelVolume(bar, p);
    return 0;
}

void volumeReadBack() {
    uint16_t r = readCdVolume(&state.auxVolume);
    if (r == MMSYSERR_BADDEVICEID) SetScrollPos(state.hVolLeftBar, SB_CTL, 8000, TRUE);
    else if (r == MMSYSERR_NODRIVER) SetScrollPos(state.hVolLeftBar, SB_CTL, 4000, TRUE);
    if (r != 0) return;
    SetScrollPos(state.hVolLeftBar, SB_CTL, LOWORD(state.auxVolume) / 2, TRUE);
    SetScrollPos(state.hVolRightBar, SB_CTL, HIWORD(state.auxVolume) / 2, TRUE);
}

LRESULT onLock(HWND) {
    if (!state.auxAvailable) return 0;
    state.lrLock = state.lrLock == 0 ? 1 : 0;
    redrawButton(IDC_LOCK);
    return 0;
}
