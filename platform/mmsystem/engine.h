// The disc engine: one implementation of the play position, play ranges at 75 frames a
// second, the end of a range and the volume per channel, over any drive.
//
// Two ways to pace it:
//  - Clock: the position follows the layer's clock (virtual in tests, where the end of a
//    range falls exactly on the millisecond the test's clock reaches); nothing is heard.
//  - Rendered: the position follows the audio the sound output has taken from it, read
//    from the drive ahead of time; the end comes from the output's thread.
// Thread-safe. Events (a play that ended) queue up until takeEvents().
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mmsystem/audio_out.h"
#include "platform/mmsystem/drive.h"
#include "platform/mmsystem/read_ahead.h"

namespace korva::mm {

enum class Pacing { Clock, Rendered };
// Rendered pacing's output: the sound device (SDL, else the null sink), or none: a test
// calls render() itself.
enum class Output { Sound, Manual };

enum class EngineMode { TrayOpen, NoDisc, Stopped, Playing };

struct EngineEvent {
    uint64_t play = 0;  // the id play() gave
    bool failed = false;  // the drive failed or lost the disc; else the range was played
};

class Engine {
public:
    Engine(std::shared_ptr<Drive> drive, Pacing pacing, Output output = Output::Sound);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Pacing pacing() const { return pacing_; }
    Drive& drive() { return *drive_; }

    // Called, with no lock held, when an event is queued on another thread (the output's,
    // the reader's). The handler then calls takeEvents().
    void setWakeHandler(std::function<void()> fn);

    EngineMode mode();
    // The disc's table of contents; false when no disc is ready.
    bool toc(Toc* out);
    // The sector the play has reached (or where it stopped).
    uint32_t position();
    // The sector the play under way ends at; where it stopped when nothing plays.
    uint32_t playEnd();

    // Plays [from, to); both are clamped to the disc. 0 when no disc is ready, else the
    // play's id. An empty range ends at once.
    uint64_t play(uint32_t from, uint32_t to);
    // Stops and keeps the position.
    void pause();
    // Whether a play was paused and nothing has happened since: no play, stop, tray or
    // other disc.
    bool paused();
    // Stops; the position goes back to the start of the disc.
    void stop();
    // The tray, by command: a play under way stops without an event. Fails as the drive
    // said.
    Status openTray();
    Status closeTray();

    // 0 to 65535 per channel, applied to the samples.
    void setVolume(uint16_t left, uint16_t right);

    // Looks at the drive again now (its disc or tray changed, or another disc is in); a
    // play that loses its disc ends failed.
    void mediaChanged();
    // The play under way ends failed, as after a read error.
    void failPlay();

    std::vector<EngineEvent> takeEvents();
    // Clock pacing: the clock time at which the play under way ends; UINT64_MAX if none.
    uint64_t nextWakeMs();

    // Rendered pacing: up to `samples` stereo samples of the play, volume applied unless
    // the output applies it; the rest of `out` is silence. Called by the sound output, or
    // by a test with Output::Manual (where the play ends as its last sample is rendered;
    // with an output, once that sample has been heard).
    Rendered render(int16_t* out, size_t samples);

private:
    void refreshLocked();
    void settleLocked(uint64_t now);
    uint32_t positionLocked(uint64_t now) const;
    void finishLocked(bool failed);
    void haltLocked();
    void ensureOutputLocked();
    // The output's part of a halt, with no lock held: what is queued is dropped, and with
    // `keepPosition` the stopped position is where the listener was.
    void silence(AudioSink* sink, bool keepPosition);
    void drained(bool failed);
    void lost(uint64_t unheard);
    // Starts the reader at sample `offset` of the play's range.
    void readFromLocked(uint64_t offset);

    std::shared_ptr<Drive> drive_;
    const Pacing pacing_;
    const Output output_;
    std::mutex lock_;
    std::function<void()> wake_;

    bool virtualTrayOpen_ = false;
    Media media_ = Media::NoDisc;
    bool ready_ = false;  // a disc is in and its TOC was read
    Toc toc_;
    std::string tocFailure_;  // why the disc in the drive has no TOC, as last logged

    bool playing_ = false;
    bool paused_ = false;
    uint64_t play_ = 0;
    uint64_t nextPlay_ = 1;
    uint32_t from_ = 0;
    uint32_t to_ = 0;
    uint32_t stoppedAt_ = 0;
    uint64_t startMs_ = 0;      // Clock pacing: when the play began
    uint64_t rendered_ = 0;     // Rendered pacing: stereo samples taken since `from_` (+ skip_)
    uint32_t skip_ = 0;         // the play starts this many samples into sector `from_`
    uint64_t discard_ = 0;      // samples the reader gives that go unheard (the way to skip_)
    // A pause keeps the sample it stopped at, so that a play from there resumes with it.
    bool pausedExact_ = false;
    uint32_t pausedSkip_ = 0;
    // The last play ended through the output, which may still hold its last samples: a
    // play then is queued behind them, and until they are heard the position is theirs.
    bool tail_ = false;
    bool behindTail_ = false;
    uint32_t tailTo_ = 0;
    bool renderedToEnd_ = false;  // the last sample was taken; the play ends once heard
    bool endFailed_ = false;      // ... and it ended with a read error
    bool accepting_ = false;      // the output has been restarted for the play under way
    std::vector<EngineEvent> events_;

    std::atomic<uint16_t> left_{65535};
    std::atomic<uint16_t> right_{65535};

    std::unique_ptr<ReadAhead> reader_;
    std::unique_ptr<AudioSink> sink_;
    bool captureOutput_ = false;
};

// The clock time at which a play of `frames` frames begun at `startMs` ends.
uint64_t playEndMs(uint64_t startMs, uint32_t frames);

}  // namespace korva::mm
