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
constexpr int IDM_ONLINE = 258;  // system menu: titles looked up online

// Posted to the main window when an online lookup of titles is over (cdLookupOnline).
constexpr unsigned WM_ONLINE_TITLES = 0x0400 + 0x50;

// ---- The About box "AboutBox" ----
constexpr int IDC_ABOUT_VERSION = 191;  // the version line; 192-195 the other four lines
constexpr int IDC_ABOUT_PANEL = 100;    // placeholder of the black text panel
constexpr int IDC_ABOUT_FACE = 190;     // placeholder of the whole face
constexpr int IDC_ABOUT_FONT = 101;     // the control the enlarged font is sent to

// ---- The play-list dialog "Program" ----
constexpr int IDC_PROG_TRACKS = 200;  // the disc's tracks, sorted
constexpr int IDC_PROG_LIST = 201;    // the play list, in play order
constexpr int IDC_PROG_CANCEL = 202;
constexpr int IDC_PROG_PLAY = 203;
constexpr int IDC_PROG_ADDALL = 204;
constexpr int IDC_PROG_CLEAR = 205;
constexpr int IDC_PROG_STOP = 206;
constexpr int IDC_PROG_DONE = 207;
constexpr int IDC_PROG_FRAME_TRACKS = 211;  // frame placeholders, measured and destroyed
constexpr int IDC_PROG_FRAME_LIST = 212;
constexpr int IDC_PROG_FRAME_FACE = 213;
constexpr int IDC_PROG_FRAME_TOTAL = 214;
constexpr int IDC_PROG_TOTAL = 230;  // the play list's total time
constexpr int IDC_PROG_LABEL_TRACKS = 220;  // "Track List"; 221 "Play List", 222 "Total Time"
constexpr int IDC_PROG_LABEL_TOTAL = 222;

// ---- The disc editor "EditCd" ----
constexpr int IDC_EDIT_TITLE = 170;  // the disc title
constexpr int IDC_EDIT_LIST = 171;   // the track list: title TAB artist CR LF a track
constexpr int IDC_EDIT_SAVE = 172;
constexpr int IDC_EDIT_CANCEL = 173;
constexpr int IDC_EDIT_SINGLE = 174;  // SINGLE ARTIST
constexpr int IDC_EDIT_SEARCH = 175;  // SEARCH CD TITLE
constexpr int IDC_EDIT_DELETE = 176;  // DELETE CD TITLE
constexpr int IDC_EDIT_CURRENT = 177;
constexpr int IDC_EDIT_FRAME_TITLE = 180;  // frame placeholders, measured and destroyed
constexpr int IDC_EDIT_FRAME_LIST = 181;
constexpr int IDC_EDIT_FRAME_FACE = 182;
constexpr int IDC_EDIT_LABEL_TITLE = 183;
constexpr int IDC_EDIT_LABEL_LIST = 184;
