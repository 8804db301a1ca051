// The disc lookup on a database of 100,000 discs whose match is the last entry, beside
// the time it takes only to read both files once with the same line reader (the floor
// that any lookup of the last entry pays).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/state.h"
#include "titles/lookup.h"
#include "platform/testing/temp_dir.h"

namespace {

constexpr int discs = 100000;

int tracksOf(int disc) { return 8 + disc % 7; }
int lengthOf(int disc, int track) { return 120 + (disc * 7 + track * 13) % 400; }

// Builds the database once, in a temporary directory removed at exit.
void makeDatabase() {
    static bool made = false;
    if (made) return;
    made = true;
    static korva::testing::TempDir temp;
    const std::string& dir = temp.path();
    if (dir.empty()) abort();
    snprintf(state.titPath, sizeof state.titPath, "%s/KORVA.TIT", dir.c_str());
    snprintf(state.detPath, sizeof state.detPath, "%s/KORVA.DET", dir.c_str());
    FILE* tit = fopen(state.titPath, "wb");
    FILE* det = fopen(state.detPath, "wb");
    if (!tit || !det) abort();
    for (int d = 0; d < discs; d++) {
        int tracks = tracksOf(d);
        // The last disc's lengths are made unique so that only the last entry matches.
        bool last = d == discs - 1;
        fprintf(tit, "DISC NUMBER %d#%d\r\n", d, tracks);
        for (int t = 0; t < tracks; t++) {
            fprintf(det, "DISC NUMBER %d#Track title number %d #Artist of disc %d#%d\r\n", d, t + 1, d,
                    last ? 1000 + t : lengthOf(d, t));
        }
    }
    fclose(tit);
    fclose(det);
    state.numTracks = static_cast<uint16_t>(tracksOf(discs - 1));
    for (int t = 0; t < state.numTracks; t++) state.trackSecs[t + 1] = static_cast<uint16_t>(1000 + t);
}

void readAll(const char* path, int size) {
    FILE* file = fopen(path, "rb");
    char line[detailLineSize];
    long lines = 0;
    while (readDbLine(file, line, size)) lines++;
    fclose(file);
    benchmark::DoNotOptimize(lines);
}

void ReadBothFilesOnce(benchmark::State& run) {
    makeDatabase();
    for (auto _ : run) {
        readAll(state.titPath, titleLineSize);
        readAll(state.detPath, detailLineSize);
    }
}
BENCHMARK(ReadBothFilesOnce)->Unit(benchmark::kMillisecond);

void LookupOfTheLastDisc(benchmark::State& run) {
    makeDatabase();
    for (auto _ : run) {
        if (lookupDisc().code != dbOk || !state.discFound) {
            run.SkipWithError("the last disc was not found");
            break;
        }
    }
}
BENCHMARK(LookupOfTheLastDisc)->Unit(benchmark::kMillisecond);

}  // namespace
