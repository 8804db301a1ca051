#include "platform/mmsystem/service/client_backend.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <map>

#include "platform/kernel/module.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/service/request.h"
#include "platform/mmsystem/service/spawn.h"
#include "platform/mmsystem/service/watch_state.h"

namespace korva::cdd {

namespace {

// A device as the caller knows it: its own id, never reused within the process, so that an
// id from a service that has died cannot reach a device of the next one.
struct OpenDevice {
    uint16_t serviceId;
    uint64_t generation;  // of the connection it was opened on
    OpenRequest request;  // to open it again on a new service
    uint32_t timeFormat = 0;  // set by the caller; 0 for the device's own
};

// Notify commands sent for a device and not yet notified: a service that dies with one
// pending has it end in failure.
struct PendingNotify {
    int count = 0;
    uint16_t window = 0;
};

using Clock = std::chrono::steady_clock;
using Status = kernel::Status<>;

// Once the first open has been answered, a caller (the player's window thread) waits on the
// service at most this long in any stretch of kBudgetPeriod, in all: a service that does not
// answer in time is not answering, for now.
constexpr auto kWaitBudget = std::chrono::milliseconds(700);
constexpr auto kBudgetPeriod = std::chrono::milliseconds(1000);
// A connection is tried with no less than this, else not before the next period.
constexpr auto kLeastConnect = std::chrono::milliseconds(250);
// A service that has not answered anything this long is stuck: it is ended and replaced
// as a dead one is.
constexpr auto kStuckLimit = std::chrono::seconds(10);
// After a connection that failed once the first open was answered, the next is tried only
// this long after, so that a service that takes connections and says nothing costs the
// caller one wait now and then.
constexpr auto kReconnectPause = std::chrono::seconds(2);
// The service tells a watching client its state at least every 4 seconds: a state not
// renewed this long is stale (the service is stopped or stuck), and the device is asked.
constexpr auto kStaleState = std::chrono::seconds(6);

// A status item as the caller asked it, to answer from while the service is not answering.
struct StatusKey {
    uint16_t device;
    uint32_t item, track, timeFormat;
    auto operator<=>(const StatusKey&) const = default;
};

struct ClientState {
    std::mutex lock;  // one call at a time; guards everything here
    std::unique_ptr<Connection> conn;
    uint64_t generation = 0;  // counts connections
    std::map<uint16_t, OpenDevice> devices;
    uint16_t nextId = 1;
    // The receiving thread's view, under its own lock since `lock` is held while a call
    // waits for its reply: (generation, service id) -> the caller's id.
    std::mutex notifyLock;
    std::map<std::pair<uint64_t, uint16_t>, uint16_t> callerIds;
    std::map<uint16_t, PendingNotify> pendingNotify;  // by the caller's id
    std::map<uint16_t, uint32_t> auxVolumes;  // the volume last set or read, per aux device
    ConnectOptions options;
    std::optional<std::string> drive, baseDir;  // unset: SYSTEM.INI's
    std::string lastMessage;
    std::string lastPrinted;

    // Waiting: the long waits of start-up until the first open has been answered, then
    // the budget.
    bool settled = false;
    Clock::time_point budgetFrom;
    Clock::duration budgetUsed{};
    Clock::time_point reconnectAt;  // no connection is tried before this
    // Since when the service has answered nothing, and its process.
    std::optional<Clock::time_point> unansweredSince;
    pid_t unansweredPid = 0;
    std::map<StatusKey, uint32_t> lastStatus;  // each status item's last answer
    // Under notifyLock: devices a late open reply opened for nobody, (generation, service
    // id), closed at the next call; whether a late answer has come (the service answers,
    // slowly: it is not stuck).
    std::vector<std::pair<uint64_t, uint16_t>> strays;
    bool answeredLate = false;
    // The state the service tells (from version 3), under notifyLock: of connection
    // `watchGeneration` (0: none watches), the last one told and when it came.
    uint64_t watchGeneration = 0;
    std::optional<WatchState> told;
    Clock::time_point toldAt;
    uint64_t requests = 0;  // sent to the service, in all
};

// Never destroyed: the receiving thread may still deliver a notification while the
// process exits.
ClientState& state() {
    static ClientState* s = new ClientState;
    return *s;
}

bool connected(ClientState& s) { return s.conn && s.conn->alive(); }

// The device behind a caller's id, if it is still there.
const OpenDevice* live(ClientState& s, uint16_t id) {
    auto it = s.devices.find(id);
    if (it == s.devices.end() || it->second.generation != s.generation || !connected(s)) return nullptr;
    return &it->second;
}

// The time a caller may wait now: all of it until the first open has been answered, then
// what the period's budget has left.
Clock::duration waitLeft(ClientState& s) {
    if (!s.settled) return kCallTimeout;
    auto now = Clock::now();
    if (now - s.budgetFrom >= kBudgetPeriod) {
        s.budgetFrom = now;
        s.budgetUsed = {};
    }
    return std::max<Clock::duration>(kWaitBudget - s.budgetUsed, Clock::duration::zero());
}

void spent(ClientState& s, Clock::time_point since) {
    if (s.settled) s.budgetUsed += Clock::now() - since;
}

// The service has answered nothing since now (or earlier).
void unanswered(ClientState& s, pid_t pid) {
    if (!s.unansweredSince) s.unansweredSince = Clock::now();
    if (pid > 0) s.unansweredPid = pid;
}

// A service stuck past the limit is ended; the connection to it is then dead, and the next
// call replaces the service as it would a dead one.
void endStuck(ClientState& s) {
    if (s.conn && !s.conn->alive()) s.unansweredSince.reset();  // it has gone by itself
    if (!s.unansweredSince || Clock::now() - *s.unansweredSince < kStuckLimit) return;
    std::fprintf(stderr, "%s: CD audio: the service (pid %d) has not answered for %lld s; ending it\n",
                 program_invocation_short_name, static_cast<int>(s.unansweredPid),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kStuckLimit).count()));
    endService(s.unansweredPid, true);
    s.conn.reset();
    s.unansweredSince.reset();
    s.unansweredPid = 0;
}

// A new connection replaces a dead one; the devices opened on the old one stay known to
// the caller but are gone.
Status reconnect(ClientState& s, bool autoStart) {
    s.conn.reset();
    ++s.generation;
    ConnectOptions o = s.options;
    o.autoStart = o.autoStart && autoStart;
    auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(waitLeft(s));
    auto start = Clock::now();
    if (s.settled && (limit < kLeastConnect || start < s.reconnectAt))
        return kernel::failure(ETIMEDOUT, "the CD audio service is not answering");
    // Only at start-up may an older service be waited for while it ends.
    o.replaceOlder = !s.settled;
    pid_t silent = 0;
    Status opened = Connection::open(o, s.conn, s.settled ? limit : kStartWindow, &silent);
    spent(s, start);
    if (silent) unanswered(s, silent);
    if (!opened) {
        if (s.settled) s.reconnectAt = Clock::now() + kReconnectPause;
        return opened;
    }
    s.unansweredSince.reset();
    s.conn->setNotifySink([&s, gen = s.generation](uint16_t window, uint16_t code, uint16_t device) {
        uint16_t id = 0;
        {
            std::lock_guard<std::mutex> g(s.notifyLock);
            auto it = s.callerIds.find({gen, device});
            if (it != s.callerIds.end()) id = it->second;
        }
        if (id) {
            {
                std::lock_guard<std::mutex> g(s.notifyLock);
                auto p = s.pendingNotify.find(id);
                if (p != s.pendingNotify.end() && --p->second.count <= 0) s.pendingNotify.erase(p);
            }
            mm::deliverNotify(id, window, code);
        }
    });
    s.conn->setStateSink([&s, gen = s.generation](Reader& r) {
        WatchState state;
        if (!getWhole(r, state)) return false;
        std::lock_guard<std::mutex> g(s.notifyLock);
        if (gen == s.watchGeneration) {
            s.told = std::move(state);
            s.toldAt = Clock::now();
        }
        return true;
    });
    // An open answered after its caller stopped waiting opened a device for nobody.
    s.conn->setLateSink([&s, gen = s.generation](uint16_t op, std::vector<uint8_t> body) {
        OpenReply reply;
        Reader r(body);
        std::lock_guard<std::mutex> g(s.notifyLock);
        s.answeredLate = true;
        if (op == op::Open::number && getWhole(r, reply) && reply.error == 0) s.strays.push_back({gen, reply.device});
    });
    return {};
}

// A call waits what the budget has left, or `longest` for a call the user asked for and
// waits on (a switch of the drive, whose open may wait for the drive).
template <class Request>
CallStatus call(ClientState& s, const typename Request::Args& args, typename Request::Reply& reply,
                std::optional<Clock::duration> longest = std::nullopt) {
    if (!connected(s)) return CallStatus::Failed;
    auto start = Clock::now();
    ++s.requests;
    CallStatus got = callService<Request>(s.conn.get(), args, reply, start + (longest ? *longest : waitLeft(s)));
    spent(s, start);
    if (got == CallStatus::Late) unanswered(s, s.conn->peerPid());
    else if (got != CallStatus::Failed) s.unansweredSince.reset();
    return got;
}

// Before a call: a stuck service is ended, and the devices late opens left are closed.
void prepare(ClientState& s) {
    std::vector<std::pair<uint64_t, uint16_t>> strays;
    {
        std::lock_guard<std::mutex> n(s.notifyLock);
        strays.swap(s.strays);
        if (s.answeredLate) s.unansweredSince.reset();
        s.answeredLate = false;
    }
    endStuck(s);
    for (auto [gen, device] : strays) {
        ErrorReply closed;
        if (gen == s.generation) call<op::Close>(s, {device}, closed);
    }
}

// Has the service tell this connection its device's state, once per connection; a service
// older than version 3 is asked every time instead.
void watch(ClientState& s, uint16_t serviceId) {
    {
        std::lock_guard<std::mutex> n(s.notifyLock);
        if (s.watchGeneration == s.generation) return;
        // Its states are taken from before its answer: the first comes ahead of it.
        s.watchGeneration = s.generation;
        s.told.reset();
    }
    ErrorReply reply;
    if (call<op::Watch>(s, {serviceId}, reply) != CallStatus::Answered || reply.error != 0) {
        std::lock_guard<std::mutex> n(s.notifyLock);
        s.watchGeneration = 0;
        s.told.reset();
    }
}

// The state told by the service on the connection in use, while it can be trusted.
std::optional<WatchState> toldState(ClientState& s) {
    // A service that has died is found at once, as a question sent to it would find it.
    if (!connected(s) || s.conn->hungUp()) return std::nullopt;
    std::lock_guard<std::mutex> n(s.notifyLock);
    if (s.watchGeneration != s.generation || !s.told || !s.told->known) return std::nullopt;
    if (Clock::now() - s.toldAt > kStaleState) return std::nullopt;
    return s.told;
}

// The player retries a failed open every two seconds: the same reason is said once.
void report(ClientState& s, const std::string& message) {
    s.lastMessage = message;
    if (message == s.lastPrinted) return;
    s.lastPrinted = message;
    std::fprintf(stderr, "%s: CD audio: %s\n", program_invocation_short_name, message.c_str());
}

// One device opened again on the service now connected, as the caller had it; its reply in
// `answered` (its error 0 when the call itself failed), waiting at most `longest`.
bool reopen(ClientState& s, uint16_t id, OpenDevice& dev, OpenReply* answered = nullptr,
            std::optional<Clock::duration> longest = std::nullopt) {
    OpenReply reply;
    CallStatus got = call<op::Open>(s, dev.request, reply, longest);
    if (answered) *answered = reply;
    if (got != CallStatus::Answered || reply.error != 0) return false;
    dev.serviceId = reply.device;
    dev.generation = s.generation;
    {
        std::lock_guard<std::mutex> n(s.notifyLock);
        s.callerIds[{s.generation, reply.device}] = id;
    }
    if (dev.timeFormat) {
        mm::DeviceReply set;
        call<op::Command>(s, {dev.serviceId, {.message = MCI_SET, .flags = MCI_SET_TIME_FORMAT | MCI_WAIT,
                                              .hasBlock = true, .timeFormat = dev.timeFormat}}, set);
    }
    watch(s, dev.serviceId);
    return true;
}

// After the service has died: a new one (started if need be) with the caller's devices
// open again and the volume as it was. The notifications the dead service owed are
// returned, to be delivered with no lock held.
bool revive(ClientState& s, std::vector<std::array<uint16_t, 2>>& failed) {
    if (!connected(s)) {
        if (Status reconnected = reconnect(s, true); !reconnected) {
            report(s, reconnected.message);
            return false;
        }
    }
    bool ok = true;
    for (auto& [id, dev] : s.devices) {
        if (dev.generation == s.generation) continue;
        {
            std::lock_guard<std::mutex> n(s.notifyLock);
            s.callerIds.erase({dev.generation, dev.serviceId});
            auto p = s.pendingNotify.find(id);
            if (p != s.pendingNotify.end()) {
                failed.push_back({id, p->second.window});
                s.pendingNotify.erase(p);
            }
        }
        if (!reopen(s, id, dev)) ok = false;
    }
    for (auto& [aux, volume] : s.auxVolumes) {
        ResultReply set;
        call<op::AuxSetVolume>(s, {aux, volume}, set);
    }
    return ok && connected(s);
}

uint32_t clientOpen(bool shareable, uint16_t* deviceId) {
    ClientState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    OpenRequest req;
    req.shareable = shareable;
    req.drive = s.drive ? *s.drive : mm::driveSettingFromSystemIni();
    req.baseDir = s.baseDir ? *s.baseDir : kernel::moduleDirectory();
    if (s.devices.size() >= 0xFFFE) return MCIERR_OUT_OF_MEMORY;  // every id is taken
    prepare(s);

    // A connection that looks alive may belong to a service that has just died: then
    // one more try on a new one.
    OpenReply reply;
    CallStatus got = CallStatus::Failed;
    for (int attempt = 0; attempt < 2 && got == CallStatus::Failed; ++attempt) {
        if (!connected(s)) {
            if (Status reconnected = reconnect(s, true); !reconnected) {
                report(s, reconnected.message);
                return MCIERR_CANNOT_LOAD_DRIVER;
            }
        }
        got = call<op::Open>(s, req, reply);
    }
    if (got != CallStatus::Answered) {
        report(s, got == CallStatus::Late ? "the CD audio service is not answering" : "the CD audio service has gone");
        return MCIERR_HARDWARE;
    }
    s.settled = true;
    if (reply.error != 0) {
        // A drive that cannot be had is named by where it came from: the setting, or the
        // disc the program was given (which the reason names).
        bool setting = !s.drive && reply.error == MCIERR_CANNOT_LOAD_DRIVER;
        report(s, setting ? "SYSTEM.INI [cdaudio] drive=" + req.drive + ": " + reply.message : reply.message);
        return reply.error;
    }
    uint16_t id = s.nextId;
    while (id == 0 || s.devices.count(id)) ++id;
    s.nextId = static_cast<uint16_t>(id + 1);
    s.devices[id] = {reply.device, s.generation, req};
    s.lastMessage.clear();
    s.lastPrinted.clear();
    {
        std::lock_guard<std::mutex> n(s.notifyLock);
        s.callerIds[{s.generation, reply.device}] = id;
    }
    if (deviceId) *deviceId = id;
    watch(s, reply.device);
    return 0;
}

uint32_t clientClose(uint16_t deviceId) {
    ClientState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.devices.count(deviceId)) return MCIERR_INVALID_DEVICE_ID;
    prepare(s);
    const OpenDevice* dev = live(s, deviceId);
    uint16_t serviceId = dev ? dev->serviceId : 0;
    {
        std::lock_guard<std::mutex> n(s.notifyLock);
        auto it = s.devices.find(deviceId);
        s.callerIds.erase({it->second.generation, it->second.serviceId});
        s.pendingNotify.erase(deviceId);
    }
    s.devices.erase(deviceId);
    std::erase_if(s.lastStatus, [deviceId](const auto& e) { return e.first.device == deviceId; });
    // The service stops telling a client that has no device left.
    if (std::none_of(s.devices.begin(), s.devices.end(), [&s](const auto& d) { return d.second.generation == s.generation; })) {
        std::lock_guard<std::mutex> n(s.notifyLock);
        s.watchGeneration = 0;
        s.told.reset();
    }
    // With the service gone the device has gone too: closing it succeeds.
    if (!serviceId) return 0;
    ErrorReply reply;
    CallStatus got = call<op::Close>(s, {serviceId}, reply);
    // Closed late, the device goes with the late answer or the service.
    return got == CallStatus::Answered ? reply.error : 0;
}

mm::DeviceReply clientCommand(uint16_t deviceId, const mm::DeviceCommand& cmd) {
    ClientState& s = state();
    std::unique_lock<std::mutex> g(s.lock);
    mm::DeviceReply out{MCIERR_HARDWARE, 0};
    if (!s.devices.count(deviceId)) {
        out.error = MCIERR_INVALID_DEVICE_ID;
        return out;
    }
    prepare(s);
    std::vector<std::array<uint16_t, 2>> failed;
    bool notify = (cmd.flags & MCI_NOTIFY) != 0;
    const bool status = cmd.message == MCI_STATUS && (cmd.flags & MCI_STATUS_ITEM);
    const StatusKey key{deviceId, cmd.item, (cmd.flags & MCI_TRACK) ? cmd.track : 0,
                        s.devices[deviceId].timeFormat};
    // The poll's questions are answered from what the service told, as it would answer.
    if (status && live(s, deviceId)) {
        if (auto told = toldState(s)) {
            if (auto answer = statusFromState(*told, cmd, key.timeFormat, monotonicUs())) {
                if (answer->error == 0) s.lastStatus[key] = answer->value;
                return *answer;
            }
        }
    }
    // A connection that looks alive may belong to a service that has just died: then the
    // command goes to a new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const OpenDevice* dev = live(s, deviceId);
        if (!dev && revive(s, failed)) dev = live(s, deviceId);
        if (!dev) break;
        // Counted before the call: the notification may come ahead of the reply.
        if (notify) {
            std::lock_guard<std::mutex> n(s.notifyLock);
            auto& p = s.pendingNotify[deviceId];
            ++p.count;
            p.window = cmd.window;
        }
        CallStatus got = call<op::Command>(s, {dev->serviceId, cmd}, out);
        // A service still there that gave no reply of the command's shape, or none in time.
        bool sent = got == CallStatus::Answered || connected(s);
        if (got != CallStatus::Answered) out = {MCIERR_HARDWARE, 0};
        // While the service is not answering, a status is what it last was.
        if (status && got == CallStatus::Answered && out.error == 0) s.lastStatus[key] = out.value;
        if (status && got == CallStatus::Late && s.lastStatus.count(key)) out = {0, s.lastStatus[key]};
        if (notify && (!sent || out.error != 0)) {
            std::lock_guard<std::mutex> n(s.notifyLock);
            auto p = s.pendingNotify.find(deviceId);
            if (p != s.pendingNotify.end() && --p->second.count <= 0) s.pendingNotify.erase(p);
        }
        if (!sent) continue;
        if (got == CallStatus::Answered && out.error == 0 && cmd.message == MCI_SET &&
            (cmd.flags & MCI_SET_TIME_FORMAT))
            s.devices[deviceId].timeFormat = cmd.timeFormat;
        break;
    }
    g.unlock();
    for (const auto& f : failed) mm::deliverNotify(f[0], f[1], MCI_NOTIFY_FAILURE);
    return out;
}

// The aux calls use the service this client talks to, or a running one; they start one
// only for a client whose devices were open on a service that has died. `settle` runs
// under the client's lock with the reply and how it went, and says whether the reply
// stands (it may fill in what was last known while the service is not answering).
template <class Request, class Settle>
bool auxCall(const typename Request::Args& args, typename Request::Reply& reply, Settle settle) {
    ClientState& s = state();
    std::vector<std::array<uint16_t, 2>> failed;
    bool ok = false;
    {
        std::lock_guard<std::mutex> g(s.lock);
        prepare(s);
        CallStatus got = CallStatus::Failed;
        for (int attempt = 0; attempt < 2 && got == CallStatus::Failed; ++attempt) {
            if (!connected(s) && !(s.devices.empty() ? reconnect(s, false).ok() : revive(s, failed))) break;
            got = call<Request>(s, args, reply);
        }
        ok = settle(s, reply, got);
    }
    for (const auto& f : failed) mm::deliverNotify(f[0], f[1], MCI_NOTIFY_FAILURE);
    return ok;
}

constexpr auto kAnswered = [](ClientState&, const auto&, CallStatus got) { return got == CallStatus::Answered; };

uint16_t clientAuxGetNumDevs() {
    CountReply reply;
    return auxCall<op::AuxNumDevs>({}, reply, kAnswered) ? reply.count : 0;
}

uint16_t clientAuxGetDevCaps(uint16_t device, AUXCAPS* caps) {
    CapsReply reply;
    if (!auxCall<op::AuxGetDevCaps>({device}, reply, kAnswered)) return MMSYSERR_NODRIVER;
    if (reply.result == MMSYSERR_NOERROR && caps) *caps = reply.caps;
    return reply.result;
}

// The volume last known is kept, to be set again on a new service and to be answered while
// the service is not answering.
uint16_t clientAuxGetVolume(uint16_t device, uint32_t* volume) {
    VolumeReply reply;
    {
        ClientState& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        if (auto told = toldState(s)) {
            reply = volumeFromState(*told, device);
            if (reply.result == MMSYSERR_NOERROR) {
                s.auxVolumes[device] = reply.volume;
                if (volume) *volume = reply.volume;
            }
            return reply.result;
        }
    }
    if (!auxCall<op::AuxGetVolume>({device}, reply, [device](ClientState& s, VolumeReply& r, CallStatus got) {
            if (got == CallStatus::Late && s.auxVolumes.count(device)) r = {MMSYSERR_NOERROR, s.auxVolumes[device]};
            else if (got != CallStatus::Answered) return false;
            else if (r.result == MMSYSERR_NOERROR) s.auxVolumes[device] = r.volume;
            return true;
        }))
        return MMSYSERR_NODRIVER;
    if (reply.result == MMSYSERR_NOERROR && volume) *volume = reply.volume;
    return reply.result;
}

uint16_t clientAuxSetVolume(uint16_t device, uint32_t volume) {
    ResultReply reply;
    if (!auxCall<op::AuxSetVolume>({device, volume}, reply, [device, volume](ClientState& s, ResultReply& r, CallStatus got) {
            if (got != CallStatus::Answered) return false;
            if (r.result == MMSYSERR_NOERROR) s.auxVolumes[device] = volume;
            return true;
        }))
        return MMSYSERR_NODRIVER;
    return reply.result;
}

uint32_t clientDiscText(uint16_t deviceId, uint16_t track, uint16_t what, std::string* text) {
    ClientState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.devices.count(deviceId)) return MCIERR_INVALID_DEVICE_ID;
    prepare(s);
    const OpenDevice* dev = live(s, deviceId);
    if (!dev) return MCIERR_HARDWARE;
    TextReply reply;
    switch (call<op::DiscText>(s, {dev->serviceId, track, what}, reply)) {
    case CallStatus::Answered:
        *text = reply.text;
        return reply.error;
    case CallStatus::Unknown:
        return MCIERR_UNSUPPORTED_FUNCTION;
    case CallStatus::Late:
    case CallStatus::Failed:
        break;
    }
    return MCIERR_HARDWARE;
}

// How long a switch waits for the service to open the new drive.
constexpr auto kSwitchLimit = std::chrono::seconds(10);

// The caller's devices open again on the new drive, each keeping its id: a new device of
// the service on that drive, the old one closed. Looked at here first, so that an image
// that cannot be read leaves the service's drive alone. A service that refuses (another
// program plays its drive) leaves everything as it was.
Status clientSwitchDrive(const std::string& value, const std::string& baseDir) {
    if (Status usable = mm::checkDrive(value, baseDir); !usable) return usable;
    ClientState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    prepare(s);
    std::optional<std::string> oldDrive = s.drive, oldBase = s.baseDir;
    s.drive = value;
    s.baseDir = baseDir;
    for (auto& [id, dev] : s.devices) {
        OpenRequest before = dev.request;
        dev.request.drive = value;
        dev.request.baseDir = baseDir;
        // A device of a service that has gone opens on the new drive when it is next used.
        if (!live(s, id)) continue;
        uint16_t oldService = dev.serviceId;
        // The device now open on the service in place of the old one.
        auto replaced = [&s, id = id, oldService] {
            {
                std::lock_guard<std::mutex> n(s.notifyLock);
                s.callerIds.erase({s.generation, oldService});
                // The play of the old drive ends with it; nothing is owed for it.
                s.pendingNotify.erase(id);
            }
            std::erase_if(s.lastStatus, [id](const auto& e) { return e.first.device == id; });
            ErrorReply closed;
            call<op::Close>(s, {oldService}, closed);
        };
        OpenReply reply;
        if (!reopen(s, id, dev, &reply, kSwitchLimit)) {
            dev.request = before;
            s.drive = oldDrive;
            s.baseDir = oldBase;
            // A drive the service failed to select has taken the old one's place: the old
            // one is selected again. (Refused, the service still has it.)
            if (reply.error != 0 && reply.error != MCIERR_DEVICE_OPEN && reopen(s, id, dev, nullptr, kSwitchLimit))
                replaced();
            return kernel::failure(EIO, reply.error ? reply.message : "the CD audio service is not answering");
        }
        replaced();
    }
    s.lastMessage.clear();
    return {};
}

const mm::DeviceBackend kServiceBackend = {
    .name = "korva-cdd",
    .open = clientOpen,
    .close = clientClose,
    .command = clientCommand,
    .auxGetNumDevs = clientAuxGetNumDevs,
    .auxGetDevCaps = clientAuxGetDevCaps,
    .auxGetVolume = clientAuxGetVolume,
    .auxSetVolume = clientAuxSetVolume,
    .discText = clientDiscText,
    .openFailure = lastOpenMessage,
    .switchDrive = clientSwitchDrive,
};

}  // namespace

const mm::DeviceBackend& serviceBackend() { return kServiceBackend; }

void useServiceBackend() { mm::useBackend(kServiceBackend); }

void setClientDrive(std::string value, std::string baseDir) {
    ClientState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.drive = std::move(value);
    s.baseDir = std::move(baseDir);
}

void setClientConnectOptions(const ConnectOptions& options) {
    ClientState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.options = options;
}

uint64_t clientRequestCount() {
    ClientState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.requests;
}

std::string lastOpenMessage() {
    ClientState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.lastMessage;
}

}  // namespace korva::cdd
