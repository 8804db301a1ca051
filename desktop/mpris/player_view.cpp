// Reads the player's state record and drives its main window with the messages its own
// controls send. Nothing here changes the player's state directly.
#include "desktop/mpris/player_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/state.h"
#include "desktop/mpris/text.h"
#include "platform/user/front.h"
#include "platform/win16.h"
#include "resources/ids.h"

namespace korva::mpris {
namespace {

// The text after a label the lookup puts in front ("Track: ", "Artist: ", "CD: "), in UTF-8.
std::string withoutLabel(const char* text, const char* label) {
    size_t n = std::strlen(label);
    return utf8FromCp1252(std::strncmp(text, label, n) == 0 ? text + n : text);
}

bool usable() { return state.hMainWnd != 0 && IsWindowEnabled(state.hMainWnd); }

// A scroll bar of the main window moved as a person moves it: WM_HSCROLL to the main
// window with the code, the position and the bar.
void scroll(HWND bar, int code, int position) {
    SendMessage(state.hMainWnd, WM_HSCROLL, WPARAM(code), MAKELPARAM(position, bar));
}

}  // namespace

PlayerView readPlayer() {
    PlayerView v;
    v.window = usable();
    v.disc = state.discReady && !state.noDevice && state.numTracks > 0;
    if (v.disc) {
        v.status = state.paused ? Status::paused : state.playing ? Status::playing : Status::stopped;
        v.tracks = state.numTracks;
        v.track = state.curTrack >= 1 && state.curTrack <= state.numTracks ? state.curTrack : 0;
        v.album = withoutLabel(state.discTitle, "CD: ");
        if (v.track) {
            v.lengthUs = int64_t(state.trackSecs[v.track]) * 1000000;
            v.title = withoutLabel(state.trackInfo[v.track - 1].trackText, "Track: ");
            v.artist = withoutLabel(state.trackInfo[v.track - 1].artistText, "Artist: ");
        }
    }
    v.continuous = state.continuousPlay != 0;
    v.random = state.randomPlay != 0;
    if (state.auxAvailable) {
        uint32_t left = state.auxVolume & 0xFFFF, right = state.auxVolume >> 16;
        v.volume = double(std::max(left, right)) / 65535.0;
    }
    return v;
}

int64_t positionUs() {
    if (state.noDevice || !state.discReady || state.curTrack == 0) return 0;
    MCI_STATUS_PARMS p{};
    p.dwItem = MCI_STATUS_POSITION;
    if (mciSendCommand(state.cdDevice, MCI_STATUS, MCI_STATUS_ITEM, &p) != 0) return 0;
    if (MCI_TMSF_TRACK(p.dwReturn) != state.curTrack) return 0;
    int64_t frames = (int64_t(MCI_TMSF_MINUTE(p.dwReturn)) * 60 + MCI_TMSF_SECOND(p.dwReturn)) * 75 +
                     MCI_TMSF_FRAME(p.dwReturn);
    return frames * 1000000 / 75;
}

int sliderSecond() {
    if (!state.hPosBar || !state.discReady || !state.playing || state.paused || state.sliderActive) return -1;
    return GetScrollPos(state.hPosBar, SB_CTL);
}

void click(int id) {
    if (!usable()) return;
    SendMessage(state.hMainWnd, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(state.hMainWnd, id), BN_CLICKED));
}

void dragPositionSlider(int seconds) {
    if (!usable() || state.curTrack == 0) return;
    int last = std::max(0, int(state.trackSecs[state.curTrack]) - 2);
    int p = std::clamp(seconds, 0, last);
    scroll(state.hPosBar, SB_THUMBTRACK, p);
    scroll(state.hPosBar, SB_THUMBPOSITION, p);
}

void dragVolumeSliders(double volume) {
    if (!usable() || std::isnan(volume)) return;
    int p = int(std::lround(std::clamp(volume, 0.0, 1.0) * 32767));
    scroll(state.hVolLeftBar, SB_THUMBTRACK, p);
    scroll(state.hVolLeftBar, SB_THUMBPOSITION, p);
    // Unlocked, the other channel is its own slider.
    if (!state.lrLock) {
        scroll(state.hVolRightBar, SB_THUMBTRACK, p);
        scroll(state.hVolRightBar, SB_THUMBPOSITION, p);
    }
}

void raiseWindow() { user::bringToFront(state.hMainWnd); }

}  // namespace korva::mpris
