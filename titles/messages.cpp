#include "titles/messages.h"

#include "titles/disc_texts.h"
#include "titles/lookup.h"

void showDbFailure(HWND owner, DbResult result) {
    if (result != dbOk) MessageBox(owner, dbFailureText(result), nullptr, MB_OK);
}

void lookupDisc(HWND owner) {
    showDbFailure(owner, lookupDisc());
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
    bool stored = false;
    storeDiscTexts(texts, &stored);
    return stored;
}
