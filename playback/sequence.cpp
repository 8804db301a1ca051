#include "playback/sequence.h"

#include "app/state.h"
#include "playback/device.h"
#include "resources/ids.h"
#include "skin/buttons.h"
#include "skin/led.h"
#include "skin/readouts.h"

void seedRandom(uint32_t seed) { state.randState = seed; }

uint16_t drawRandom() {
    // The product wraps modulo 2^32 by design of unsigned arithmetic. From seed 1 the state
    // becomes 2745024, whose bits 16 to 30 give 41.
    state.randState = state.randState * 214013u + 2531011u;
    return static_cast<uint16_t>((state.randState >> 16) & 0x7FFF);
}

// A track 1 to n, each equally likely: draws of the top partial block are thrown away.
static uint16_t drawTrack(uint16_t n) {
    // The largest multiple of n within 32768 values: for n = 20 it is 32760, so draws 32760 to
    // 32767 are repeated. n must not be 0.
    const uint16_t limit = static_cast<uint16_t>(32768 - 32768 % n);
    uint16_t v;
    do v = drawRandom();
    while (v >= limit);
    return static_cast<uint16_t>(v % n + 1);
}

uint16_t chooseRandomTrack() {
    uint16_t n = state.numTracks;
    if (n > maxTracks) n = maxTracks;
    if (n == 0) return 0;
    bool left = false;
    // This scan guarantees that the draw loop below ends: it runs only with an unplayed track
    // present, or after the marks were cleared.
    for (int t = 1; t <= n && !left; ++t) left = state.played[t] == 0;
    if (!left) {
        resetPlayed();
        if (!state.continuousPlay) return 0;
    }
    uint16_t t;
    do t = drawTrack(n);
    while (state.played[t] != 0);
    state.played[t] = 1;
    return t;
}

uint16_t programTrackAt() {
    while (state.programIndex < 99) {
        // The index is left on the entry returned, so a caller must advance it to move on;
        // otherwise the same track comes back.
        uint16_t t = state.programList[state.programIndex];
        if (t == 0) return 0;
        if (t <= state.numTracks && t <= maxTracks) return t;
        ++state.programIndex;
    }
    return 0;
}

void retireCurrentTrack() {
    if (state.curTrack == 0 || state.curTrack > maxTracks) return;
    state.played[state.curTrack] = 1;
    setTrackButton(state.curTrack, trackPlayed);
}

void resetPlayed() {
    for (int t = 1; t <= state.numTracks && t <= maxTracks; ++t) {
        state.played[t] = 0;
        setTrackButton(t, trackReady);
    }
}

void clearAbMarks() {
    if (state.abMarkA) {
        state.abMarkA = 0;
        redrawButton(IDC_MARK_A);
    }
    if (state.abMarkB) {
        state.abMarkB = 0;
        redrawButton(IDC_MARK_B);
    }
    if (state.abRepeat) {
        state.abRepeat = 0;
        redrawButton(IDC_AB);
    }
}

// The last counted track plays on to the disc's end (on a disc of more than 20 tracks,
// through the tracks past it), so it resumes to there, not to the end of its own track.
void resumePlay() {
    if (state.curTrack >= state.numTracks) playNotify();
    else playTo(trackEndTmsf(state.curTrack));
}

// Unlike clearAbMarks, this also leaves abJustCancelled set, so the next successful notification
// continues the current track instead of retiring it.
void cancelAb() {
    state.abJustCancelled = 1;
    state.abMarkA = 0;
    redrawButton(IDC_MARK_A);
    state.abMarkB = 0;
    redrawButton(IDC_MARK_B);
    state.abRepeat = 0;
    redrawButton(IDC_AB);
}

void playAbSegment() {
    uint16_t t = state.curTrack;
    if (t < 1 || t > state.numTracks || t > maxTracks) return;
    // Frame 74 takes in the whole of B's second.
    playFromTo(MCI_MAKE_TMSF(t, state.abAMinutes, state.abASeconds, 0),
               MCI_MAKE_TMSF(t, state.abBMinutes, state.abBSeconds, 74));
}

void playTrack(HWND hwnd, uint16_t t) {
    if (state.noDevice == 1) return;
    t &= 0xFF;
    if (t > maxTracks) return;  // no such entry in the track tables
    state.paused = 0;
    state.curTrack = t;
    // Switching scan or A-B repeat off lets the play then under way go on once; a track
    // started afresh replaces that play, so its end is sequenced as any other.
    state.scanJustOff = 0;
    state.abJustCancelled = 0;
    // A cue target is a second of the track it was taken in; held on into a new track,
    // the cue starts again from that track's position.
    state.seekTarget = -1;
    showTrackReadouts(t);
    DrawLedTime("00:00");
    refreshInfoLine();
    setPositionRange(t, FALSE);
    SetScrollPos(state.hPosBar, SB_CTL, 0, TRUE);

    state.playParms.dwCallback = hwnd.value;
    uint32_t from = MCI_MAKE_TMSF(t, 0, state.scanMode ? 10 : 0, 0);
    if (t == 0) {
        stopDevice();
    } else if (t >= state.numTracks && !state.scanMode) {
        playFrom(from);
    } else if (state.scanMode) {
        playFromTo(from, MCI_MAKE_TMSF(t, 0, 15, 74));
    } else {
        playFromTo(from, trackEndTmsf(t));
    }
}

// The track after the current one has ended, by program, random or disc order; 0 = none.
static uint16_t nextAfterEnd() {
    if (state.programMode) {
        ++state.programIndex;
        uint16_t n = programTrackAt();
        if (n == 0) {
            resetPlayed();
            if (state.continuousPlay) {
                state.programIndex = 0;
                n = programTrackAt();
            }
        }
        return n;
    }
    if (state.randomPlay) return chooseRandomTrack();
    bool last = state.curTrack >= state.numTracks;
    // With continuous play, track 3 of 7 leads to 4, and 7 wraps to 1 with the marks cleared.
    // Without it the run ends here at whichever track is current.
    if (last || !state.continuousPlay) resetPlayed();
    if (!state.continuousPlay) return 0;
    return last ? 1 : static_cast<uint16_t>(state.curTrack + 1);
}

LRESULT onMciNotify(HWND hwnd, WPARAM code, LPARAM lParam) {
    if (code != MCI_NOTIFY_SUCCESSFUL || state.curTrack == 0) return DefDlgProc(hwnd, MM_MCINOTIFY, code, lParam);
    if (state.abRepeat) {
        playAbSegment();
        return 0;
    }
    if (state.abJustCancelled) {
        state.abJustCancelled = 0;
        // A scan plays the opening of a track, so the continuation stops at 0:15.
        if (state.scanMode) playTo(MCI_MAKE_TMSF(state.curTrack, 0, 15, 74));
        else playNotify();
        return 0;
    }
    if (state.scanJustOff) {
        state.scanJustOff = 0;
        playNotify();
        return 0;
    }
    retireCurrentTrack();
    // nextAfterEnd still reads the ended track from curTrack, so curTrack is replaced after that
    // call. A 0 stored there sends later notifications to DefDlgProc.
    state.prevTrack = state.curTrack;
    uint16_t n = nextAfterEnd();
    state.curTrack = n;
    if (n != 0) playTrack(hwnd, n);
    return 0;
}
