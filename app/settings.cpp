#include "app/settings.h"

#include <cstdio>

#include "app/state.h"
#include "resources/ids.h"
#include "titles/messages.h"

namespace {

const char section[] = "Settings";

uint16_t readSwitch(const char* key) { return GetPrivateProfileInt(section, key, 0, state.iniPath) != 0 ? 1 : 0; }

bool writeSwitch(const char* key, uint16_t flag) {
    return WritePrivateProfileString(section, key, flag ? "1" : "0", state.iniPath) != 0;
}

// Said once for a save that failed (a read-only directory, a full disk); the file keeps
// the settings it had.
const char saveFailedText[] = "Unable to save the settings in KORVA.INI";

// "left,top" as two unsigned 16-bit numbers; false unless both are there and the window
// would show at least partly on the screen.
bool parsePosition(const char* text, int width, int height, int* left, int* top) {
    // The two numbers as the pattern "%u,%u" takes them; what follows them is not read.
    unsigned x, y;
    if (std::sscanf(text, "%u,%u", &x, &y) != 2 || x > 65535 || y > 65535) return false;
    int l = static_cast<int16_t>(x), t = static_cast<int16_t>(y);
    if (l + width <= 0 || t + height <= 0 || l >= GetSystemMetrics(SM_CXSCREEN) || t >= GetSystemMetrics(SM_CYSCREEN))
        return false;
    *left = l;
    *top = t;
    return true;
}

// "OnlineLookup" is written once it is off or already in the file: a file that never had
// it keeps the settings it always had, and the default (on) applies.
bool saveOnlineLookup() {
    char text[8];
    GetPrivateProfileString(section, "OnlineLookup", "", text, sizeof text, state.iniPath);
    if (state.onlineLookup && !text[0]) return true;
    return writeSwitch("OnlineLookup", state.onlineLookup);
}

}  // namespace

void loadSettings(HWND hwnd) {
    if (readSwitch("Autoplay")) {
        state.autoplay = 1;
        CheckMenuItem(state.hSysMenu, IDM_AUTOPLAY, MF_BYCOMMAND | MF_CHECKED);
    }
    if (readSwitch("AlwaysOnTop")) {
        state.alwaysOnTop = 1;
        CheckMenuItem(state.hSysMenu, IDM_ONTOP, MF_BYCOMMAND | MF_CHECKED);
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    // On unless switched off.
    state.onlineLookup = readOnlineSetting();
    CheckMenuItem(state.hSysMenu, IDM_ONLINE, MF_BYCOMMAND | (state.onlineLookup ? MF_CHECKED : MF_UNCHECKED));
    if (readSwitch("ContinuousPlay")) state.continuousPlay = 1;
    if (readSwitch("Randem")) state.randomPlay = 1;

    char text[32];
    GetPrivateProfileString(section, "WindowPos", "", text, 31, state.iniPath);
    RECT r;
    GetWindowRect(hwnd, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    int left, top;
    // A value that is not two numbers, or that would put the window wholly off the
    // screen, centres it as a missing one does.
    if (!text[0] || !parsePosition(text, width, height, &left, &top)) {
        left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    SetWindowPos(hwnd, 0, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    state.settingsLoaded = 1;
}

void saveSettings(HWND hwnd) {
    if (!state.settingsLoaded) return;
    bool saved = writeSwitch("Autoplay", state.autoplay) && writeSwitch("AlwaysOnTop", state.alwaysOnTop) &&
                 writeSwitch("ContinuousPlay", state.continuousPlay) && writeSwitch("Randem", state.randomPlay) && saveOnlineLookup();
    RECT r;
    if (IsIconic(hwnd)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        GetWindowPlacement(hwnd, &placement);
        r = placement.rcNormalPosition;
    } else {
        GetWindowRect(hwnd, &r);
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%u,%u", static_cast<unsigned>(static_cast<uint16_t>(r.left)),
                  static_cast<unsigned>(static_cast<uint16_t>(r.top)));
    saved = saved && WritePrivateProfileString(section, "WindowPos", text, state.iniPath);
    if (!saved) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(hwnd, saveFailedText, state.errorTexts[0], MB_ICONEXCLAMATION | MB_OK);
    }
}
