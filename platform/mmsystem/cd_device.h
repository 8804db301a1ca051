// The CD audio device in this process: its opens, time formats, notify rules, command log
// and auxiliary device, over the disc engine. One per process; the in-process backend,
// the simulated drive's controls and the drive selection all reach it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/mmsystem/command_log.h"
#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/engine.h"
#include "platform/mmsystem/sim_drive.h"

namespace korva::mm {

class CdDevice {
public:
    CdDevice();
    ~CdDevice();

    uint32_t open(bool shareable, uint16_t* id);
    uint32_t close(uint16_t id);
    DeviceReply command(uint16_t id, const DeviceCommand& cmd);
    uint16_t auxGetNumDevs();
    uint16_t auxGetDevCaps(uint16_t device, AUXCAPS* caps);
    uint16_t auxGetVolume(uint16_t device, uint32_t* volume);
    uint16_t auxSetVolume(uint16_t device, uint32_t volume);
    // The disc's own title or performer (CDTEXT_...), of the disc (track 0) or a track.
    uint32_t discText(uint16_t id, uint16_t track, uint16_t what, std::string* text);

    // The drive: a made one, or none (the device then fails to open).
    void useDrive(DriveOpen drive);
    bool driveChosen();

    // The simulated drive's and the configuration's controls (sim_drive.h).
    void reset();
    bool withSimDrive(const std::function<bool(Drive&)>& fn);
    void setAbsent(bool absent);
    bool externalPlay(int track, uint32_t frames);
    void setVolume(uint16_t left, uint16_t right);
    void setAux(sim::Aux aux, uint16_t error);
    void failNextCommand();
    void failPlay();
    size_t commandCount();
    std::vector<std::string> commandsSince(size_t mark);
    std::string lastPlay();
    uint32_t mode();
    uint32_t positionTmsf();
    uint32_t volume();
    bool playing();

    // Runs the engine's due work: the end of a play, an event from the output's thread.
    void poke();

    // The state the status items give, read at once (nothing is logged): for the service
    // to tell the clients that watch. False while no drive is chosen.
    struct Watched {
        uint32_t mode = 0;          // MCI_STATUS_MODE
        uint32_t mediaPresent = 0;  // MCI_STATUS_MEDIA_PRESENT
        bool ready = false;         // a disc is in and `toc` holds its table of contents
        Toc toc;
        bool playing = false;
        uint32_t position = 0;  // sector
        uint32_t playEnd = 0;   // while playing: the sector the play ends at
        // The auxiliary devices' auxGetVolume: their count, and device 0's result and volume.
        uint16_t auxCount = 0;
        uint16_t auxResult = 0;
        uint32_t volume = 0;
        // The drive's media and tray change by themselves (a real drive), not only by
        // command: they are to be looked at now and then.
        bool changesByItself = false;
    };
    bool watched(Watched* out);
    // Called with no lock held when a play has ended by itself (with or without a
    // notification), from the thread that found it.
    void setChangeHandler(std::function<void()> fn);

private:
    struct Note {
        uint16_t device;
        uint16_t window;
        uint16_t code;
    };
    struct OpenDevice {
        uint16_t id;
        bool shareable;
        uint32_t timeFormat;
    };
    struct Pending {
        uint16_t device;
        uint16_t window;
        uint64_t play;
    };

    OpenDevice* findLocked(uint16_t id);
    // Returns whether a play ended.
    bool collectLocked(std::vector<Note>& notes);
    void resolvePendingLocked(uint16_t code, std::vector<Note>& notes);
    void scheduleLocked();
    uint32_t modeLocked();
    DeviceReply playLocked(OpenDevice& dev, const DeviceCommand& cmd, std::vector<Note>& notes);
    DeviceReply setLocked(OpenDevice& dev, const DeviceCommand& cmd, std::vector<Note>& notes);
    DeviceReply statusLocked(OpenDevice& dev, const DeviceCommand& cmd);
    std::unique_ptr<Engine> replaceEngineLocked(std::unique_ptr<Engine> engine);
    static void deliver(const std::vector<Note>& notes);

    std::mutex lock_;
    std::unique_ptr<Engine> engine_;
    bool chosen_ = false;
    std::vector<OpenDevice> opens_;
    uint16_t nextId_ = 1;
    std::optional<Pending> pending_;
    CommandLog log_;
    bool absent_ = false;
    bool failNext_ = false;
    sim::Aux aux_ = sim::Aux::Ok;
    uint16_t auxError_ = 0;
    uint16_t left_ = 65535;
    uint16_t right_ = 65535;
    clock::AlarmId alarm_ = 0;
    uint64_t alarmAt_ = UINT64_MAX;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::function<void()> changed_;
};

CdDevice& inProcessDevice();

}  // namespace korva::mm
