/*
 * Runs the modal dialog in which the user builds a play order from the disc's tracks. While it is
 * open, the text lines of the play-list box are the working copy: they are added, deleted and
 * renumbered there, and times and track numbers are read back from fixed character positions by
 * lineNumber. `state.programList` is written only when the dialog ends through Done, Play or Stop,
 * so Cancel leaves it untouched. openProgramDialog starts play after the dialog has closed.
 * Brushes, frames and drag state are file-level, so one dialog at a time can use them.
 */
#include "program/program.h"

#include <cstdio>
#include <cstring>

#include "app/state.h"
#include "skin/panels.h"
#include "skin/pointer.h"
#include "skin/timetext.h"

namespace {

constexpr int programMax = 99;
// A line of either list; a play-list line is a track-list line of at most 140 characters
// behind its position.
constexpr int lineSize = 160;
const char fullText[] = "Playlist full. Delete some before adding more.";

// Made in onProgramInit and deleted in onProgramDestroy. onProgramCtlColor hands them to Windows
// for painting controls, so they must live as long as the dialog.
HBRUSH hProgLightBrush, hProgDarkBrush, hProgBlackBrush;
// In order: track list, play list, face, total. onProgramPaint uses these indexes.
RECT progFrames[4];
DialogDrag progDrag;

// Skips a fixed-length prefix. The result points into `text` itself, so it is valid only as long
// as that is; a text shorter than the prefix gives an empty string.
const char* behind(const char* text, size_t prefix) { return std::strlen(text) >= prefix ? text + prefix : ""; }

LRESULT listMessage(HWND dialog, int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessage(dialog, id, msg, wParam, lParam);
}

int playListCount(HWND dialog) { return static_cast<int>(listMessage(dialog, IDC_PROG_LIST, LB_GETCOUNT)); }

// A line of list `id`, cut to the line buffer; empty when there is no such line.
void getLine(HWND dialog, int id, int index, char* line) {
    // Set first, so that a failed read leaves an empty line, which lineNumber reads as 0.
    line[0] = 0;
    LRESULT length = listMessage(dialog, id, LB_GETTEXTLEN, index);
    // LB_GETTEXT takes no buffer size, so the length has to be checked beforehand. A missing line
    // gives a negative length; one of 160 characters or more is not read at all and stays empty.
    if (length < 0 || length >= lineSize) return;
    listMessage(dialog, id, LB_GETTEXT, index, reinterpret_cast<LPARAM>(line));
}

void appendToPlayList(HWND dialog, const char* trackLine) {
    char line[lineSize];
    // The prefix is six characters, which puts the track number at 6, the minutes at 10 and the
    // seconds at 13. This must stay the layout of programListLine, because both kinds of line are
    // read back the same way.
    std::snprintf(line, sizeof line, "(%02d)  %.140s", (playListCount(dialog) + 1) % 100, trackLine);
    listMessage(dialog, IDC_PROG_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
}

void showFull(HWND dialog) { MessageBox(dialog, fullText, "Error", MB_ICONEXCLAMATION | MB_OK); }

void recomputeTotal(HWND dialog) {
    int32_t total = 0;
    int count = playListCount(dialog);
    for (int i = 0; i < count; ++i) {
        char line[lineSize];
        getLine(dialog, IDC_PROG_LIST, i, line);
        // A line "(02)  03..04:07...." adds 4 * 60 + 7 = 247 seconds.
        total += lineNumber(line, 10) * 60 + lineNumber(line, 13);
    }
    char text[16];
    SetDlgItemText(dialog, IDC_PROG_TOTAL, FormatHourMinSec(total, text));
}

// Call it once after each deletion, with the deleted index: the lines from there on have moved up
// and carry a number one too high. After deleting index 1 of (01) (02) (03), index 1 holds "(03)"
// and becomes "(02)".
void renumberFrom(HWND dialog, int k) {
    int count = playListCount(dialog);
    for (int j = k; j < count; ++j) {
        char line[lineSize];
        getLine(dialog, IDC_PROG_LIST, j, line);
        // Protects the writes to line[1] and line[2] below when the line could not be read.
        if (std::strlen(line) < 3) continue;
        // One less than the line's number, in its two digits (a number of 00 stays 00).
        int number = lineNumber(line, 1);
        int renumbered = number > 0 ? number - 1 : 0;
        line[1] = static_cast<char>('0' + renumbered / 10);
        line[2] = static_cast<char>('0' + renumbered % 10);
        // A list box has no message to change a line's text, so the line is taken out and put back
        // at the same index.
        listMessage(dialog, IDC_PROG_LIST, LB_DELETESTRING, j);
        listMessage(dialog, IDC_PROG_LIST, LB_INSERTSTRING, j, reinterpret_cast<LPARAM>(line));
    }
}

BOOL onProgramInit(HWND dialog) {
    GetControlRect(dialog, IDC_PROG_FRAME_TRACKS, &progFrames[0]);
    GetControlRect(dialog, IDC_PROG_FRAME_LIST, &progFrames[1]);
    GetControlRect(dialog, IDC_PROG_FRAME_FACE, &progFrames[2]);
    GetControlRect(dialog, IDC_PROG_FRAME_TOTAL, &progFrames[3]);
    hProgLightBrush = CreateSolidBrush(RGB(192, 192, 192));
    hProgDarkBrush = CreateSolidBrush(RGB(128, 128, 128));
    hProgBlackBrush = CreateSolidBrush(RGB(0, 0, 0));
    // Drops any drag state left from an earlier run of the dialog.
    progDrag = DialogDrag{};

    HWND tracks = GetDlgItem(dialog, IDC_PROG_TRACKS);
    HDC dc = GetDC(tracks);
    int widest = 0;
    int numTracks = state.numTracks > maxTracks ? maxTracks : state.numTracks;
    for (int t = 1; t <= numTracks; ++t) {
        char line[lineSize];
        programLine(t, line, sizeof line);
        listMessage(dialog, IDC_PROG_TRACKS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        int width = LOWORD(GetTextExtent(dc, line, static_cast<int>(std::strlen(line))));
        if (width > widest) widest = width;
    }
    ReleaseDC(tracks, dc);

    // The first 0 ends the stored list; a full list of 99 has none and ends by count.
    for (int i = 0; i < programMax && state.programList[i] != 0; ++i) {
        // A stored track the disc does not have shows as it is, with no texts.
        char line[lineSize];
        programListLine(i + 1, state.programList[i], line, sizeof line);
        listMessage(dialog, IDC_PROG_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    // The extent is in pixels and makes long lines scrollable. The widest track line was measured
    // without the six-character position of a play-list line; the extra 100 leaves room for it.
    listMessage(dialog, IDC_PROG_TRACKS, LB_SETHORIZONTALEXTENT, widest + 100);
    listMessage(dialog, IDC_PROG_LIST, LB_SETHORIZONTALEXTENT, widest + 100);
    return TRUE;
}

void onTrackListCommand(HWND dialog) {
    if (playListCount(dialog) >= programMax) {
        showFull(dialog);
        return;
    }
    int selected = static_cast<int>(listMessage(dialog, IDC_PROG_TRACKS, LB_GETCURSEL));
    // LB_GETCURSEL gives a negative value when nothing is selected.
    if (selected >= 0) {
        char line[lineSize];
        getLine(dialog, IDC_PROG_TRACKS, selected, line);
        if (line[0]) appendToPlayList(dialog, line);
    }
    recomputeTotal(dialog);
}

void onPlayListCommand(HWND dialog) {
    int selected = static_cast<int>(listMessage(dialog, IDC_PROG_LIST, LB_GETCURSEL));
    if (selected >= 0) {
        listMessage(dialog, IDC_PROG_LIST, LB_DELETESTRING, selected);
        // The line after the deleted one now sits at `selected`, so renumbering starts there;
        // after deleting the last line there is nothing to do.
        renumberFrom(dialog, selected);
    }
    recomputeTotal(dialog);
}

// Adds to what the play list already holds. With 90 entries and 12 tracks, nine are added, then
// the message appears once and the loop ends.
void onAddAll(HWND dialog) {
    int count = static_cast<int>(listMessage(dialog, IDC_PROG_TRACKS, LB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        if (playListCount(dialog) >= programMax) {
            showFull(dialog);
            break;
        }
        char line[lineSize];
        getLine(dialog, IDC_PROG_TRACKS, i, line);
        appendToPlayList(dialog, line);
    }
    recomputeTotal(dialog);
}

// Empties only the box; the stored list stays as it was until the dialog is ended with Done, Play
// or Stop.
void onClear(HWND dialog) {
    listMessage(dialog, IDC_PROG_LIST, LB_RESETCONTENT);
    char text[16];
    SetDlgItemText(dialog, IDC_PROG_TOTAL, FormatMinSec(0, text));
}

// Stores the box as the play list. An empty box only switches program mode off. programIndex is
// not touched here; a fresh start by Play sets it to 0.
void onDone(HWND dialog) {
    state.programMode = 1;
    int count = playListCount(dialog);
    if (count <= 0) {
        state.programMode = 0;
    } else {
        if (count > programMax) count = programMax;
        for (int i = 0; i < programMax; ++i) {
            char line[lineSize] = "";
            if (i < count) getLine(dialog, IDC_PROG_LIST, i, line);
            // The track number is taken from the line's text: "(02)  03..04:07" stores 3.
            // Positions behind the last line get 0, the end mark that onProgramInit stops at.
            state.programList[i] = i < count ? static_cast<uint16_t>(lineNumber(line, 6)) : 0;
        }
    }
    EndDialog(dialog, 0);
}

// Discards the play list and leaves the device alone. It shares its name and parameter with the
// transport's onStop; the unnamed namespace keeps the two apart.
void onStop(HWND dialog) {
    state.programMode = 0;
    for (uint16_t& entry : state.programList) entry = 0;
    state.programIndex = 0;
    EndDialog(dialog, 0);
}

BOOL onProgramCommand(HWND dialog, WPARAM id, LPARAM lParam) {
    switch (id) {
        case IDC_PROG_TRACKS:
            // In the 16-bit message layout wParam is the control id and the high word of lParam
            // the notification code. Other notifications of the lists, such as a selection change,
            // are accepted without effect.
            if (HIWORD(lParam) == LBN_DBLCLK) onTrackListCommand(dialog);
            return 1;
        case IDC_PROG_LIST:
            if (HIWORD(lParam) == LBN_DBLCLK) onPlayListCommand(dialog);
            return 1;
        case IDC_PROG_ADDALL: onAddAll(dialog); return 1;
        case IDC_PROG_CLEAR: onClear(dialog); return 1;
        case IDC_PROG_DONE: onDone(dialog); return 1;
        case IDC_PROG_PLAY:
            // Only a request: openProgramDialog acts on it once the dialog is gone, and only if
            // onDone found a list to store.
            state.programPlayRequest = 1;
            onDone(dialog);
            return 1;
        case IDC_PROG_STOP: onStop(dialog); return 1;
        case IDC_PROG_CANCEL: EndDialog(dialog, 0); return 1;
    }
    return 0;
}

BOOL onProgramPaint(HWND dialog) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    RECT client;
    GetClientRect(dialog, &client);
    FillRect(dc, &client, hProgLightBrush);
    // The face is drawn first, so that it cannot cover the frames of the lists and the total.
    DrawPanelFrame(dc, &progFrames[2], hProgLightBrush);
    DrawPanelFrame(dc, &progFrames[1], hProgBlackBrush);
    DrawPanelFrame(dc, &progFrames[0], hProgBlackBrush);
    DrawPanelFrame(dc, &progFrames[3], hProgLightBrush);
    DrawDialogGroove(dc, &client, hProgDarkBrush);
    EndPaint(dialog, &ps);
    return 1;
}

// The low word of lParam is the control's handle, the high word its type. The returned brush
// paints the background and matches the text background set here, so no boxes show around the
// letters; 0 leaves the default colours.
BOOL onProgramCtlColor(HDC dc, LPARAM lParam) {
    if (HIWORD(lParam) == CTLCOLOR_MSGBOX) return static_cast<BOOL>(hProgBlackBrush.value);
    int id = GetDlgCtrlID(HWND(LOWORD(lParam)));
    if (id == IDC_PROG_TRACKS || id == IDC_PROG_LIST || id == IDC_PROG_TOTAL) {
        SetTextColor(dc, RGB(0, 192, 0));
        SetBkColor(dc, RGB(0, 0, 0));
        return static_cast<BOOL>(hProgBlackBrush.value);
    }
    if (id >= IDC_PROG_LABEL_TRACKS && id <= IDC_PROG_LABEL_TOTAL) {
        SetTextColor(dc, RGB(0, 0, 192));
        SetBkColor(dc, RGB(192, 192, 192));
        return static_cast<BOOL>(hProgLightBrush.value);
    }
    return 0;
}

BOOL onProgramDestroy() {
    DeleteObject(hProgLightBrush);
    DeleteObject(hProgDarkBrush);
    DeleteObject(hProgBlackBrush);
    return 1;
}

}  // namespace

// trackSecs is indexed by the track number, trackInfo from 0. A track outside 1 to maxTracks gets
// time 00:00 and no texts. Track 3 of 247 seconds begins "03..04:07....". The remainders by 100
// keep the number and the minutes at two digits, so later fields stay in their places.
void programLine(int track, char* line, int size) {
    int secs = track >= 1 && track <= maxTracks ? state.trackSecs[track] : 0;
    const char* title = "";
    const char* artist = "";
    if (track >= 1 && track <= maxTracks) {
        title = behind(state.trackInfo[track - 1].trackText, 7);
        artist = behind(state.trackInfo[track - 1].artistText, 8);
    }
    std::snprintf(line, static_cast<size_t>(size), "%02d..%02d:%02d....%s......%s", track % 100, (secs / 60) % 100,
                  secs % 60, title, artist);
}

void programListLine(int position, int track, char* line, int size) {
    char trackLine[lineSize];
    programLine(track, trackLine, sizeof trackLine);
    std::snprintf(line, static_cast<size_t>(size), "(%02d)  %.140s", position % 100, trackLine);
}

// Gives 0 for a line too short or a place without two digits, so an unreadable line adds no time
// and counts as no track.
int lineNumber(const char* line, int at) {
    if (static_cast<int>(std::strlen(line)) < at + 2) return 0;
    char a = line[at], b = line[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
    return (a - '0') * 10 + (b - '0');
}

void openProgramDialog(HWND owner) {
    // Cleared before the dialog runs, so that a request from an earlier run cannot start play
    // after Cancel.
    state.programPlayRequest = 0;
    DialogBox(state.hInst, "Program", owner, PROGRAMPROC);
    // DialogBox returns when the dialog has ended. The check of programMode keeps PLAY with an
    // empty list from starting anything.
    if (state.programMode && state.programPlayRequest) SendMessage(owner, WM_COMMAND, IDC_PLAY, 0);
}

BOOL PROGRAMPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return onProgramInit(dialog);
        case WM_COMMAND: return onProgramCommand(dialog, wParam, lParam);
        case WM_PAINT: return onProgramPaint(dialog);
        // The brush handle travels back as the return value, so it must be passed on unchanged.
        case WM_CTLCOLOR: return onProgramCtlColor(HDC(wParam), lParam);
        case WM_LBUTTONDOWN: beginDialogDrag(dialog, &progDrag, lParam); return 0;
        case WM_MOUSEMOVE: moveDialogDrag(&progDrag, lParam); return 0;
        case WM_LBUTTONUP: endDialogDrag(dialog, &progDrag); return 0;
        case WM_DESTROY: return onProgramDestroy();
    }
    return 0;
}
