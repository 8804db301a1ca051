#include "status/poll.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/state.h"
#include "playback/device.h"
#include "playback/sequence.h"
#include "resources/ids.h"
#include "skin/buttons.h"
#include "skin/led.h"
#include "skin/readouts.h"
#include "skin/timetext.h"
#include "status/cue.h"
#include "status/volume.h"
#include "titles/messages.h"

// A stopped device counts as paused only while the player's own paused flag is 1; modes not named
// here, such as seeking, read as ready.
uint16_t deviceState(uint32_t mode) {
    if (mode == MCI_MODE_NOT_READY || mode == MCI_MODE_OPEN) return 0;
    if (mode == MCI_MODE_PLAY) return 2;
    if (mode == MCI_MODE_STOP && state.paused == 1) return 3;
    return 1;
}

int16_t seedFromTime(long seconds, uint16_t n) {
    // The low 16 bits are taken as signed and widened before abs, so -32768 becomes 32768 without
    // overflow. The result is never negative: low bits 0xFFFF give 1.
    int v = std::abs(static_cast<int>(static_cast<int16_t>(seconds & 0xFFFF)));
    // A disc that reports no audio tracks still seeds the generator, from the time alone
    // folded into the seed's range.
    return static_cast<int16_t>(n ? v % n : v % 32768);
}

// Writes the state directly, because setTrackButton would enable the button for any nonzero state.
static void disableTrackButton(HWND hwnd, int t) {
    state.played[t] = -1;
    state.buttonState[t] = trackNone;
    EnableWindow(GetDlgItem(hwnd, trackButtonId(t)), FALSE);
}

static void announceNoDevice(HWND hwnd) {
    SetWindowText(state.hInfoLine, "No Driver or No CD");
    SetWindowText(hwnd, "No Driver");
    state.numTracks = 12;
    std::strcpy(state.discTitle, "CD: No Title");
    for (int t = 1; t <= 12; ++t) {
        setTrackButton(t, trackReady);
        state.played[t] = 0;
        // trackInfo counts from 0, while played, buttonState and trackSecs are indexed by the
        // track number itself.
        TrackInfo& info = state.trackInfo[t - 1];
        std::snprintf(info.trackText, sizeof(info.trackText), "Track: Track%d", t);
        std::strcpy(info.artistText, "Artist: Unknown");
    }
    for (int t = 13; t <= maxTracks; ++t) disableTrackButton(hwnd, t);
    state.curTrack = 1;
}

static void blinkReadouts(bool on) {
    SetWindowText(state.hTrackNumber, on ? "00" : "");
    SetWindowText(state.hTrackLength, on ? "00:00" : "");
    DrawLedTime(on ? "00:00" : "");
}

static void readNewDisc(HWND hwnd) {
    state.discReady = 1;
    state.noDevice = 0;
    state.sliderActive = 0;
    state.paused = 0;
    state.curTrack = 0;
    uint32_t count = queryTrackCount();
    state.numTracks = static_cast<uint16_t>(count > maxTracks ? maxTracks : count);
    for (int t = 1; t <= state.numTracks; ++t) {
        setTrackButton(t, trackReady);
        state.played[t] = 0;
    }
    for (int t = state.numTracks + 1; t <= maxTracks; ++t) disableTrackButton(hwnd, t);
    for (int t = 1; t <= state.numTracks; ++t) {
        uint32_t length = queryTrackLength(static_cast<uint16_t>(t));
        uint16_t secs = static_cast<uint16_t>((length & 0xFF) * 60 + ((length >> 8) & 0xFF));
        state.trackSecs[t] = secs;
        state.trackInfo[t - 1].seconds = static_cast<int16_t>(secs);
    }
    if (state.randSeed == -1) {
        state.randSeed = seedFromTime(static_cast<long>(std::time(nullptr)), state.numTracks);
        seedRandom(static_cast<uint32_t>(state.randSeed));
    }
    lookupDisc(hwnd);
    // A disc the database does not know yet gets the texts it carries as its entry, else
    // is looked up online, off the message loop.
    state.onlineSerial = findDiscTitles(hwnd, WM_ONLINE_TITLES, nullptr);
    SetWindowText(state.hInfoLine, state.statusTexts[1]);
    if (state.autoplay == 1 && state.playing == 0) SendMessage(hwnd, WM_COMMAND, IDC_PLAY, 0);
}

static void discRemoved(HWND hwnd) {
    state.noDevice = 0;
    state.discReady = 0;
    state.paused = 0;
    state.onlineSerial = 0;  // what a lookup still under way finds is for that disc
    std::strcpy(state.discTitle, "No Title");
    for (int t = 1; t <= maxTracks; ++t) {
        TrackInfo& info = state.trackInfo[t - 1];
        std::snprintf(info.trackText, sizeof(info.trackText), "Track%d", t);
        std::strcpy(info.artistText, "Unknown");
        info.seconds = 0;
        state.buttonState[t] = trackNone;
        EnableWindow(GetDlgItem(hwnd, trackButtonId(t)), FALSE);
    }
    blankReadouts();
}

// A play that the player did not start: it becomes the current track and plays on to its
// end with notification. A track beyond the counted ones belongs to the last counted
// track, which plays to the disc's end.
static void adoptPlay(HWND hwnd, uint32_t position) {
    uint16_t track = MCI_TMSF_TRACK(position);
    bool beyond = state.numTracks && track > state.numTracks;
    state.curTrack = beyond ? state.numTracks : (track > maxTracks ? maxTracks : track);
    // The foreign play would not notify this window, so it is halted and issued again; the
    // callback must be set before that. With 10 tracks counted, a position in track 11 gives
    // current track 10 and a play to the disc's end.
    pauseDevice();
    state.playParms.dwCallback = hwnd.value;
    if (beyond || state.curTrack >= state.numTracks) playNotify();
    else playTo(trackEndTmsf(state.curTrack));
}

// Returns false when the cue step failed its timer.
static bool showPlaying(HWND hwnd) {
    uint32_t position = queryPosition();
    if (state.curTrack == 0 && MCI_TMSF_TRACK(position) != 0) adoptPlay(hwnd, position);
    uint16_t cur = state.curTrack <= maxTracks ? state.curTrack : 0;
    // Runs only when the current track has changed: its button lights up, and the one that was lit
    // before becomes played.
    if (cur != 0 && state.buttonState[cur] != trackCurrent) {
        state.buttonState[cur] = trackCurrent;
        redrawButton(trackButtonId(cur));
        for (int t = 1; t <= state.numTracks && t <= maxTracks; ++t)
            if (t != cur && state.buttonState[t] == trackCurrent) setTrackButton(t, trackPlayed);
    }
    showTrackReadouts(cur);
    setPositionRange(cur, FALSE);
    refreshInfoLine();
    char text[32];
    // While the user moves the slider, the LED and the thumb belong to it, and the poll must not
    // overwrite them.
    if (!state.sliderActive) {
        DrawLedTime(FormatTmsfMinSec(position, text));
        SetScrollPos(state.hPosBar, SB_CTL, MCI_TMSF_MINUTE(position) * 60 + MCI_TMSF_SECOND(position), TRUE);
    }
    // Comes after the LED took the position, since a running cue draws its own target over it.
    if (!cueStep(hwnd, position)) return false;
    // A separate buffer, because snprintf may not read from the text it is writing.
    char time[16];
    std::snprintf(text, sizeof(text), "Track %d  %s", state.curTrack, FormatTmsfMinSec(position, time));
    SetWindowText(hwnd, text);
    return true;
}

LRESULT onOnlineTitles(WPARAM serial, LPARAM found) {
    if (serial != state.onlineSerial || serial == 0) return 0;
    state.onlineSerial = 0;
    if (!found || !state.discReady || state.discFound) return 0;
    if (takeOnlineTexts(static_cast<uint32_t>(serial))) refreshInfoLine();
    return 0;
}

LRESULT pollTick(HWND hwnd) {
    // Tested before the phase advances, so a missing device is retried on every fourth tick.
    if (state.noDevice == 1 && state.tickPhase == 0) {
        if (openCdDevice() == 0) {
            state.noDevice = 0;
            setTmsfFormat();
            state.curTrack = 0;
        } else {
            state.discReady = 0;
        }
    }
    // The phase is -1 only before the first advance; after that it cycles from 0 to 3, with the
    // readouts lit in 0 and 1 and dark in 2 and 3.
    if (state.tickPhase == -1 && state.noDevice == 1) announceNoDevice(hwnd);
    state.tickPhase = static_cast<int16_t>((state.tickPhase + 1) % 4);
    bool on = state.tickPhase == 0 || state.tickPhase == 1;
    if (state.noDevice == 1) {
        blinkReadouts(on);
        return 0;
    }

    uint16_t shown = deviceState(queryMode());
    if (shown != state.shownState) {
        state.shownState = shown;
        // Playing is left out because showPlaying refreshes the info line itself.
        if (shown != 2) SetWindowText(state.hInfoLine, state.statusTexts[shown]);
    }
    state.playing = shown == 2 ? 1 : 0;

    bool discIn = queryMediaPresent() != 0;
    if (!state.discReady && discIn) {
        readNewDisc(hwnd);
    } else if (state.discReady && !discIn) {
        discRemoved(hwnd);
        return 0;
    }

    // The mode was read before readNewDisc, so a play started there by autoplay is shown from the
    // next tick on.
    if (shown == 2) {
        if (!showPlaying(hwnd)) return -1;
    } else {
        // A cue runs only while the disc plays: a target left by a release that no
        // playing tick followed (a pause or stop just after it) is dropped, so that a
        // later press while stopped or paused plays nothing.
        if (!endCue(hwnd)) return -1;
        if (!state.paused) {
            blankReadouts();
            if (shown == 0 && on) blinkReadouts(true);
        }
    }
    volumeReadBack();
    return 0;
}
