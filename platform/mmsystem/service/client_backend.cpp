#include "platform/mmsystem/service/client_backend.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <map>

#include "platform/kernel/module.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/service/request.h"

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

// A new connection replaces a dead one; the devices opened on the old one stay known to
// the caller but are gone.
bool reconnect(ClientState& s, bool autoStart, std::string& error) {
    s.conn.reset();
    ++s.generation;
    ConnectOptions o = s.options;
    o.autoStart = o.autoStart && autoStart;
    s.conn = Connection::open(o, error);
    if (!s.conn) return false;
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
    return true;
}

template <class Request>
CallStatus call(ClientState& s, const typename Request::Args& args, typename Request::Reply& reply) {
    return connected(s) ? callService<Request>(s.conn.get(), args, reply) : CallStatus::Failed;
}

// The player retries a failed open every two seconds: the same reason is said once.
void report(ClientState& s, const std::string& message) {
    s.lastMessage = message;
    if (message == s.lastPrinted) return;
    s.lastPrinted = message;
    std::fprintf(stderr, "%s: CD audio: %s\n", program_invocation_short_name, message.c_str());
}

// One device opened again on the service now connected, as the caller had it.
bool reopen(ClientState& s, uint16_t id, OpenDevice& dev) {
    OpenReply reply;
    if (call<op::Open>(s, dev.request, reply) != CallStatus::Answered || reply.error != 0) return false;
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
    return true;
}

// After the service has died: a new one (started if need be) with the caller's devices
// open again and the volume as it was. The notifications the dead service owed are
// returned, to be delivered with no lock held.
bool revive(ClientState& s, std::vector<std::array<uint16_t, 2>>& failed) {
    std::string error;
    if (!connected(s) && !reconnect(s, true, error)) {
        report(s, error);
        return false;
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

    // A connection that looks alive may belong to a service that has just died: then
    // one more try on a new one.
    OpenReply reply;
    CallStatus got = CallStatus::Failed;
    for (int attempt = 0; attempt < 2 && got == CallStatus::Failed; ++attempt) {
        std::string error;
        if (!connected(s) && !reconnect(s, true, error)) {
            report(s, error);
            return MCIERR_CANNOT_LOAD_DRIVER;
        }
        got = call<op::Open>(s, req, reply);
    }
    if (got != CallStatus::Answered) {
        report(s, "the CD audio service has gone");
        return MCIERR_HARDWARE;
    }
    if (reply.error != 0) {
        report(s, reply.message);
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
    return 0;
}

uint32_t clientClose(uint16_t deviceId) {
    ClientState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.devices.count(deviceId)) return MCIERR_INVALID_DEVICE_ID;
    const OpenDevice* dev = live(s, deviceId);
    uint16_t serviceId = dev ? dev->serviceId : 0;
    {
        std::lock_guard<std::mutex> n(s.notifyLock);
        auto it = s.devices.find(deviceId);
        s.callerIds.erase({it->second.generation, it->second.serviceId});
        s.pendingNotify.erase(deviceId);
    }
    s.devices.erase(deviceId);
    // With the service gone the device has gone too: closing it succeeds.
    if (!serviceId) return 0;
    ErrorReply reply;
    if (call<op::Close>(s, {serviceId}, reply) != CallStatus::Answered) return 0;
    return reply.error;
}

mm::DeviceReply clientCommand(uint16_t deviceId, const mm::DeviceCommand& cmd) {
    ClientState& s = state();
    std::unique_lock<std::mutex> g(s.lock);
    mm::DeviceReply out{MCIERR_HARDWARE, 0};
    if (!s.devices.count(deviceId)) {
        out.error = MCIERR_INVALID_DEVICE_ID;
        return out;
    }
    std::vector<std::array<uint16_t, 2>> failed;
    bool notify = (cmd.flags & MCI_NOTIFY) != 0;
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
        // A service still there that gave no reply of the command's shape.
        bool sent = got == CallStatus::Answered || connected(s);
        if (got != CallStatus::Answered) out = {MCIERR_HARDWARE, 0};
        if (notify && (!sent || out.error != 0)) {
            std::lock_guard<std::mutex> n(s.notifyLock);
            auto p = s.pendingNotify.find(deviceId);
            if (p != s.pendingNotify.end() && --p->second.count <= 0) s.pendingNotify.erase(p);
        }
        if (!sent) continue;
        if (out.error == 0 && cmd.message == MCI_SET && (cmd.flags & MCI_SET_TIME_FORMAT))
            s.devices[deviceId].timeFormat = cmd.timeFormat;
        break;
    }
    g.unlock();
    for (const auto& f : failed) mm::deliverNotify(f[0], f[1], MCI_NOTIFY_FAILURE);
    return out;
}

// The aux calls use the service this client talks to, or a running one; they start one
// only for a client whose devices were open on a service that has died. `answered` runs
// under the client's lock with the reply.
template <class Request, class Answered>
bool auxCall(const typename Request::Args& args, typename Request::Reply& reply, Answered answered) {
    ClientState& s = state();
    std::vector<std::array<uint16_t, 2>> failed;
    bool ok = false;
    {
        std::lock_guard<std::mutex> g(s.lock);
        for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
            std::string error;
            if (!connected(s) && !(s.devices.empty() ? reconnect(s, false, error) : revive(s, failed))) break;
            ok = call<Request>(s, args, reply) == CallStatus::Answered;
        }
        if (ok) answered(s, reply);
    }
    for (const auto& f : failed) mm::deliverNotify(f[0], f[1], MCI_NOTIFY_FAILURE);
    return ok;
}

constexpr auto kNothingMore = [](ClientState&, const auto&) {};

uint16_t clientAuxGetNumDevs() {
    CountReply reply;
    return auxCall<op::AuxNumDevs>({}, reply, kNothingMore) ? reply.count : 0;
}

uint16_t clientAuxGetDevCaps(uint16_t device, AUXCAPS* caps) {
    CapsReply reply;
    if (!auxCall<op::AuxGetDevCaps>({device}, reply, kNothingMore)) return MMSYSERR_NODRIVER;
    if (reply.result == MMSYSERR_NOERROR && caps) *caps = reply.caps;
    return reply.result;
}

// The volume last known is kept, to be set again on a new service.
uint16_t clientAuxGetVolume(uint16_t device, uint32_t* volume) {
    VolumeReply reply;
    if (!auxCall<op::AuxGetVolume>({device}, reply, [device](ClientState& s, const VolumeReply& r) {
            if (r.result == MMSYSERR_NOERROR) s.auxVolumes[device] = r.volume;
        }))
        return MMSYSERR_NODRIVER;
    if (reply.result == MMSYSERR_NOERROR && volume) *volume = reply.volume;
    return reply.result;
}

uint16_t clientAuxSetVolume(uint16_t device, uint32_t volume) {
    ResultReply reply;
    if (!auxCall<op::AuxSetVolume>({device, volume}, reply, [device, volume](ClientState& s, const ResultReply& r) {
            if (r.result == MMSYSERR_NOERROR) s.auxVolumes[device] = volume;
        }))
        return MMSYSERR_NODRIVER;
    return reply.result;
}

uint32_t clientDiscText(uint16_t deviceId, uint16_t track, uint16_t what, std::string* text) {
    ClientState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.devices.count(deviceId)) return MCIERR_INVALID_DEVICE_ID;
    const OpenDevice* dev = live(s, deviceId);
    if (!dev) return MCIERR_HARDWARE;
    TextReply reply;
    switch (call<op::DiscText>(s, {dev->serviceId, track, what}, reply)) {
    case CallStatus::Answered:
        *text = reply.text;
        return reply.error;
    case CallStatus::Unknown:
        return MCIERR_UNSUPPORTED_FUNCTION;
    case CallStatus::Failed:
        break;
    }
    return MCIERR_HARDWARE;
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

std::string lastOpenMessage() {
    ClientState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.lastMessage;
}

}  // namespace korva::cdd
