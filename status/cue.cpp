#include "status/cue.h"

#include "app/state.h"
#include "playback/transport.h"
#include "resources/ids.h"
#include "skin/led.h"
#include "skin/timetext.h"

static bool pushed(HWND hwnd, int id) { return (SendDlgItemMessage(hwnd, id, BM_GETSTATE, 0, 0) & 0x0004) != 0; }

bool cueStep(HWND hwnd, uint32_t position) {
    bool forward = pushed(hwnd, IDC_FORWARD);
    if (!forward && !pushed(hwnd, IDC_REWIND)) {
        state.seekTarget = -1;
        return true;
    }
    KillTimer(hwnd, state.timerId);
    state.timerId = SetTimer(hwnd, 1, 100, nullptr);
    if (!state.timerId) {
        timerFailure(hwnd);
        return false;
    }
    if (state.seekTarget == -1)
        state.seekTarget = static_cast<int16_t>(MCI_TMSF_MINUTE(position) * 60 + MCI_TMSF_SECOND(position));
    if (forward) {
        uint16_t t = state.curTrack <= maxTracks ? state.curTrack : 0;
        if (state.seekTarget < state.trackSecs[t]) ++state.seekTarget;
    } else if (state.seekTarget > 0) {
        --state.seekTarget;
    }
    char text[16];
    DrawLedTime(FormatMinSec(state.seekTarget, text));
    return true;
}
