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

uint16_t readOnlineSetting() {
    return GetPrivateProfileInt("Settings", "OnlineLookup", 1, state.iniPath) != 0 ? 1 : 0;
}

// Where the texts of the disc come from: cdGetDiscText of a device or cdGetOnlineText of
// a lookup's serial, which take the same arguments.
typedef MCIERROR (*TextSource)(DWORD from, UINT track, UINT what, LPSTR text, UINT size);

static MCIERROR ownText(DWORD device, UINT track, UINT what, LPSTR text, UINT size) {
    return cdGetDiscText(static_cast<MCIDEVICEID>(device), track, what, text, size);
}

// The texts of `source` saved as the entry of the inserted disc; true when one was saved.
static bool takeTexts(TextSource source, DWORD from, DbResult* saved) {
    static DiscTexts texts;
    texts = DiscTexts{};
    if (source(from, 0, CDTEXT_TITLE, texts.title, sizeof texts.title) != 0) return false;
    source(from, 0, CDTEXT_PERFORMER, texts.performer, sizeof texts.performer);
    int numTracks = state.numTracks < maxTracks ? state.numTracks : maxTracks;
    for (int t = 1; t <= numTracks; t++) {
        DiscTrackTexts& track = texts.tracks[t - 1];
        source(from, static_cast<UINT>(t), CDTEXT_TITLE, track.title, sizeof track.title);
        source(from, static_cast<UINT>(t), CDTEXT_PERFORMER, track.performer, sizeof track.performer);
    }
    bool stored = false;
    DbResult result = storeDiscTexts(texts, &stored);
    if (saved) *saved = result;
    return stored;
}

static uint32_t startOnlineLookup(HWND window, UINT message) {
    char musicbrainz[256], gnudb[256], missFile[pathSize + 16];
    GetPrivateProfileString("Online", "MusicBrainz", "", musicbrainz, sizeof musicbrainz, state.iniPath);
    GetPrivateProfileString("Online", "Gnudb", "", gnudb, sizeof gnudb, state.iniPath);
    pathBeside(state.iniPath, "KORVA.MIS", missFile, sizeof missFile);
    DWORD serial = 0;
    if (cdLookupOnline(state.cdDevice, musicbrainz, gnudb, missFile, window, message, &serial) != 0) return 0;
    return serial;
}

uint32_t findDiscTitles(HWND window, UINT message, DbResult* saved) {
    DbResult result = dbDone();
    uint32_t serial = 0;
    // A database that cannot take the disc's own texts cannot take the services' either.
    if (!state.discFound && !state.noDevice && !takeTexts(ownText, state.cdDevice, &result) && result.code == dbOk &&
        state.onlineLookup) {
        serial = startOnlineLookup(window, message);
        if (!window && serial) takeTexts(cdGetOnlineText, serial, &result);
    }
    if (saved) *saved = result;
    return serial;
}

bool takeOnlineTexts(uint32_t serial) { return takeTexts(cdGetOnlineText, serial, nullptr); }
