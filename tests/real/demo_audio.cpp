// Writes the demo disc's audio as the drive reads it, for comparing with what the player
// played: SECONDS seconds of track TRACK from its start, raw 16-bit stereo little-endian.
// Usage: demo_audio TRACK SECONDS > out.raw
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/mmsystem/demo_disc.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_audio TRACK SECONDS\n");
        return 2;
    }
    int track = std::atoi(argv[1]);
    int seconds = std::atoi(argv[2]);
    std::unique_ptr<korva::mm::Drive> drive = korva::mm::openDemoDisc();
    korva::mm::Toc toc;
    if (!drive || !drive->readToc(&toc) || track < 1 || track > toc.count() || seconds < 1) {
        std::fprintf(stderr, "demo_audio: no track %d\n", track);
        return 1;
    }
    uint32_t count = static_cast<uint32_t>(seconds) * 75;
    if (count > toc.length(track)) count = toc.length(track);
    std::vector<int16_t> samples(size_t(count) * 588 * 2);
    if (!drive->readAudio(toc.start(track), count, samples.data())) return 1;
    std::fwrite(samples.data(), sizeof(int16_t), samples.size(), stdout);
    return 0;
}
