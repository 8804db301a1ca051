#include "titles/messages.h"

#include "titles/disc_texts.h"
#include "titles/lookup.h"
#include "titles/work_files.h"

void showDbFailure(HWND owner, DbResult result) {
    if (result.code != dbOk) MessageBox(owner, dbFailureText(result.code), nullptr, MB_OK);
}

void lookupDisc(HWND owner) {
    showDbFailure(owner, lookupDisc());
}

static bool storeTexts(const DiscTexts& texts) {
    bool stored = false;
    storeDiscTexts(texts, &stored);
    return stored;
}

uint32_t startOnlineLookup(HWND window, UINT message) {
    char musicbrainz[256], gnudb[256], missFile[pathSize + 16];
    GetPrivateProfileString("Online", "MusicBrainz", "", musicbrainz, sizeof musicbrainz, state.iniPath);
    GetPrivateProfileString("Online", "Gnudb", "", gnudb, sizeof gnudb, state.iniPath);
    pathBeside(state.iniPath, "KORVA.MIS", missFile, sizeof missFile);
    DWORD serial = 0;
    if (cdLookupOnline(state.cdDevice, musicbrainz, gnudb, missFile, window, message, &serial) != 0) return 0;
    return serial;
}

bool takeOnlineTexts(uint32_t serial) {
    static DiscTexts texts;
    texts = DiscTexts{};
    if (cdGetOnlineText(serial, 0, CDTEXT_TITLE, texts.title, sizeof texts.title) != 0) return false;
    cdGetOnlineText(serial, 0, CDTEXT_PERFORMER, texts.performer, sizeof texts.performer);
    int numTracks = state.numTracks < maxTracks ? state.numTracks : maxTracks;
    for (int t = 1; t <= numTracks; t++) {
        DiscTrackTexts& track = texts.tracks[t - 1];
        cdGetOnlineText(serial, static_cast<UINT>(t), CDTEXT_TITLE, track.title, sizeof track.title);
        cdGetOnlineText(serial, static_cast<UINT>(t), CDTEXT_PERFORMER, track.performer, sizeof track.performer);
    }
    return storeTexts(texts);
}

bool takeDiscTexts() {
    if (state.discFound || state.noDevice) return false;
    static DiscTexts texts;
    texts = DiscTexts{};
    MCIDEVICEID id = state.cdDevice;
    cdGetDiscText(id, 0, CDTEXT_TITLE, texts.title, sizeof texts.title);
    cdGetDiscText(id, 0, CDTEXT_PERFORMER, texts.performer, sizeof texts.performer);
    int numTracks = state.numTracks < maxTracks ? state.numTracks : maxTracks;
    for (int t = 1; t <= numTracks; t++) {
        DiscTrackTexts& track = texts.tracks[t - 1];
        cdGetDiscText(id, static_cast<UINT>(t), CDTEXT_TITLE, track.title, sizeof track.title);
        cdGetDiscText(id, static_cast<UINT>(t), CDTEXT_PERFORMER, track.performer, sizeof track.performer);
    }
    return storeTexts(texts);
}
