/*
 * Runs MCI commands, auxiliary volume calls and simulated drive controls against one disc engine,
 * behind a single mutex. Public methods take lock_ themselves, while helpers whose names end in
 * Locked expect it to be held already. A play started with MCI_NOTIFY is remembered in pending_
 * until the engine reports its end or another command displaces it. The resulting notes are
 * gathered under the lock and delivered after it is released. One clock alarm follows the engine's
 * next wake time, and poke runs from that alarm or from the engine's wake handler. An engine has
 * to be put in by useDrive or reset before an open can succeed.
 */
#include "platform/mmsystem/cd_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/sim_disc.h"
#include "platform/mmsystem/time_format.h"

namespace korva::mm {
namespace {

// A drive's failure at the MCI surface: the command returns MCIERR_HARDWARE, and what the
// drive said goes to the log.
DeviceReply hardwareFault(const Status& status) {
    std::fprintf(stderr, "korva: %s\n", status.message.c_str());
    return {.error = MCIERR_HARDWARE};
}

// MCI_STATUS_MEDIA_PRESENT and MCI_STATUS_READY of a mode.
uint32_t discIn(uint32_t mode) { return uint32_t(mode == MCI_MODE_STOP || mode == MCI_MODE_PLAY); }

}  // namespace

CdDevice::CdDevice() = default;

// Resetting alive_ expires the weak pointers held by the alarm and the wake handler, so a callback
// that fires later skips poke. The engine is moved into a local declared outside the block, so it
// is destroyed after the lock is released.
CdDevice::~CdDevice() {
    std::unique_ptr<Engine> old;
    {
        std::lock_guard g(lock_);
        alive_.reset();
        if (alarm_) clock::cancelAlarm(alarm_);
        old = std::move(engine_);
    }
}

CdDevice& inProcessDevice() {
    static CdDevice* device = new CdDevice;  // lives as long as the process: alarms and the output reach it
    return *device;
}

// --- Opens -------------------------------------------------------------------------------

uint32_t CdDevice::open(bool shareable, uint16_t* id) {
    // This runs before lock_ is taken, because driveChosen locks it too and the mutex is not
    // recursive. A failed selection is only logged here: the open goes on and is refused below if
    // there is no engine.
    if (!driveChosen()) {
        std::string value = driveSettingFromSystemIni();
        if (kernel::Status<> chosen = selectDrive(value); !chosen)
            std::fprintf(stderr, "korva: SYSTEM.INI [cdaudio] drive=%s: %s\n", value.c_str(), chosen.message.c_str());
    }
    std::lock_guard g(lock_);
    log_.add(shareable ? "OPEN SHAREABLE" : "OPEN");
    // The exchange clears the flag, so a requested failure hits one open, close or command and no
    // more. The log entry is already made, so the failed call is still counted.
    if (std::exchange(failNext_, false)) return MCIERR_HARDWARE;
    if (absent_ || !engine_) return MCIERR_CANNOT_LOAD_DRIVER;
    // Sharing needs the consent of every open. With a shareable open in place, an exclusive one
    // gets MCIERR_MUST_USE_SHAREABLE; with an exclusive one in place, a shareable one gets
    // MCIERR_DEVICE_OPEN.
    if (!opens_.empty()) {
        if (!shareable) return MCIERR_MUST_USE_SHAREABLE;
        if (std::any_of(opens_.begin(), opens_.end(), [](const OpenDevice& d) { return !d.shareable; }))
            return MCIERR_DEVICE_OPEN;
    }
    // The limit keeps some nonzero 16-bit id free, so the search below always ends. After id 65535
    // the counter wraps to 0, which is skipped, and the search continues at 1, passing over ids
    // still open.
    if (opens_.size() >= 0xFFFE) return MCIERR_OUT_OF_MEMORY;
    while (nextId_ == 0 || findLocked(nextId_)) ++nextId_;
    // The time format belongs to the open, not to the device: each one starts with MSF, and a
    // later SET changes it for that id alone.
    opens_.push_back(OpenDevice{.id = nextId_, .shareable = shareable, .timeFormat = MCI_FORMAT_MSF});
    *id = nextId_++;
    return 0;
}

uint32_t CdDevice::close(uint16_t id) {
    std::vector<Note> notes;
    uint32_t result = 0;
    {
        std::lock_guard g(lock_);
        log_.add("CLOSE");
        // Finished plays are collected first, so a play that ended just before the close still
        // gets its success note instead of being dropped with the id.
        collectLocked(notes);
        if (std::exchange(failNext_, false)) {
            result = MCIERR_HARDWARE;
        } else if (!findLocked(id)) {
            result = MCIERR_INVALID_DEVICE_ID;
        } else {
            std::erase_if(opens_, [id](const OpenDevice& d) { return d.id == id; });
            // The play goes on; only its notification is dropped, as nobody is left to get it.
            if (pending_ && pending_->device == id) pending_.reset();
        }
    }
    deliver(notes);
    return result;
}

// The pointer leads into opens_, so it holds only while the lock is kept and no open is added or
// removed.
CdDevice::OpenDevice* CdDevice::findLocked(uint16_t id) {
    for (auto& d : opens_)
        if (d.id == id) return &d;
    return nullptr;
}

// --- Notifications -----------------------------------------------------------------------

bool CdDevice::collectLocked(std::vector<Note>& notes) {
    if (!engine_) return false;
    std::vector<EngineEvent> events = engine_->takeEvents();
    for (const EngineEvent& e : events) {
        // The number is the one engine_->play returned. An event left from a replaced play does
        // not match: while play 8 is pending, the end of play 7 sends nothing and leaves pending_
        // as it is.
        if (pending_ && pending_->play == e.play) {
            notes.push_back({pending_->device, pending_->window,
                             uint16_t(e.failed ? MCI_NOTIFY_FAILURE : MCI_NOTIFY_SUCCESSFUL)});
            pending_.reset();
        }
    }
    // True for any event, even one that matched no notification, so that poke can tell the change
    // handler about plays nobody asked to be notified of.
    return !events.empty();
}

// Ends the pending notification early with the given code, or does nothing if there is none. With
// pending_ empty, a late end event of the same play cannot notify a second time.
void CdDevice::resolvePendingLocked(uint16_t code, std::vector<Note>& notes) {
    if (!pending_) return;
    notes.push_back({pending_->device, pending_->window, code});
    pending_.reset();
}

// Keeps at most one alarm, set for the engine's next wake time. UINT64_MAX stands for nothing due,
// so that value cancels the old alarm without setting another. It must run after whatever may
// change that time, or the end of a play would be noticed late.
void CdDevice::scheduleLocked() {
    uint64_t at = engine_ ? engine_->nextWakeMs() : UINT64_MAX;
    if (at == alarmAt_) return;
    if (alarm_) clock::cancelAlarm(alarm_);
    alarm_ = 0;
    alarmAt_ = at;
    if (at != UINT64_MAX) {
        alarm_ = clock::addAlarm(at, [alive = std::weak_ptr<bool>(alive_), this] {
            if (alive.lock()) poke();
        });
    }
}

void CdDevice::poke() {
    std::vector<Note> notes;
    std::function<void()> changed;
    {
        std::lock_guard g(lock_);
        // The handler is copied under the lock and called after it is released, so
        // setChangeHandler may replace it meanwhile and the handler itself may call into this
        // device.
        if (collectLocked(notes)) changed = changed_;
        scheduleLocked();
    }
    deliver(notes);
    if (changed) changed();
}

void CdDevice::setChangeHandler(std::function<void()> fn) {
    std::lock_guard g(lock_);
    changed_ = std::move(fn);
}

bool CdDevice::watched(Watched* out) {
    std::lock_guard g(lock_);
    if (!engine_) return false;
    *out = Watched{};
    out->mode = modeLocked();
    out->mediaPresent = discIn(out->mode);
    out->ready = engine_->toc(&out->toc);
    out->playing = out->mode == MCI_MODE_PLAY;
    out->position = engine_->position();
    // When nothing plays, the end equals the position, so the distance between the two is zero.
    out->playEnd = out->playing ? engine_->playEnd() : out->position;
    out->auxCount = aux_ == sim::Aux::None ? 0 : 1;
    out->auxResult = aux_ == sim::Aux::Error ? auxError_ : uint16_t(MMSYSERR_NOERROR);
    // Left is in the low word and right in the high word: left 65535 with right 0 gives
    // 0x0000FFFF.
    out->volume = uint32_t(left_) | uint32_t(right_) << 16;
    out->changesByItself = !engine_->drive().cls().virtualTray;
    return true;
}

// Callers have released lock_ by now, so a notification that leads back into this device does not
// wait on a lock its own thread holds.
void CdDevice::deliver(const std::vector<Note>& notes) {
    for (const Note& n : notes) deliverNotify(n.device, n.window, n.code);
}

// --- Commands ----------------------------------------------------------------------------

uint32_t CdDevice::discText(uint16_t id, uint16_t track, uint16_t what, std::string* text) {
    std::lock_guard g(lock_);
    // Cleared before the checks, so on an error the caller finds an empty string and not an old
    // text.
    text->clear();
    if (!findLocked(id) || !engine_) return MCIERR_INVALID_DEVICE_ID;
    if (what != CDTEXT_TITLE && what != CDTEXT_PERFORMER) return MCIERR_BAD_CONSTANT;
    Toc toc;
    if (!engine_->toc(&toc)) return MCIERR_DEVICE_NOT_READY;
    // Track 0 passes, as it means the disc itself. Tracks count from 1 while the vector counts
    // from 0, so track 3 is read from tracks[2].
    if (track > toc.count()) return MCIERR_OUTOFRANGE;
    if (track == 0) *text = what == CDTEXT_TITLE ? toc.title : toc.performer;
    else *text = what == CDTEXT_TITLE ? toc.tracks[track - 1].title : toc.tracks[track - 1].performer;
    return 0;
}

DeviceReply CdDevice::command(uint16_t id, const DeviceCommand& cmd) {
    std::vector<Note> notes;
    DeviceReply reply;
    {
        std::lock_guard g(lock_);
        OpenDevice* dev = findLocked(id);
        // Logged before any check, so refused commands and those for unknown ids appear as well.
        // An unknown id has no time format of its own, so its command is described in TMSF.
        log_.add(describeCommand(cmd, dev ? dev->timeFormat : MCI_FORMAT_TMSF));
        // A play that has reached its end is done before the command can interrupt it.
        collectLocked(notes);
        if (std::exchange(failNext_, false)) {
            reply.error = MCIERR_HARDWARE;
        } else if (!dev || !engine_) {
            reply.error = MCIERR_INVALID_DEVICE_ID;
        } else if ((cmd.flags & MCI_NOTIFY) && !cmd.hasBlock) {
            reply.error = MCIERR_NULL_PARAMETER_BLOCK;
        } else {
            switch (cmd.message) {
            case MCI_PLAY: reply = playLocked(*dev, cmd, notes); break;
            case MCI_PAUSE:
            case MCI_STOP:
                // Pause and stop interrupt the play whoever started it.
                resolvePendingLocked(MCI_NOTIFY_ABORTED, notes);
                if (cmd.message == MCI_PAUSE)
                    engine_->pause();
                else
                    engine_->stop();
                break;
            case MCI_SET: reply = setLocked(*dev, cmd, notes); break;
            case MCI_STATUS: reply = statusLocked(*dev, cmd); break;
            default: reply.error = MCIERR_UNRECOGNIZED_COMMAND;
            }
            // These commands are complete when they return, so success is noted at once; a play's
            // own notification waits for its end. If this id has a notify play pending, a STATUS
            // with MCI_NOTIFY sends SUPERSEDED for the play and then SUCCESSFUL for itself, while
            // the music goes on. A play pending for another id keeps its notification.
            if (reply.error == 0 && (cmd.flags & MCI_NOTIFY) && cmd.message != MCI_PLAY) {
                if (pending_ && pending_->device == id) resolvePendingLocked(MCI_NOTIFY_SUPERSEDED, notes);
                notes.push_back({id, cmd.window, MCI_NOTIFY_SUCCESSFUL});
            }
        }
        // The command may itself have produced events, and it may have moved the next wake time.
        // Collecting again sends such notes with this command instead of leaving them for the next
        // poke.
        collectLocked(notes);
        scheduleLocked();
    }
    deliver(notes);
    return reply;
}

DeviceReply CdDevice::playLocked(OpenDevice& dev, const DeviceCommand& cmd, std::vector<Note>& notes) {
    Toc toc;
    if (!engine_->toc(&toc)) return {.error = MCIERR_DEVICE_NOT_READY};
    if ((cmd.flags & (MCI_FROM | MCI_TO)) && !cmd.hasBlock) return {.error = MCIERR_NULL_PARAMETER_BLOCK};
    // Without MCI_FROM the play starts at the current position, and without MCI_TO it runs to the
    // lead-out.
    uint32_t from = engine_->position();
    uint32_t to = toc.leadout;
    if (cmd.flags & MCI_FROM) {
        auto s = sectorOf(cmd.from, dev.timeFormat, toc);
        if (!s) return {.error = MCIERR_OUTOFRANGE};
        from = *s;
    }
    if (cmd.flags & MCI_TO) {
        auto s = sectorOf(cmd.to, dev.timeFormat, toc);
        if (!s) return {.error = MCIERR_OUTOFRANGE};
        to = *s;
    }
    // Times that convert to a sector off the disc are pulled to its edges: with a lead-out at
    // 200000, an end at 250000 becomes 200000. The order is checked only afterwards, and equal
    // ends are accepted.
    from = std::clamp(from, toc.firstSector(), toc.leadout);
    to = std::clamp(to, toc.firstSector(), toc.leadout);
    if (to < from) return {.error = MCIERR_OUTOFRANGE};
    // A drive plays no data track: a play that starts on one fails, and one that runs
    // into one stops where the audio before it ends.
    if (from < toc.leadout && !toc.audioAt(from)) return {.error = MCIERR_HARDWARE};
    to = std::min(to, toc.audioEnd(from));
    // Arguments are settled by this point. A play refused above has left the earlier play and its
    // notification untouched.
    bool notify = cmd.flags & MCI_NOTIFY;
    // The new play replaces the one under way: a notify play of the same device supersedes
    // its notification, anything else aborts it.
    resolvePendingLocked(notify && pending_ && pending_->device == dev.id ? MCI_NOTIFY_SUPERSEDED : MCI_NOTIFY_ABORTED,
                         notes);
    uint64_t play = engine_->play(from, to);
    // Zero means that no play was started. pending_ is filled only after this check, since it
    // needs the number of the new play to recognize its end.
    if (play == 0) return {.error = MCIERR_DEVICE_NOT_READY};
    if (notify) pending_ = Pending{.device = dev.id, .window = cmd.window, .play = play};
    return {};
}

// Handles the time format first and the door second. If both are asked for and the tray fails, the
// new format stays in force although the command returns an error.
DeviceReply CdDevice::setLocked(OpenDevice& dev, const DeviceCommand& cmd, std::vector<Note>& notes) {
    uint32_t f = cmd.flags;
    if ((f & MCI_SET_DOOR_OPEN) && (f & MCI_SET_DOOR_CLOSED)) return {.error = MCIERR_FLAGS_NOT_COMPATIBLE};
    if (!(f & (MCI_SET_TIME_FORMAT | MCI_SET_DOOR_OPEN | MCI_SET_DOOR_CLOSED))) return {.error = MCIERR_MISSING_PARAMETER};
    if (f & MCI_SET_TIME_FORMAT) {
        if (!cmd.hasBlock) return {.error = MCIERR_NULL_PARAMETER_BLOCK};
        if (!isTimeFormat(cmd.timeFormat)) return {.error = MCIERR_BAD_TIME_FORMAT};
        dev.timeFormat = cmd.timeFormat;
    }
    if (f & MCI_SET_DOOR_OPEN) {
        // The notification is aborted before the tray moves, so it is reported as aborted even if
        // the tray then fails to open. Closing the door leaves a pending notification alone.
        resolvePendingLocked(MCI_NOTIFY_ABORTED, notes);
        if (Status moved = engine_->openTray(); !moved) return hardwareFault(moved);
    }
    if (f & MCI_SET_DOOR_CLOSED) {
        if (Status moved = engine_->closeTray(); !moved) return hardwareFault(moved);
    }
    return {};
}

// Pause is not among the modes given here; MCI_CDA_STATUS_PAUSED reports it separately.
uint32_t CdDevice::modeLocked() {
    if (!engine_) return MCI_MODE_NOT_READY;
    switch (engine_->mode()) {
    case EngineMode::TrayOpen: return MCI_MODE_OPEN;
    case EngineMode::NoDisc: return MCI_MODE_NOT_READY;
    case EngineMode::Playing: return MCI_MODE_PLAY;
    case EngineMode::Stopped: break;
    }
    return MCI_MODE_STOP;
}

DeviceReply CdDevice::statusLocked(OpenDevice& dev, const DeviceCommand& cmd) {
    if (!cmd.hasBlock) return {.error = MCIERR_NULL_PARAMETER_BLOCK};
    if (!(cmd.flags & MCI_STATUS_ITEM)) return {.error = MCIERR_MISSING_PARAMETER};
    // These items are answered without a table of contents, so they work with no disc in. With the
    // tray open, MCI_STATUS_MODE gives MCI_MODE_OPEN, while the track count further down gives
    // MCIERR_DEVICE_NOT_READY.
    switch (cmd.item) {
    case MCI_STATUS_MODE: return {.value = modeLocked()};
    case MCI_STATUS_MEDIA_PRESENT:
    case MCI_STATUS_READY: return {.value = discIn(modeLocked())};
    case MCI_STATUS_TIME_FORMAT: return {.value = dev.timeFormat};
    case MCI_CDA_STATUS_PAUSED: return {.value = uint32_t(engine_->paused())};
    case MCI_CDA_STATUS_BAD_SECTORS: return {.value = engine_ ? engine_->drive().badSectors() : 0};
    default: break;
    }
    Toc toc;
    if (!engine_->toc(&toc)) return {.error = MCIERR_DEVICE_NOT_READY};
    bool byTrack = cmd.flags & MCI_TRACK;
    // Checked once for all the items below, which index the track table with t - 1 and rely on
    // this range.
    if (byTrack && (cmd.track < 1 || cmd.track > uint32_t(toc.count()))) return {.error = MCIERR_OUTOFRANGE};
    int t = int(cmd.track);
    switch (cmd.item) {
    case MCI_STATUS_NUMBER_OF_TRACKS: return {.value = uint32_t(toc.count())};
    case MCI_STATUS_LENGTH:
        // The whole disc is measured from its first sector, not from zero: a first sector of 32
        // and a lead-out of 1032 give a length of 1000 sectors, then put into the open's time
        // format.
        return {.value = lengthValue(byTrack ? toc.length(t) : toc.leadout - toc.firstSector(), dev.timeFormat)};
    case MCI_STATUS_POSITION:
        return {.value = positionValue(byTrack ? toc.start(t) : engine_->position(), dev.timeFormat, toc)};
    case MCI_STATUS_CURRENT_TRACK: return {.value = uint32_t(toc.trackAt(engine_->position()))};
    case MCI_CDA_STATUS_TYPE_TRACK:
        if (!byTrack) return {.error = MCIERR_MISSING_PARAMETER};
        return {.value = uint32_t(toc.tracks[t - 1].audio ? MCI_CDA_TRACK_AUDIO : MCI_CDA_TRACK_OTHER)};
    }
    return {.error = MCIERR_UNSUPPORTED_FUNCTION};
}

// --- Auxiliary device --------------------------------------------------------------------

uint16_t CdDevice::auxGetNumDevs() {
    std::lock_guard g(lock_);
    // A device in the Error state still counts as present; its error shows only when the volume is
    // read.
    return aux_ == sim::Aux::None ? 0 : 1;
}

uint16_t CdDevice::auxGetDevCaps(uint16_t device, AUXCAPS* caps) {
    std::lock_guard g(lock_);
    if (aux_ == sim::Aux::None || device != 0) return MMSYSERR_BADDEVICEID;
    *caps = AUXCAPS{};
    caps->wMid = 1;
    caps->wPid = 1;
    caps->vDriverVersion = 0x0100;
    // The structure was zeroed above and the copy stops one byte short, so the name always ends in
    // a zero.
    std::strncpy(caps->szPname, "CD Audio", sizeof caps->szPname - 1);
    caps->wTechnology = AUXCAPS_CDAUDIO;
    caps->dwSupport = AUXCAPS_VOLUME | AUXCAPS_LRVOLUME;
    return MMSYSERR_NOERROR;
}

uint16_t CdDevice::auxGetVolume(uint16_t device, uint32_t* volume) {
    std::lock_guard g(lock_);
    log_.add("AUXGET");
    if (aux_ == sim::Aux::None || device != 0) return MMSYSERR_BADDEVICEID;
    if (aux_ == sim::Aux::Error) return auxError_;
    *volume = uint32_t(left_) | uint32_t(right_) << 16;
    return MMSYSERR_NOERROR;
}

// Splits the packed value and logs it before the device check: 0x8000FFFF is logged as "AUXSET
// 65535 32768". The values are kept in left_ and right_ too, so an engine put in later starts with
// them.
uint16_t CdDevice::auxSetVolume(uint16_t device, uint32_t volume) {
    std::lock_guard g(lock_);
    uint16_t left = uint16_t(volume & 0xFFFF), right = uint16_t(volume >> 16);
    log_.add("AUXSET " + std::to_string(left) + " " + std::to_string(right));
    if (aux_ == sim::Aux::None || device != 0) return MMSYSERR_BADDEVICEID;
    left_ = left;
    right_ = right;
    if (engine_) engine_->setVolume(left, right);
    return MMSYSERR_NOERROR;
}

// --- The drive ---------------------------------------------------------------------------

std::unique_ptr<Engine> CdDevice::replaceEngineLocked(std::unique_ptr<Engine> engine) {
    // Dropped without a note: the play number belongs to the engine being taken out, and the new
    // one could never complete it.
    pending_.reset();
    if (engine) {
        engine->setVolume(left_, right_);
        engine->setWakeHandler([alive = std::weak_ptr<bool>(alive_), this] {
            if (alive.lock()) poke();
        });
    }
    // After the swap the parameter holds the old engine, which goes back to the caller to be
    // destroyed once the lock is released. Scheduling then follows the new engine, or cancels the
    // alarm if there is none.
    std::swap(engine, engine_);
    scheduleLocked();
    return engine;
}

void CdDevice::useDrive(DriveOpen drive) {
    std::unique_ptr<Engine> engine;
    if (drive.drive) {
        // The simulated drive, and every drive on the virtual clock, follow the clock; real
        // audio follows what the sound output takes.
        bool byClock = clock::isVirtual() || isSimDrive(*drive.drive);
        engine = std::make_unique<Engine>(std::shared_ptr<Drive>(std::move(drive.drive)),
                                          byClock ? Pacing::Clock : Pacing::Rendered);
    }
    std::unique_ptr<Engine> old;
    {
        std::lock_guard g(lock_);
        // Set even when no drive was given, so open then fails at once and does not consult
        // SYSTEM.INI again.
        chosen_ = true;
        old = replaceEngineLocked(std::move(engine));
    }
    // Dropped outside the lock: its output thread may be waiting to report to this device.
    old.reset();
}

bool CdDevice::driveChosen() {
    std::lock_guard g(lock_);
    return chosen_;
}

// --- Controls of the simulated drive and the configuration ------------------------------

void CdDevice::reset() {
    auto engine = std::make_unique<Engine>(std::shared_ptr<Drive>(openSimDrive()), Pacing::Clock);
    std::unique_ptr<Engine> old;
    {
        std::lock_guard g(lock_);
        // Ids handed out earlier become invalid, and numbering starts again at 1. The change
        // handler is not touched.
        opens_.clear();
        nextId_ = 1;
        log_.clear();
        absent_ = false;
        failNext_ = false;
        aux_ = sim::Aux::Ok;
        auxError_ = 0;
        left_ = right_ = 65535;
        chosen_ = true;
        old = replaceEngineLocked(std::move(engine));
    }
    old.reset();
}

// Lets fn change the drive and then has the engine look at the media again. fn runs with lock_
// held, so it must not call this device's locking methods.
bool CdDevice::withSimDrive(const std::function<bool(Drive&)>& fn) {
    std::vector<Note> notes;
    bool ok = false;
    {
        std::lock_guard g(lock_);
        if (!engine_) return false;
        // Collected before the change, so a play that had already finished counts as a success,
        // and again after it for events the change brings about.
        collectLocked(notes);
        ok = fn(engine_->drive());
        engine_->mediaChanged();
        collectLocked(notes);
        scheduleLocked();
    }
    deliver(notes);
    return ok;
}

void CdDevice::setAbsent(bool absent) {
    std::lock_guard g(lock_);
    absent_ = absent;
}

// Starts a play that belongs to no open id, so nobody is notified of its end. A pending
// notification is aborted even if the track turns out not to be playable.
bool CdDevice::externalPlay(int track, uint32_t frames) {
    std::vector<Note> notes;
    bool ok = false;
    {
        std::lock_guard g(lock_);
        Toc toc;
        if (engine_ && engine_->toc(&toc) && track >= 1 && track <= toc.count()) {
            collectLocked(notes);
            resolvePendingLocked(MCI_NOTIFY_ABORTED, notes);
            // The offset is held to the track's length: with a start of 1000, a length of 500 and
            // an offset of 900, this gives sector 1500, the track's end.
            uint32_t from = toc.start(track) + std::min(frames, toc.length(track));
            ok = toc.audioAt(from) && engine_->play(from, toc.audioEnd(from)) != 0;
            collectLocked(notes);
            scheduleLocked();
        }
    }
    deliver(notes);
    return ok;
}

// Sets the same values as auxSetVolume, but without a log entry or a check of the auxiliary
// device.
void CdDevice::setVolume(uint16_t left, uint16_t right) {
    std::lock_guard g(lock_);
    left_ = left;
    right_ = right;
    if (engine_) engine_->setVolume(left, right);
}

void CdDevice::setAux(sim::Aux aux, uint16_t error) {
    std::lock_guard g(lock_);
    aux_ = aux;
    auxError_ = error;
}

void CdDevice::failNextCommand() {
    std::lock_guard g(lock_);
    failNext_ = true;
}

void CdDevice::failPlay() {
    std::vector<Note> notes;
    {
        std::lock_guard g(lock_);
        if (!engine_) return;
        engine_->failPlay();
        // Collected at once, so a failure event from the engine reaches the waiting window as
        // MCI_NOTIFY_FAILURE without waiting for the alarm.
        collectLocked(notes);
        scheduleLocked();
    }
    deliver(notes);
}

size_t CdDevice::commandCount() {
    std::lock_guard g(lock_);
    return log_.count();
}

std::vector<std::string> CdDevice::commandsSince(size_t mark) {
    std::lock_guard g(lock_);
    return log_.since(mark);
}

std::string CdDevice::lastPlay() {
    std::lock_guard g(lock_);
    return log_.lastPlay();
}

uint32_t CdDevice::mode() {
    std::lock_guard g(lock_);
    return modeLocked();
}

// Always in TMSF, whatever formats the opens have set, and 0 when there is no engine or no
// readable disc.
uint32_t CdDevice::positionTmsf() {
    std::lock_guard g(lock_);
    Toc toc;
    if (!engine_ || !engine_->toc(&toc)) return 0;
    return positionValue(engine_->position(), MCI_FORMAT_TMSF, toc);
}

uint32_t CdDevice::volume() {
    std::lock_guard g(lock_);
    return uint32_t(left_) | uint32_t(right_) << 16;
}

bool CdDevice::playing() {
    std::lock_guard g(lock_);
    return engine_ && engine_->mode() == EngineMode::Playing;
}

}  // namespace korva::mm
