// The online lookup's times: how long a request waits for a server that holds its answer
// before it gives up (the limit is 5 s), and how long deciding whether the services can be
// reached takes (the interfaces and the routing table, read on the player's thread).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/online/network.h"
#include "platform/online/services.h"
#include "platform/online/tests/test_server.h"
#include "platform/testing/temp_dir.h"

namespace {

using namespace korva::online;

void GiveUpOnAHeldAnswer(benchmark::State& bench) {
    korva::testing::TempDir dir;
    testing::TestServer server(dir.path());
    if (!server.ok()) {
        bench.SkipWithError("the test server did not start");
        return;
    }
    DiscTable disc{{{150, true}, {15150, true}, {30150, true}}, 45150};
    server.write("mb-" + korva::mm::discIds(disc.tracks, disc.leadout).musicbrainz + ".gate", "");
    for (auto _ : bench) {
        LookupResult r = askMusicBrainz(server.base(), disc);
        if (r.answer != Answer::Failed) bench.SkipWithError("the held request was answered");
    }
}
BENCHMARK(GiveUpOnAHeldAnswer)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void DecideWhetherAServiceCanBeReached(benchmark::State& bench) {
    for (auto _ : bench) benchmark::DoNotOptimize(canReach("https://musicbrainz.org", currentNetwork()));
}
BENCHMARK(DecideWhetherAServiceCanBeReached)->Unit(benchmark::kMicrosecond);

}  // namespace
