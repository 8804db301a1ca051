// The CD drive class over libcdio's BIN/CUE driver, as a drive in /dev is run: how fast it
// reads through paranoia, and the longest wait of a status call (what the player's poll and
// the service's loop would feel) while a play rides out a drive spinning up for 2 s.
// Usage: drive_bench
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/mmsystem/cd_device.h"
#include "platform/mmsystem/cdio_calls.h"
#include "platform/mmsystem/cdio_drive.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/watched_drive.h"
#include "platform/win16/mmsystem.h"

namespace {

using namespace korva::mm;
using Clock = std::chrono::steady_clock;

// Fractional milliseconds, so that a status call well under 1 ms still shows; the steady clock
// does not jump when the system time is set.
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

}  // namespace

int main() {
    namespace fs = std::filesystem;
    // The process id in the name keeps two runs at the same time from sharing a directory.
    fs::path dir = fs::temp_directory_path() / ("korva-drive-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const uint32_t frames = 30 * 75;
    {
        std::vector<char> bin(size_t(frames) * kBytesPerFrame);
        // The product alone repeats every 256 bytes; the quotient shifts the pattern by one more
        // at each 2352 bytes. Byte 2352 is 16464 + 1 = 16465, of which the low eight bits, 81, are
        // kept.
        for (size_t i = 0; i < bin.size(); ++i) bin[i] = char(i * 7 + i / 2352);
        // Both streams are temporaries, closed at the end of their statements, so the image is
        // complete on disk before a drive opens it.
        std::ofstream(dir / "disc.bin", std::ios::binary).write(bin.data(), std::streamsize(bin.size()));
        std::ofstream(dir / "disc.cue") << "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    }
    std::string cue = (dir / "disc.cue").string();

    // Reading: the whole disc in the read-ahead's chunks.
    {
        DriveOpen cd = openCdioDrive(cue, imageCalls(DRIVER_BINCUE));
        if (!cd.drive) return std::fprintf(stderr, "drive_bench: %s\n", cd.error.c_str()), 1;
        Toc toc;
        cd.drive->media();
        cd.drive->readToc(&toc);
        std::vector<int16_t> chunk(25 * kSamplesPerFrame * 2);
        auto t = Clock::now();
        // 2250 sectors in steps of 25 make 90 reads with no remainder, so no read runs past the
        // end of the disc.
        for (uint32_t at = 0; at < frames; at += 25) cd.drive->readAudio(at, 25, chunk.data());
        double ms = msSince(t);
        std::printf("read through paranoia: %u sectors in %.1f ms (%.0fx)\n", frames, ms, frames / 75.0 / (ms / 1000));
    }

    // A spin-up: the first read of the play takes 2 s.
    auto calls = std::make_shared<CdioCalls>(*imageCalls(DRIVER_BINCUE));
    // The plain call is kept before the member is replaced; the hook would otherwise have nothing
    // but itself to pass the read on to.
    auto plain = calls->paranoiaRead;
    // Shared, so that copies of the hook use one flag, and atomic, so that exactly one read sees
    // true, whichever thread makes it.
    auto first = std::make_shared<std::atomic<bool>>(true);
    calls->paranoiaRead = [plain, first](cdrom_paranoia_t* p, lsn_t lsn, bool* damaged) {
        if (first->exchange(false)) std::this_thread::sleep_for(std::chrono::seconds(2));
        return plain(p, lsn, damaged);
    };
    DriveOpen cd = openCdioDrive(cue, calls);
    auto watched = watchDrive(std::move(cd.drive));
    Toc toc;
    // The table is asked for only once the disc is reported present, and the play below starts
    // only when both have succeeded.
    while (!(watched->media() == Media::Present && watched->readToc(&toc)))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    inProcessDevice().useDrive({.drive = std::move(watched)});
    MCI_OPEN_PARMS open{};
    // With MCI_OPEN_TYPE_ID this field carries a numeric device type in place of a pointer to a
    // name.
    open.lpstrDeviceType = (LPCSTR)MCI_DEVTYPE_CD_AUDIO;
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open) != 0) return 1;
    MCI_PLAY_PARMS play{};
    play.dwFrom = MCI_MAKE_TMSF(1, 0, 0, 0);
    play.dwTo = MCI_MAKE_TMSF(1, 0, 5, 0);
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    // The format goes first: the packed track, minute, second and frame values of the play would
    // otherwise be read in another format.
    mciSendCommand(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT, &set);
    mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_FROM | MCI_TO, &play);
    double longest = 0;
    int calls_ = 0;
    // Six seconds outlast the 2 s wait, so the calls cover both the spin-up and the playing after
    // it.
    for (auto t0 = Clock::now(); msSince(t0) < 6000; ++calls_) {
        MCI_STATUS_PARMS st{};
        st.dwItem = MCI_STATUS_POSITION;
        // The poke and the status call are timed together; the 5 ms pause stays outside the
        // measurement.
        auto t = Clock::now();
        inProcessDevice().poke();
        mciSendCommand(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, &st);
        longest = std::max(longest, msSince(t));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, nullptr);
    selectDrive("none");
    std::printf("status calls during a play with a 2 s spin-up: %d, the longest %.2f ms\n", calls_, longest);
    fs::remove_all(dir);
    return 0;
}
