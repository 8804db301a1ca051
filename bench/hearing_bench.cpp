// How each play starts, joins and resumes as heard on a null sink's monitor, through the
// real korva-cdd: frames lost at the start of the range, ms from the command to the first
// frame leaving the server, and the pieces heard. Beside it, sox and mpv sent the same
// numbered audio: ms from their start to their first frame. Not a test.
//
// Usage: hearing_bench [pulseaudio|pipewire] [--players | --players-only | --players-whole]
// Needs root (the server runs as nobody); sox and mpv from Debian for --players.
#include <cstring>

#include "platform/testing/service_runtime.h"
#include "tests/real/hearing/cases.h"

using namespace korva::hearing;

namespace {

void print(const Heard& h) {
    int64_t lostInside = 0, silence = 0;
    for (size_t i = 1; i < h.pieces.size(); ++i) {
        const Piece& p = h.pieces[i];
        if (!p.audio()) {
            silence += int64_t(p.count);
            continue;
        }
        for (size_t k = i; k-- > 0;)
            if (h.pieces[k].audio()) {
                if (p.first > h.pieces[k].last() + 1) lostInside += p.first - h.pieces[k].last() - 1;
                break;
            }
    }
    std::printf("%-34s lost at start %7lld  ms to first %7.1f  jumped over %7lld  silence between %7lld\n",
                h.name.c_str(), (long long)h.lostAtStart, h.msToFirst, (long long)lostInside, (long long)silence);
    std::printf("    %s%s%s\n", describe(h.pieces).c_str(), h.note.empty() ? "" : "  ", h.note.c_str());
    if (h.paused >= 0 && !h.pieces.empty())
        std::printf("    position at the pause: frame %lld; the last frame heard: %lld\n", (long long)h.paused,
                    (long long)h.pieces.front().last());
}

// ms from starting `args` to the first frame of the numbered file leaving the server.
double firstFrameMs(Monitor& m, std::vector<std::string> args) {
    size_t mark = m.size();
    auto sent = Clock::now();
    pid_t pid = spawn(args);
    waitUntil([&] { return holds(m, mark, 0); }, 10s);
    Heard h{.expectFirst = 0};
    measureStart(m, h, mark, sent);
    stopProcess(pid);
    waitUntil([&] { return m.silentFor(kRate / 10); }, 4s);
    std::printf("    %s: %s\n", args[0].c_str(), describe(heard(m, mark)).c_str());
    return h.msToFirst;
}

}  // namespace

int main(int argc, char** argv) {
    ServerKind kind = ServerKind::PulseAudio;
    bool players = false, cases = true, playersWhole = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "pipewire")) kind = ServerKind::PipeWire;
        if (!std::strcmp(argv[i], "--players")) players = true;
        if (!std::strcmp(argv[i], "--players-only")) players = true, cases = false;
        // The players heard on the monitor recorded whole, as the recording test hears:
        // then no client keeps the null sink from mixing far ahead while it is idle.
        if (!std::strcmp(argv[i], "--players-whole")) players = true, cases = false, playersWhole = true;
    }
    korva::testing::ServiceRuntime runtime;
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("KORVA_AUDIO_CAPTURE");
    SoundServer server;
    std::string why;
    if (!server.start(kind, runtime.path(), why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    std::string cue = writeNumberedDisc(runtime.path(), kTracks, kSectors);
    // Twice, each on a fresh service: for the frames, recorded whole; for the times,
    // recorded just behind the clock.
    for (uint32_t fragmentMs : {0u, 10u}) {
        if (!cases) break;
        Monitor monitor;
        if (!monitor.start(why, fragmentMs)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        std::printf("%s, korva-cdd, %s:\n", serverName(kind),
                    fragmentMs ? "recorded 10 ms behind (for the times)" : "recorded whole (for the frames)");
        Deck deck;
        if (!deck.open(cue, why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        for (const Heard& h : allCases(monitor, deck, cue)) print(h);
        deck.close();
        // The service's log, for a look at what it said.
        if (const char* keep = std::getenv("HEARING_KEEP_LOG"))
            std::filesystem::copy_file(runtime.path() + "/korva/cdd.log", keep + std::to_string(fragmentMs),
                                       std::filesystem::copy_options::overwrite_existing);
        if (pid_t pid = runtime.servicePid(); pid > 0) {
            ::kill(pid, SIGTERM);
            korva::testing::waitGone(pid);
        }
    }
    if (players) {
        Monitor monitor;
        if (!monitor.start(why, playersWhole ? 0 : 10)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        std::string bin = runtime.path() + "/numbered.bin";
        for (int round = 0; round < 3; ++round) {
            double sox = firstFrameMs(monitor, {"sox", "-q", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16",
                                                "-c", "2", bin, "-t", "pulseaudio", "default"});
            double mpv = firstFrameMs(monitor, {"mpv", "--really-quiet", "--no-config", "--ao=pulse",
                                                "--demuxer=rawaudio", "--demuxer-rawaudio-format=s16le",
                                                "--demuxer-rawaudio-rate=44100", "--demuxer-rawaudio-channels=2",
                                                bin});
            std::printf("sox: ms to first frame %.1f   mpv: %.1f\n", sox, mpv);
        }
    }
    return 0;
}
