// A client that asks the CD audio device what the player's 500 ms poll asks (mode, media
// present, position, the volume), for measuring what a playing disc costs the service and
// a client. Usage: korva-cdd-pollclient [--drive SPEC] [--play T] [--seconds N]
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/mmsystem/service/client_backend.h"
#include "platform/win16/mmsystem.h"

int main(int argc, char** argv) {
    std::string drive = "demo";
    int track = 1;
    long seconds = 20;
    // Options come in pairs of name and value; a last argument without a value is passed over.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--drive") drive = argv[i + 1];
        else if (a == "--play") track = std::atoi(argv[i + 1]);
        else if (a == "--seconds") seconds = std::atol(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: %s [--drive SPEC] [--play T] [--seconds N]\n", argv[0]);
            return 2;
        }
    }
    // The drive and the backend must be set before the open below, which uses both.
    korva::cdd::setClientDrive(drive, ".");
    korva::cdd::useServiceBackend();

    MCI_OPEN_PARMS open{};
    // The type id travels in the pointer itself, and MCI_OPEN_TYPE_ID keeps it from being read as
    // a string.
    open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open) != 0) return 1;
    MCIDEVICEID id = open.wDeviceID;
    MCI_SET_PARMS set{};
    // Set before playing, because dwFrom below is packed as track, minute, second and frame.
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, &set);
    // With --play 0 no play command is sent, which allows polling without starting the disc.
    if (track > 0) {
        MCI_PLAY_PARMS play{};
        play.dwFrom = MCI_MAKE_TMSF(track, 0, 0, 0);
        if (mciSendCommand(id, MCI_PLAY, MCI_FROM, &play) != 0) return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is buffered, so a script waiting for this line would otherwise not see it
    // yet.
    std::fflush(stdout);

    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    MCI_STATUS_PARMS st{};
    // Two polls a second: 20 seconds make 40 ticks.
    for (long tick = 0; tick < seconds * 2; ++tick) {
        for (DWORD item : {MCI_STATUS_MODE, MCI_STATUS_MEDIA_PRESENT, MCI_STATUS_POSITION}) {
            st.dwItem = item;
            mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &st);
        }
        DWORD volume = 0;
        auxGetVolume(0, &volume);
        next.tv_nsec += 500'000'000;
        // One carry is enough for a half-second step: 700,000,000 becomes 1,200,000,000, then
        // 200,000,000 and a second more.
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        // Sleeping to an absolute time keeps the time spent in the calls from stretching the
        // period.
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    mciSendCommand(id, MCI_CLOSE, 0, nullptr);
    return 0;
}
