// The player's control and command ids: the main window's controls, the popup menu's and
// the system menu's commands. The resource script and the player's code both use these
// names; a range of ids (the track buttons, the panel placeholders) has a first id and a
// count, and a function that gives the id of one member.
#pragma once

// ---- Main window: track buttons ----
// Track button n (1 to trackButtonCount) has the id trackButtonId(n).
constexpr int IDC_TRACK_FIRST = 102;
constexpr int trackButtonCount = 20;
constexpr int IDC_TRACK_LAST = IDC_TRACK_FIRST + trackButtonCount - 1;
constexpr int trackButtonId(int track) { return IDC_TRACK_FIRST + track - 1; }
constexpr bool isTrackButton(int id) { return id >= IDC_TRACK_FIRST && id <= IDC_TRACK_LAST; }
constexpr int trackOfButton(int id) { return id - IDC_TRACK_FIRST + 1; }

// ---- Transport keys: one row each of the PLAYBACK strip, in id order ----
constexpr int IDC_PLAY = 122;
constexpr int IDC_STOP = 123;
constexpr int IDC_PAUSE = 124;
constexpr int IDC_EJECT = 125;
constexpr int IDC_PREV = 126;
constexpr int IDC_NEXT = 127;
constexpr int IDC_REWIND = 128;
constexpr int IDC_FORWARD = 129;
constexpr bool isTransportKey(int id) { return id >= IDC_PLAY && id <= IDC_FORWARD; }
constexpr int transportRow(int id) { return id - IDC_PLAY; }

// ---- Sliders and readouts ----
constexpr int IDC_POSBAR = 130;
constexpr int IDC_TRACKNUM = 131;
constexpr int IDC_TRACKLEN = 132;
constexpr int IDC_LEDTIME = 133;

// ---- Mode lamps ----
constexpr int IDC_REPEAT = 134;
constexpr int IDC_RANDOM = 135;
constexpr int IDC_SCAN = 136;

// ---- Panel keys: one row each of the CONTROLS strip, in id order ----
constexpr int IDC_RESET = 138;
constexpr int IDC_MENU = 139;
constexpr int IDC_MINIMIZE = 140;
constexpr int IDC_CLOSE = 141;
constexpr bool isPanelKey(int id) { return id >= IDC_RESET && id <= IDC_CLOSE; }
constexpr int panelRow(int id) { return id - IDC_RESET; }

// ---- Panel placeholders: measured and destroyed at start-up ----
// Placeholder i (0 to panelCount - 1) has the id panelId(i).
constexpr int IDC_PANEL_FIRST = 142;
constexpr int panelCount = 8;
constexpr int panelId(int i) { return IDC_PANEL_FIRST + i; }
constexpr int IDC_PANEL_FACE = 142;      // the whole face
constexpr int IDC_PANEL_TRACKS = 143;    // the black panel: track buttons, lamps, clock
constexpr int IDC_PANEL_TRANSPORT1 = 144;
constexpr int IDC_PANEL_KEYS = 145;      // Reset, Menu, Minimize, Close
constexpr int IDC_PANEL_INFO = 146;      // the black strip behind the info line
constexpr int IDC_PANEL_TRANSPORT2 = 147;
constexpr int IDC_PANEL_LOGO = 148;      // the black frame behind the logo
constexpr int IDC_PANEL_SLIDERS = 149;

// ---- Volume ----
constexpr int IDC_VOLLEFT = 150;
constexpr int IDC_VOLRIGHT = 151;
constexpr int IDC_LOCK = 152;

// ---- The rest of the face ----
constexpr int IDC_LOGO = 155;
constexpr int IDC_INFOLINE = 159;
constexpr int IDC_VOLUME_LABEL = 160;
constexpr int IDC_TRACKPOS_LABEL = 161;

// ---- A-B repeat and the play list ----
constexpr int IDC_MARK_A = 162;
constexpr int IDC_AB = 163;
constexpr int IDC_MARK_B = 164;
constexpr int IDC_PROGRAM = 165;

// ---- Commands of the popup menu "cdmenu" and the extended system menu ----
constexpr int IDM_RESTORE = 251;
constexpr int IDM_MINIMIZE = 252;
constexpr int IDM_CLOSE = 253;
constexpr int IDM_AUTOPLAY = 254;
constexpr int IDM_ONTOP = 255;
constexpr int IDM_ABOUT = 256;
constexpr int IDM_HELP = 257;
