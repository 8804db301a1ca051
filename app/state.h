// The player's state record: every field that more than one part of the player reads or
// writes. There is one instance, `state`, for the program's life; the player reaches it
// directly, on its one thread.
//
// Flags are 16-bit words holding 0 or 1; counts and track numbers are 16-bit. Per-track
// tables are indexed by track number 1 to maxTracks (entry 0 is unused); trackInfo alone
// is indexed from 0 for track 1. Fields are grouped as the player's tables group them;
// further groups are added here as the player grows.
#pragma once

#include <cstdint>

#include "platform/win16.h"
#include "resources/ids.h"

// A disc with more tracks counts as this many.
constexpr int maxTracks = 20;

// Room for a full path in the program's directory. The original 128 characters fit the
// paths of its time; here a longer one would have been cut and the files written elsewhere.
constexpr int pathSize = 1024;

// Texts of one track, as the disc lookup forms them ("Track: ...", "Artist: ...").
struct TrackInfo {
    char trackText[51];
    char artistText[51];
    int16_t seconds;  // the length stored in the title database
};

// Where the title database entry that the last lookup matched stands: the number of its
// title line among the title lines of KORVA.TIT and of its block's first line among the
// detail lines of KORVA.DET (both from 0, blank lines not counted), and its title as
// stored. The save replaces exactly this entry, also when other entries carry its title.
struct DbEntryPlace {
    int32_t titleLine;
    int32_t detailLine;
    char key[47];
};

struct PlayerState {
    // ---- Device and volume ----
    uint16_t cdDevice = 0;  // id of the open CD audio device, while noDevice is 0
    uint16_t noDevice = 0;  // 1 while the CD audio device is not open
    MCI_OPEN_PARMS openParms = {};
    MCI_SET_PARMS setParms = {};
    MCI_STATUS_PARMS statusParms = {};
    MCI_PLAY_PARMS playParms = {};
    uint16_t auxDevice = 0;     // the auxiliary device whose name holds "CD" or "cd"
    uint16_t auxAvailable = 1;  // 0 when there is none
    uint32_t auxVolume = 0;     // low word left, high word right, 0 to 65535 each
    uint16_t timerId = 0;       // the poll timer, timer 1 of the main window

    // ---- Disc and tracks ----
    uint16_t discReady = 0;            // an audio disc is in and its track table read
    uint16_t numTracks = 0;            // tracks in use, at most maxTracks
    uint16_t trackSecs[maxTracks + 1] = {};  // length of each track in whole seconds
    uint16_t curTrack = 0;             // 1 to numTracks; 0 = none
    uint16_t prevTrack = 0;            // current before the last move; 0 = none
    uint16_t paused = 0;
    uint16_t playing = 0;
    int16_t played[maxTracks + 1] = {};  // 1 played this cycle, 0 not yet, -1 no such track
    // -1 no such track, 0 played, 1 not yet played, 2 now playing
    int16_t buttonState[maxTracks + 1] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    char discTitle[52] = "No Title";  // the disc title line as shown
    TrackInfo trackInfo[maxTracks] = {
        {"Track1", "Unknown", 0},  {"Track2", "Unknown", 0},  {"Track3", "Unknown", 0},
        {"Track4", "Unknown", 0},  {"Track5", "Unknown", 0},  {"Track6", "Unknown", 0},
        {"Track7", "Unknown", 0},  {"Track8", "Unknown", 0},  {"Track9", "Unknown", 0},
        {"Track10", "Unknown", 0}, {"Track11", "Unknown", 0}, {"Track12", "Unknown", 0},
        {"Track13", "Unknown", 0}, {"Track14", "Unknown", 0}, {"Track15", "Unknown", 0},
        {"Track16", "Unknown", 0}, {"Track17", "Unknown", 0}, {"Track18", "Unknown", 0},
        {"Track19", "Unknown", 0}, {"Track20", "Unknown", 0},
    };
    uint16_t discFound = 0;             // the last lookup found the disc in the database
    int16_t entrySecs[maxTracks] = {};  // SECONDS of the block the lookup compared last
    DbEntryPlace foundEntry = {};       // the entry found, while discFound is 1
    int16_t randSeed = -1;              // -1 until the first disc
    uint32_t randState = 1;             // the random generator's state, seeded from randSeed

    // ---- Modes and switches ----
    uint16_t continuousPlay = 0;  // saved as "ContinuousPlay"
    uint16_t randomPlay = 0;      // saved as "Randem"
    uint16_t scanMode = 0;
    uint16_t scanJustOff = 0;
    uint16_t autoplay = 0;     // saved as "Autoplay"
    uint16_t alwaysOnTop = 0;  // saved as "AlwaysOnTop"
    uint16_t lrLock = 1;
    uint16_t infoMode = 0;     // 0 disc title, 1 track text, 2 artist text
    uint16_t showElapsed = 1;  // the LED clock shows elapsed (1) or remaining (0) time
    uint16_t sliderActive = 0;
    int16_t seekTarget = -1;

    // ---- A-B repeat ----
    uint16_t abMarkA = 0;
    uint16_t abMarkB = 0;
    uint16_t abRepeat = 0;
    uint16_t abJustCancelled = 0;
    uint16_t abAMinutes = 0, abASeconds = 0;
    uint16_t abBMinutes = 0, abBSeconds = 0;

    // ---- Play list ----
    uint16_t programMode = 0;
    uint16_t programList[99] = {};  // track numbers in play order; the first 0 ends it
    uint16_t programIndex = 0;
    uint16_t programPlayRequest = 0;

    // ---- Poll ----
    int16_t tickPhase = -1;     // poll tick counter modulo 4
    uint16_t shownState = 255;  // device state last shown
    const char* const statusTexts[4] = {"Empty", "Ready", "Playing", "Paused"};
    char ledText[16] = "";      // the text the LED clock was last drawn with ("" dark)

    // ---- Pointer ----
    uint16_t dragging = 0;
    uint16_t dragNoOutline = 1;
    int16_t dragWinLeft = 0, dragWinTop = 0;
    int16_t dragDownX = 0, dragDownY = 0;
    int16_t dragCurX = 0, dragCurY = 0;
    int16_t dragPrevX = 0, dragPrevY = 0;
    RECT dragRect = {};
    RECT ledRect = {};

    // ---- Window and resources ----
    HINSTANCE hInst;
    HWND hMainWnd;
    HACCEL hAccel;
    HMENU hSysMenu;
    HMENU hPopupMenu;
    HMENU hPopupSub;
    HWND hPosBar, hTrackNumber, hTrackLength, hLedTime;
    HWND hVolLeftBar, hVolRightBar;
    HWND hInfoLine, hVolumeLabel, hTrackPosLabel;
    HBRUSH hLightBrush, hBlackBrush, hBackBrush;
    HBITMAP hDigitsBmp;
    HICON hIconNormal, hIconPlay, hIconNormDown, hIconPlayDown;
    RECT panelRects[panelCount] = {};
    const char* const errorTexts[3] = {"Error", "Unable to open the CD Audio device", "Unable to allocate a timer"};

    // ---- Scratch ----
    DRAWITEMSTRUCT drawItem = {};
    AUXCAPS auxCaps = {};

    // ---- Files ----
    // Full paths of the settings file and the title database in the program's directory.
    char iniPath[pathSize] = "";
    char titPath[pathSize] = "";
    char detPath[pathSize] = "";
    // The settings were read from KORVA.INI; only then are they saved, so that a player
    // ended before (at a message box of its start) leaves the file as it was.
    uint16_t settingsLoaded = 0;
};

extern PlayerState state;
