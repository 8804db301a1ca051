// Fuzzes the line reader and the lookup (and the rewrites behind them) over arbitrary
// database files. Input: a track count, track lengths, a split point, then the bytes of
// KORVA.TIT and KORVA.DET.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/state.h"
#include "titles/entries.h"
#include "titles/lookup.h"
#include "platform/testing/temp_dir.h"

namespace {

// In memory where there is room (it is quicker), else in the temporary directory; both
// are removed at exit.
const std::string& fuzzDir() {
    static korva::testing::TempDir inMemory("/dev/shm");
    if (!inMemory.path().empty()) return inMemory.path();
    static korva::testing::TempDir onDisk;
    return onDisk.path();
}

void writeBytes(const char* path, const uint8_t* data, size_t size) {
    FILE* file = fopen(path, "wb");
    if (!file) abort();
    if (size > 0 && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
}

void checkLines(const char* path, int size) {
    FILE* file = fopen(path, "rb");
    if (!file) abort();
    char line[detailLineSize + 1];
    line[size] = 'G';  // guard behind the reader's buffer
    while (readDbLine(file, line, size)) {
        size_t n = strlen(line);
        if (n < 3 || n > static_cast<size_t>(size - 1)) abort();
        if (line[n - 1] != '\n' && n != static_cast<size_t>(size - 1)) abort();
        if (memchr(line, '\n', n - 1)) abort();
    }
    if (strlen(line) > static_cast<size_t>(size - 1) || line[size] != 'G') abort();
    fclose(file);
}

void checkText(const char* text, size_t size, const char* prefix) {
    if (strnlen(text, size) == size) abort();
    if (strncmp(text, prefix, strlen(prefix)) != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzzDir();
    if (dir.empty()) abort();
    if (size < 3) return 0;
    static const PlayerState fresh;
    state.numTracks = 0;
    memcpy(state.trackSecs, fresh.trackSecs, sizeof state.trackSecs);
    memcpy(state.discTitle, fresh.discTitle, sizeof state.discTitle);
    memcpy(state.trackInfo, fresh.trackInfo, sizeof state.trackInfo);
    state.discFound = 0;
    state.foundEntry = fresh.foundEntry;
    snprintf(state.titPath, sizeof state.titPath, "%s/KORVA.TIT", dir.c_str());
    snprintf(state.detPath, sizeof state.detPath, "%s/KORVA.DET", dir.c_str());

    size_t at = 0;
    int tracks = data[at++] % (maxTracks + 1);
    state.numTracks = static_cast<uint16_t>(tracks);
    for (int t = 1; t <= tracks && at < size; t++) state.trackSecs[t] = data[at++];
    size_t rest = size - at;
    size_t split = rest == 0 ? 0 : data[at] % (rest);
    const uint8_t* titBytes = data + at;
    writeBytes(state.titPath, titBytes, split);
    writeBytes(state.detPath, titBytes + split, rest - split);

    checkLines(state.titPath, titleLineSize);
    checkLines(state.detPath, detailLineSize);

    if (lookupDisc().code != dbOk) abort();
    checkText(state.discTitle, sizeof state.discTitle, "CD: ");
    // Records behind a found disc's tracks keep what they held; nothing reads them.
    int formed = state.discFound ? tracks : maxTracks;
    for (int j = 0; j < formed; j++) {
        const TrackInfo& info = state.trackInfo[j];
        checkText(info.trackText, sizeof info.trackText, "Track: ");
        checkText(info.artistText, sizeof info.artistText, "Artist: ");
    }

    // The saved entry's texts come from the same bytes, as the editor would pass them.
    std::string text(reinterpret_cast<const char*>(titBytes), rest);
    std::string title = text.substr(0, text.size() < 79 ? text.size() : 79);
    char result[2049];
    if (searchEntry(title.c_str(), result, sizeof result).code != dbOk) abort();
    if (strlen(result) >= sizeof result) abort();
    DbResult saved = saveEntry(title.c_str(), text.c_str());
    if (saved.code != dbOk && !(saved.code == dbNoDisc && tracks == 0)) abort();
    if (deleteEntry(title.c_str()).code != dbOk) abort();
    return 0;
}
