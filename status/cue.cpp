#include "status/cue.h"

#include "app/state.h"
#include "playback/transport.h"
#include "resources/ids.h"
#include "skin/led.h"
#include "skin/timetext.h"

static bool pushed(HWND hwnd, int id) { return (SendDlgItemMessage(hwnd, id, BM_GETSTATE, 0, 0) & 0x0004) != 0; }

// Sets the poll timer again at this period; false (after the message) when that fails.
static bool restartPoll(HWND hwnd, UINT period) {
    KillTimer(hwnd, state.timerId);
    state.timerId = SetTimer(hwnd, 1, period, nullptr);
    if (state.timerId) return true;
    timerFailure(hwnd);
    return false;
}

bool endCue(HWND hwnd) {
    if (state.seekTarget == -1) return true;
    state.seekTarget = -1;
    // A button let go away from it sends no release command, which is what puts the poll
    // back at 500 ms: a cue that ends without one does that here.
    return restartPoll(hwnd, 500);
}

bool cueStep(HWND hwnd, uint32_t position) {
    bool forward = pushed(hwnd, IDC_FORWARD);
    if (!forward && !pushed(hwnd, IDC_REWIND)) return endCue(hwnd);
    if (!restartPoll(hwnd, 100)) return false;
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
