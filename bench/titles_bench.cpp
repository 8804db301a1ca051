// The disc lookup on databases of 10,000 and 100,000 discs whose match is the last title,
// with the detail blocks in three orders: the player's own (each block where its title
// is), reversed, and the player's order with one title in a hundred without a block. Beside
// it, the time it takes only to read both files once with the same line reader (the floor
// that any lookup of the last entry pays).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/state.h"
#include "titles/lookup.h"
#include "platform/testing/temp_dir.h"

namespace {

enum Order { playersOrder, reverseOrder, onePercentMissing };

int tracksOf(int disc) { return 8 + disc % 7; }
int lengthOf(int disc, int track) { return 120 + (disc * 7 + track * 13) % 400; }

struct Database {
    korva::testing::TempDir dir;
    std::string tit, det;
};

// Builds each database once, in a temporary directory removed at exit, and points the
// state at it.
void useDatabase(int discs, Order order) {
    static std::map<std::pair<int, int>, std::unique_ptr<Database>> made;
    auto& db = made[{discs, order}];
    if (!db) {
        db = std::make_unique<Database>();
        if (db->dir.path().empty()) abort();
        db->tit = db->dir.path() + "/KORVA.TIT";
        db->det = db->dir.path() + "/KORVA.DET";
        FILE* tit = fopen(db->tit.c_str(), "wb");
        FILE* det = fopen(db->det.c_str(), "wb");
        if (!tit || !det) abort();
        std::vector<std::string> blocks;
        for (int d = 0; d < discs; d++) {
            int tracks = tracksOf(d);
            fprintf(tit, "DISC NUMBER %d#%d\r\n", d, tracks);
            if (order == onePercentMissing && d % 100 == 7) continue;
            // The last disc's lengths are made unique so that only the last entry matches.
            bool last = d == discs - 1;
            std::string block;
            char line[detailLineSize];
            for (int t = 0; t < tracks; t++) {
                snprintf(line, sizeof line, "DISC NUMBER %d#Track title number %d #Artist of disc %d#%d\r\n",
                         d, t + 1, d, last ? 1000 + t : lengthOf(d, t));
                block += line;
            }
            blocks.push_back(std::move(block));
        }
        if (order == reverseOrder) std::reverse(blocks.begin(), blocks.end());
        for (const auto& block : blocks) fputs(block.c_str(), det);
        fclose(tit);
        fclose(det);
    }
    snprintf(state.titPath, sizeof state.titPath, "%s", db->tit.c_str());
    snprintf(state.detPath, sizeof state.detPath, "%s", db->det.c_str());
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
    useDatabase(static_cast<int>(run.range(0)), playersOrder);
    for (auto _ : run) {
        readAll(state.titPath, titleLineSize);
        readAll(state.detPath, detailLineSize);
    }
}
BENCHMARK(ReadBothFilesOnce)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Arguments: discs, order.
void LookupOfTheLastDisc(benchmark::State& run) {
    useDatabase(static_cast<int>(run.range(0)), static_cast<Order>(run.range(1)));
    for (auto _ : run) {
        if (lookupDisc().code != dbOk || !state.discFound) {
            run.SkipWithError("the last disc was not found");
            break;
        }
    }
}
BENCHMARK(LookupOfTheLastDisc)
    ->ArgNames({"discs", "order"})
    ->ArgsProduct({{10000, 100000}, {playersOrder, reverseOrder, onePercentMissing}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
