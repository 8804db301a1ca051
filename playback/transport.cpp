/*
 * Carries out the front panel's commands on the shared `state` record and through the device
 * calls: starting, pausing and stopping play, the door, steps between tracks, the mode toggles and
 * the A-B segment. Many handlers first check that a disc is ready, then update `state` and call
 * the device or playTrack. onPlay and onNext choose a track in the same order: the play list, then
 * random play, then disc order. onRandom and onScan start play by sending the window IDC_PLAY, so
 * they take the Play key's path.
 */
#include "playback/transport.h"

#include "app/state.h"
#include "playback/device.h"
#include "playback/sequence.h"
#include "resources/ids.h"
#include "skin/buttons.h"
#include "skin/readouts.h"

// Ids 102 to 127 clear the marks whatever is set. The cue keys 128 and 129 do so only once B is
// set, so a lone A survives cueing to the place for B.
bool commandClearsAbMarks(int id) {
    if (id >= IDC_TRACK_FIRST && id <= IDC_NEXT) return true;
    return (id == IDC_REWIND || id == IDC_FORWARD) && state.abMarkB;
}

LRESULT onTrackButton(HWND hwnd, uint16_t track) {
    // Without a device the announced buttons 1 to 12 are enabled but nothing can play:
    // the press neither retires a track nor claims that play has started.
    if (state.noDevice) return 0;
    retireCurrentTrack();
    state.playing = 1;
    playTrack(hwnd, track);
    return 0;
}

// The first track of a fresh start: the play list's first usable entry, a random track or
// track 1.
static void startAfresh(HWND hwnd) {
    resetPlayed();
    state.prevTrack = 0;
    if (state.programMode) {
        state.programIndex = 0;
        playTrack(hwnd, programTrackAt());
    } else if (state.randomPlay) {
        playTrack(hwnd, chooseRandomTrack());
    } else {
        // A disc without counted tracks passes 0, the value for "no track".
        playTrack(hwnd, state.numTracks ? 1 : 0);
    }
}

// A paused disc goes on from where it was. Otherwise the press starts over through startAfresh,
// even while a track is playing.
LRESULT onPlay(HWND hwnd) {
    if (!state.discReady) return 0;
    state.playing = 1;
    if (state.paused) {
        state.paused = 0;
        resumePlay();
        refreshInfoLine();
    } else {
        startAfresh(hwnd);
    }
    return 0;
}

LRESULT onStop(HWND) {
    if (!state.discReady) return 0;
    state.paused = 0;
    state.curTrack = 0;
    state.prevTrack = 0;
    // The play list itself and programMode stay, so the next Play begins again at the list's first
    // entry.
    state.programIndex = 0;
    stopDevice();
    resetPlayed();
    state.playing = 0;
    return 0;
}

LRESULT onPause(HWND) {
    if (!state.discReady) return 0;
    if (state.paused) {
        state.paused = 0;
        resumePlay();
        state.playing = 1;
        refreshInfoLine();
        return 0;
    }
    // The device's own mode decides, not `playing`: with `paused` set on a disc that is not
    // playing, the next Play would try to resume instead of starting afresh.
    if (queryMode() != MCI_MODE_PLAY) return 0;
    state.paused = 1;
    SetWindowText(state.hInfoLine, state.statusTexts[3]);
    pauseDevice();
    state.playing = 0;
    return 0;
}

LRESULT onEject(HWND hwnd) {
    resetPlayed();
    // Runs to maxTracks, not numTracks, so that no track button stays enabled whatever the disc
    // held.
    for (int t = 1; t <= maxTracks; ++t) {
        state.buttonState[t] = trackNone;
        EnableWindow(GetDlgItem(hwnd, trackButtonId(t)), FALSE);
    }
    if (state.discReady) openDoor();
    else closeDoor();
    return 0;
}

// Goes to the remembered track, else one back, else from track 1 round to the last; the play list
// and random play are not consulted. With track 5 current and prevTrack 3 it plays 3 and remembers
// 5, so a second press returns to 5.
LRESULT onPrevious(HWND hwnd) {
    if (!state.discReady) return 0;
    retireCurrentTrack();
    state.playing = 1;
    // A previous track from an earlier disc that this one lacks does not count.
    uint16_t prev = state.prevTrack <= state.numTracks ? state.prevTrack : 0;
    uint16_t target;
    if (prev != 0) target = prev;
    else if (state.curTrack > 1 && state.curTrack <= state.numTracks) target = static_cast<uint16_t>(state.curTrack - 1);
    else target = state.numTracks;
    state.prevTrack = state.curTrack;
    playTrack(hwnd, target);
    return 0;
}

LRESULT onNext(HWND hwnd) {
    if (!state.discReady) return 0;
    retireCurrentTrack();
    state.playing = 1;
    state.prevTrack = state.curTrack;
    uint16_t n;
    if (state.programMode) {
        // The index stops at 99, one past the 99 positions (0 to 98) that the play-list dialog
        // fills.
        if (state.programIndex < 99) ++state.programIndex;
        n = programTrackAt();
        // 0 marks the end of the list. With repeat on, the list starts again at its first entry;
        // otherwise 0 goes on to playTrack.
        if (n == 0) {
            resetPlayed();
            if (state.continuousPlay) {
                state.programIndex = 0;
                n = programTrackAt();
            }
        }
    } else if (state.randomPlay) {
        n = chooseRandomTrack();
    } else if (state.numTracks == 0) {
        n = 0;
    } else {
        // Wraps without asking for repeat: on a 12-track disc 12 is followed by 1.
        n = state.curTrack >= state.numTracks ? 1 : static_cast<uint16_t>(state.curTrack + 1);
    }
    playTrack(hwnd, n);
    return 0;
}

void timerFailure(HWND hwnd) {
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(hwnd, state.errorTexts[2], state.errorTexts[0], MB_ICONEXCLAMATION | MB_OK);
    closeCdDevice();
}

void seekToSecond(HWND hwnd, int16_t second) {
    uint16_t t = state.curTrack;
    if (t == 0 || t > maxTracks) return;
    state.playParms.dwCallback = hwnd.value;
    // Track, minute, second, frame: second 125 of track 3 becomes 3, 2, 5, 0.
    uint32_t from = MCI_MAKE_TMSF(t, second / 60, second % 60, 0);
    if (t < state.numTracks) playFromTo(from, trackEndTmsf(t));
    else playFrom(from);
    if (state.scanMode) {
        state.scanMode = 0;
        redrawButton(IDC_SCAN);
    }
}

LRESULT onCueRelease(HWND hwnd) {
    KillTimer(hwnd, state.timerId);
    state.timerId = SetTimer(hwnd, 1, 500, nullptr);
    if (!state.timerId) {
        timerFailure(hwnd);
        return 0;
    }
    // A negative target means there is nowhere to seek, and play is left alone.
    if (state.seekTarget >= 0) seekToSecond(hwnd, state.seekTarget);
    return 0;
}

// A toggle turns 0 into 1 and anything else into 0.
static uint16_t flipped(uint16_t flag) { return flag == 0 ? 1 : 0; }

LRESULT onRepeat(HWND) {
    state.continuousPlay = flipped(state.continuousPlay);
    redrawButton(IDC_REPEAT);
    return 0;
}

LRESULT onRandom(HWND hwnd) {
    state.randomPlay = flipped(state.randomPlay);
    if (!state.randomPlay)
        for (int t = 1; t <= state.numTracks && t <= maxTracks; ++t) state.played[t] = 0;
    redrawButton(IDC_RANDOM);
    // SendMessage returns only after the command is handled. If play was paused, onPlay resumes
    // the current track and chooses no random one.
    if (state.randomPlay) SendMessage(hwnd, WM_COMMAND, IDC_PLAY, 0);
    return 0;
}

LRESULT onScan(HWND hwnd) {
    state.scanMode = flipped(state.scanMode);
    redrawButton(IDC_SCAN);
    if (state.scanMode) SendMessage(hwnd, WM_COMMAND, IDC_PLAY, 0);
    else state.scanJustOff = 1;
    return 0;
}

// Sets A only during play; a second press removes it unless B is set, since B needs an A before
// it. Only minute and second are kept, not the track, so a mark means nothing in another track.
LRESULT onMarkA(HWND) {
    if (!state.abMarkA && state.discReady && state.playing) {
        uint32_t pos = queryPosition();
        state.abAMinutes = MCI_TMSF_MINUTE(pos);
        state.abASeconds = MCI_TMSF_SECOND(pos);
        state.abMarkA = 1;
        redrawButton(IDC_MARK_A);
    } else if (state.abMarkA && !state.abMarkB) {
        state.abMarkA = 0;
        redrawButton(IDC_MARK_A);
    }
    return 0;
}

LRESULT onMarkB(HWND) {
    if (state.abMarkA && !state.abMarkB) {
        uint32_t pos = queryPosition();
        state.abBMinutes = MCI_TMSF_MINUTE(pos);
        state.abBSeconds = MCI_TMSF_SECOND(pos);
        state.abMarkB = 1;
        redrawButton(IDC_MARK_B);
    } else if (state.abMarkA && state.abMarkB && !state.abRepeat) {
        state.abMarkB = 0;
        redrawButton(IDC_MARK_B);
    }
    return 0;
}

LRESULT onAb(HWND) {
    if (!state.abMarkA || !state.abMarkB) return 0;
    if (state.abRepeat) {
        cancelAb();
        return 0;
    }
    // Both marks as seconds: A at 1:50 is 110 and B at 2:05 is 125, so the segment plays. B at or
    // before A cancels the marks instead.
    int a = state.abAMinutes * 60 + state.abASeconds;
    int b = state.abBMinutes * 60 + state.abBSeconds;
    if (b > a) {
        state.abRepeat = 1;
        redrawButton(IDC_AB);
        playAbSegment();
    } else {
        cancelAb();
    }
    return 0;
}

LRESULT onCancelKey(HWND hwnd) {
    ShowWindow(hwnd, SW_MINIMIZE);
    return 0;
}

LRESULT onCloseButton(HWND hwnd) {
    SendMessage(hwnd, WM_CLOSE, 0, 0);
    return 0;
}

LRESULT onMinimizeButton(HWND hwnd) {
    // Goes through the window procedure as a system command, whereas onCancelKey minimises the
    // window directly.
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return 0;
}
