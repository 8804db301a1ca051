#include "platform/mmsystem/service/device_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/module.h"
#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/cd_device.h"
#include "platform/mmsystem/service/ops.h"
#include "platform/mmsystem/service/watch_state.h"

namespace korva::cdd {

namespace {

// A drive value that failed is tried again only this long after, not at every open (the
// player retries its open every two seconds).
constexpr int64_t kRetryFailedMs = 10000;
// A play is told as holding its position until it is seen to move (its first samples may
// still be on their way to the listener: the position follows what is heard), looked at
// every kHeldCheckMs until then. Then the position a watching client moves on by itself
// is held against the device's every kCheckPositionMs and told again when they differ by
// more than kPositionSlack (the output fell behind; a seek). Whatever plays, a watcher is
// told at least every kTellAtLeastMs, so that it knows the service is there and answering.
constexpr int64_t kHeldCheckMs = 40;
constexpr int64_t kCheckPositionMs = 1000;
constexpr int64_t kTellAtLeastMs = 4000;
// A drive whose media and tray change by themselves is looked at this often for them.
constexpr int64_t kLookAtDriveMs = 500;
// The position told may differ from the device's by this many sectors before it is told
// again; one further off than kJumpSectors has jumped (a seek), and holds until it moves.
constexpr uint32_t kPositionSlack = 1;
constexpr uint32_t kJumpSectors = 8;

int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string trimmed(const std::string& v) {
    size_t a = v.find_first_not_of(" \t\r\n"), b = v.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : v.substr(a, b - a + 1);
}

// Names one drive the same way whatever directory the client was in: a word (auto, demo,
// sim, none) without regard to case, a path made absolute.
std::string driveKey(const std::string& value, const std::string& baseDir) {
    std::string v = trimmed(value);
    if (v.find('/') == std::string::npos && v.find('.') == std::string::npos) {
        for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return v.empty() ? "auto" : v;
    }
    return v.front() == '/' ? v : baseDir + "/" + v;
}

class Service final : public DeviceService {
public:
    explicit Service(DeviceOptions options) : options_(std::move(options)) {
        if (!options_.select)
            options_.select = [](const std::string& value, const std::string& base) { return mm::selectDrive(value, base); };
        mm::setNotifyHook([this](uint16_t device, uint16_t window, uint16_t code) {
            std::lock_guard<std::mutex> g(lock_);
            auto it = owner_.find(device);
            if (it != owner_.end() && server_) server_->notify(it->second, window, code, device);
        });
        // A play that ends by itself, notified or not, is told to those who watch.
        mm::inProcessDevice().setChangeHandler([this] {
            std::lock_guard<std::mutex> g(lock_);
            if (server_) server_->post([] {});
        });
    }

    ~Service() override {
        {
            std::lock_guard<std::mutex> g(lock_);
            server_ = nullptr;
        }
        {
            std::lock_guard<std::mutex> g(outbox_->lock);
            outbox_->server = nullptr;
        }
        // A selection still hanging on a drive is left to end with the process.
        if (selector_.joinable()) {
            if (selecting_) selector_.detach();
            else selector_.join();
        }
        mm::setNotifyHook({});
        mm::inProcessDevice().setChangeHandler({});
        for (auto& [client, devices] : devicesOf_)
            for (uint16_t d : devices) backend().close(d);
        if (monitor_) backend().close(monitor_);
    }

    void attach(Server& server) override {
        std::lock_guard<std::mutex> g(lock_);
        server_ = &server;
        loopServer_ = &server;
        std::lock_guard<std::mutex> o(outbox_->lock);
        outbox_->server = &server;
    }

    Served handle(ClientId client, uint16_t op, Reader& args, Writer& reply) override {
        return serveRequest(*this, client, op, loopServer_ ? loopServer_->protocolVersion() : kProtocolVersion, args,
                            reply);
    }

    // The requests, one each; serveRequest decodes their arguments and encodes the reply.
    OpenReply serve(op::Open, ClientId client, const OpenRequest& req) {
        if (!loopServer_) return openSelected(client);
        // Answered later, once the drive is selected.
        open(PendingOpen{loopServer_->deferReply(), client, req, steadyMs() + options_.openLimitMs});
        return {};
    }

    ErrorReply serve(op::Close, ClientId client, const DeviceArgs& a) {
        return {owns(client, a.device) ? close(client, a.device) : uint32_t(MCIERR_INVALID_DEVICE_ID)};
    }

    mm::DeviceReply serve(op::Command, ClientId client, const CommandArgs& a) {
        if (!owns(client, a.device)) return {.error = MCIERR_INVALID_DEVICE_ID};
        mm::DeviceReply r = backend().command(a.device, a.command);
        if (a.command.message == MCI_PLAY && r.error == 0) ++plays_;
        return r;
    }

    CountReply serve(op::AuxNumDevs, ClientId, const NoArgs&) { return {backend().auxGetNumDevs()}; }

    CapsReply serve(op::AuxGetDevCaps, ClientId, const DeviceArgs& a) {
        CapsReply r;
        r.result = backend().auxGetDevCaps(a.device, &r.caps);
        return r;
    }

    VolumeReply serve(op::AuxGetVolume, ClientId, const DeviceArgs& a) {
        VolumeReply r;
        r.result = backend().auxGetVolume(a.device, &r.volume);
        return r;
    }

    ResultReply serve(op::AuxSetVolume, ClientId, const VolumeArgs& a) {
        return {backend().auxSetVolume(a.device, a.volume)};
    }

    TextReply serve(op::DiscText, ClientId client, const DiscTextArgs& a) {
        TextReply r;
        if (!owns(client, a.device)) r.error = MCIERR_INVALID_DEVICE_ID;
        else if (!backend().discText) r.error = MCIERR_UNSUPPORTED_FUNCTION;
        else r.error = backend().discText(a.device, a.track, a.what, &r.text);
        return r;
    }

    // From now on the client is told its device's state (State messages) as it changes.
    ErrorReply serve(op::Watch, ClientId client, const DeviceArgs& a) {
        if (!owns(client, a.device)) return {MCIERR_INVALID_DEVICE_ID};
        watchers_.try_emplace(client);
        return {};
    }

    bool stateUpdate(ClientId client, Writer& out) override {
        auto it = watchers_.find(client);
        if (it == watchers_.end()) return false;
        Watcher& w = it->second;
        int64_t nowMs = steadyMs();
        WatchState now = current();
        bool changed = !w.told || differs(w.sent, now);
        // A play begun, or a position far from the one the watcher moves on: it holds until
        // seen to move. Near it, the watcher's is set right and goes on moving.
        bool fresh = now.playing && (!w.told || !w.sent.playing || w.sent.playEnd != now.playEnd ||
                                     w.plays != plays_ || offCourse(w.sent, now, kJumpSectors));
        bool drifted = now.playing && !fresh && w.sent.moving && offCourse(w.sent, now, kPositionSlack);
        bool started = now.playing && !fresh && !w.sent.moving && now.position != w.sent.position;
        w.plays = plays_;
        bool due = nowMs - w.toldAtMs >= kTellAtLeastMs;
        now.moving = now.playing && !fresh && (w.sent.moving || started);
        if (!now.playing) w.checkAtMs = -1;
        else if (!now.moving) w.checkAtMs = nowMs + kHeldCheckMs;
        else if (started || w.checkAtMs < 0 || nowMs >= w.checkAtMs) w.checkAtMs = nowMs + kCheckPositionMs;
        if (!changed && !fresh && !drifted && !started && !due) return false;
        put(out, now);
        w.sent = std::move(now);
        w.told = true;
        w.toldAtMs = nowMs;
        return true;
    }

    // A client that goes without closing its devices has them closed; the disc plays on.
    void disconnected(ClientId client) override {
        watchers_.erase(client);
        std::erase_if(waiting_, [client](const PendingOpen& p) { return p.token.client == client; });
        auto it = devicesOf_.find(client);
        if (it == devicesOf_.end()) return;
        std::set<uint16_t> devices = it->second;
        for (uint16_t d : devices) close(client, d);
        devicesOf_.erase(client);
    }

    bool busy() override {
        if (selecting_ || !waiting_.empty()) return true;
        uint32_t mode = 0;
        return monitorStatus(MCI_STATUS_MODE, 0, &mode) && mode == MCI_MODE_PLAY;
    }

    // A play ends at the end of a track at the soonest (plays from a track's middle to a
    // point within one are rare; then the idle exit only comes later).
    int64_t busyRecheckMs() override {
        if (selecting_ || !waiting_.empty()) return 1000;
        uint32_t at = 0, track = 0, start = 0, length = 0;
        if (!monitorStatus(MCI_STATUS_POSITION, 0, &at) || !monitorStatus(MCI_STATUS_CURRENT_TRACK, 0, &track) ||
            !monitorStatus(MCI_STATUS_POSITION, track, &start) || !monitorStatus(MCI_STATUS_LENGTH, track, &length))
            return 1000;
        int64_t left = int64_t(start) + int64_t(length) - int64_t(at);
        return std::max<int64_t>(left, 0) + 100;
    }

    int64_t runDue() override {
        clock::runDueAlarms();
        int64_t due = earliest(answerLateOpens(), untilWatchersLook());
        uint64_t next = clock::nextAlarmMs();
        if (next == UINT64_MAX) return due;
        uint64_t now = clock::nowMs();
        return earliest(due, next <= now ? 0 : static_cast<int64_t>(next - now));
    }

private:
    static const mm::DeviceBackend& backend() { return mm::inProcessBackend(); }

    // The sooner of two waits in milliseconds, -1 meaning none.
    static int64_t earliest(int64_t a, int64_t b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }
    static uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

    // A client that watches, and what it was last told.
    struct Watcher {
        bool told = false;
        WatchState sent;
        int64_t toldAtMs = 0;
        int64_t checkAtMs = -1;  // while playing: when the position told is held against the device's
        uint64_t plays = 0;      // the plays started, when it was last looked at
    };

    // What a watcher is told now.
    WatchState current() {
        WatchState out;
        mm::CdDevice::Watched d;
        out.atUs = monotonicUs();
        lookedAtMs_ = steadyMs();
        if (!mm::inProcessDevice().watched(&d)) return out;
        changesByItself_ = d.changesByItself;
        out.known = true;
        out.mode = d.mode;
        out.mediaPresent = d.mediaPresent;
        if (d.ready) {
            for (const mm::TocTrack& t : d.toc.tracks) out.tracks.push_back({t.start, t.audio});
            out.leadout = d.toc.leadout;
        }
        out.playing = d.playing;
        out.position = d.position;
        out.playEnd = d.playEnd;
        for (uint16_t i = 0; i < d.auxCount; ++i)
            out.aux.push_back({d.auxResult, d.auxResult == MMSYSERR_NOERROR ? d.volume : 0});
        return out;
    }

    // Whether the position has gone more than `slack` sectors from where the play told
    // could take it: from where the watcher moves it on; for a play held, back, or further
    // on than it could have moved since.
    static bool offCourse(const WatchState& told, const WatchState& now, uint32_t slack) {
        if (told.moving) return distance(positionAt(told, now.atUs), now.position) > slack;
        WatchState movingOn = told;
        movingOn.moving = true;
        return now.position < told.position || now.position > positionAt(movingOn, now.atUs) + slack;
    }

    // Whether anything but the moving position differs.
    static bool differs(const WatchState& a, const WatchState& b) {
        return a.known != b.known || a.mode != b.mode || a.mediaPresent != b.mediaPresent || a.tracks != b.tracks ||
               a.leadout != b.leadout || a.playing != b.playing || a.playEnd != b.playEnd || a.aux != b.aux ||
               (!b.playing && a.position != b.position);
    }

    // Milliseconds until a watcher's position is to be checked or told, or the drive looked
    // at; -1 for none.
    int64_t untilWatchersLook() const {
        if (watchers_.empty()) return -1;
        int64_t now = steadyMs(), due = -1;
        for (const auto& [client, w] : watchers_) {
            if (!w.told) continue;
            due = earliest(due, std::max<int64_t>(w.toldAtMs + kTellAtLeastMs - now, 0));
            if (w.checkAtMs >= 0) due = earliest(due, std::max<int64_t>(w.checkAtMs - now, 0));
        }
        if (changesByItself_) due = earliest(due, std::max<int64_t>(lookedAtMs_ + kLookAtDriveMs - now, 0));
        return due;
    }

    // A status item of the service's own device (in milliseconds); `track` 0 for none.
    bool monitorStatus(uint32_t item, uint32_t track, uint32_t* value) {
        if (!monitor_) return false;
        mm::DeviceCommand status;
        status.message = MCI_STATUS;
        status.flags = MCI_STATUS_ITEM | MCI_WAIT | (track ? MCI_TRACK : 0);
        status.hasBlock = true;
        status.item = item;
        status.track = track;
        mm::DeviceReply r = backend().command(monitor_, status);
        *value = r.value;
        return r.error == 0;
    }

    bool owns(ClientId client, uint16_t device) const {
        auto it = devicesOf_.find(client);
        return it != devicesOf_.end() && it->second.count(device) != 0;
    }

    // True while a client other than `client` has a device open.
    bool othersHoldDevices(ClientId client) const {
        for (const auto& [c, devices] : devicesOf_)
            if (c != client && !devices.empty()) return true;
        return false;
    }

    struct PendingOpen {
        Server::ReplyToken token;
        ClientId client;
        OpenRequest req;
        int64_t deadline;
    };

    void answer(const PendingOpen& p, const OpenReply& r) {
        Writer fields;
        put(fields, r);
        loopServer_->sendReply(p.token, fields);
    }

    // Answers at once when the drive asked for is the one selected (or failed a moment
    // ago); else selects it beside the loop and answers when that has ended.
    void open(PendingOpen p) {
        if (selecting_) {
            waiting_.push_back(std::move(p));
            return;
        }
        // No preference takes the drive the service has, or at first the service's own
        // SYSTEM.INI value. Another drive is selected unless another program is using the
        // one the service has: selecting replaces the drive and ends what it plays.
        std::string value = p.req.drive, base = p.req.baseDir;
        if (trimmed(value).empty()) {
            if (selected_) {
                value = selectedDrive_;
                base = selectedBase_;
            } else {
                value = mm::driveSettingFromSystemIni();
                base = kernel::moduleDirectory();
            }
        }
        std::string key = driveKey(value, base);
        bool failedLongAgo = !selectStatus_ && steadyMs() - selectedAt_ >= kRetryFailedMs;
        if (selected_ && key == selectedKey_ && !failedLongAgo) {
            answer(p, openSelected(p.client));
            return;
        }
        if (selected_ && selectStatus_ && othersHoldDevices(p.client)) {
            OpenReply out;
            out.error = MCIERR_DEVICE_OPEN;
            out.message = "the CD audio service is playing drive \"" + selectedDrive_ +
                          "\" for another program; close it first";
            answer(p, out);
            return;
        }
        if (monitor_) {
            backend().close(monitor_);
            monitor_ = 0;
        }
        selecting_ = true;
        waiting_.push_back(std::move(p));
        if (selector_.joinable()) selector_.join();
        // A selection left hanging when the service ends touches nothing of it but the
        // shared outbox, which then has no server.
        selector_ = std::thread([this, outbox = outbox_, select = options_.select, value, base, key] {
            kernel::Status<> status = select(value, base);
            std::lock_guard<std::mutex> g(outbox->lock);
            if (outbox->server)
                outbox->server->post([this, value, base, key, status] { selected(value, base, key, status); });
        });
    }

    // Loop thread: a selection has ended; the opens that waited for it go on.
    void selected(const std::string& value, const std::string& base, const std::string& key,
                  const kernel::Status<>& status) {
        selecting_ = false;
        // Said once, not at every retry.
        if (!status && (status.message != selectStatus_.message || key != selectedKey_))
            std::fprintf(stderr, "korva-cdd: drive \"%s\": %s\n", value.c_str(), status.message.c_str());
        selectStatus_ = status;
        selected_ = true;
        selectedKey_ = key;
        selectedDrive_ = value;
        selectedBase_ = base;
        selectedAt_ = steadyMs();
        std::vector<PendingOpen> waiting;
        waiting.swap(waiting_);
        for (PendingOpen& p : waiting) open(std::move(p));
    }

    // Opens that waited past the limit are answered; returns the milliseconds until the
    // next limit, or -1.
    int64_t answerLateOpens() {
        int64_t now = steadyMs(), next = -1;
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if (it->deadline <= now) {
                OpenReply out;
                out.error = MCIERR_DEVICE_OPEN;
                int64_t limit = options_.openLimitMs;
                out.message = "the drive did not answer within " +
                              (limit % 1000 == 0 ? std::to_string(limit / 1000) + " seconds" : std::to_string(limit) + " ms");
                answer(*it, out);
                it = waiting_.erase(it);
            } else {
                next = next < 0 ? it->deadline - now : std::min(next, it->deadline - now);
                ++it;
            }
        }
        return next;
    }

    // An open on the drive selected.
    OpenReply openSelected(ClientId client) {
        OpenReply out;
        if (selected_ && !selectStatus_) {
            out.error = MCIERR_CANNOT_LOAD_DRIVER;
            // The reason names the value; the client says where the value came from.
            out.message = selectStatus_.message;
            return out;
        }
        // Every client shares the one drive the service owns.
        uint16_t device = 0;
        out.error = backend().open(true, &device);
        if (out.error == MCIERR_CANNOT_LOAD_DRIVER) {
            out.message = "\"" + selectedDrive_ + "\" names no drive to play";
            return out;
        }
        if (out.error != 0) {
            out.message = "the CD audio device did not open (MCI error " + std::to_string(out.error) + ")";
            return out;
        }
        out.device = device;
        {
            std::lock_guard<std::mutex> g(lock_);
            owner_[device] = client;
        }
        devicesOf_[client].insert(device);
        // A device of the service's own tells whether a disc still plays once every client
        // has gone, for the idle exit.
        if (!monitor_) {
            if (backend().open(true, &monitor_) != 0) {
                monitor_ = 0;
            } else {
                mm::DeviceCommand set;
                set.message = MCI_SET;
                set.flags = MCI_SET_TIME_FORMAT | MCI_WAIT;
                set.hasBlock = true;
                set.timeFormat = MCI_FORMAT_MILLISECONDS;
                backend().command(monitor_, set);
            }
        }
        return out;
    }

    uint32_t close(ClientId client, uint16_t device) {
        {
            std::lock_guard<std::mutex> g(lock_);
            owner_.erase(device);
        }
        devicesOf_[client].erase(device);
        // A client with no device left has nothing to watch.
        if (devicesOf_[client].empty()) watchers_.erase(client);
        return backend().close(device);
    }

    DeviceOptions options_;
    std::mutex lock_;  // guards owner_ and server_: the notify hook comes from any thread
    std::map<uint16_t, ClientId> owner_;
    Server* server_ = nullptr;
    Server* loopServer_ = nullptr;  // the same, for the loop thread's own use

    // The drive selection running beside the loop, and the opens waiting for it.
    struct Outbox {
        std::mutex lock;
        Server* server = nullptr;
    };
    std::shared_ptr<Outbox> outbox_ = std::make_shared<Outbox>();
    std::thread selector_;
    bool selecting_ = false;
    std::vector<PendingOpen> waiting_;
    int64_t selectedAt_ = 0;

    std::map<ClientId, std::set<uint16_t>> devicesOf_;
    bool selected_ = false;
    std::string selectedKey_, selectedDrive_, selectedBase_;
    kernel::Status<> selectStatus_;  // how the selection of the drive selected went
    uint16_t monitor_ = 0;

    std::map<ClientId, Watcher> watchers_;
    uint64_t plays_ = 0;  // plays started by a client's command
    bool changesByItself_ = false;  // the drive, when last looked at
    int64_t lookedAtMs_ = 0;
};

}  // namespace

std::unique_ptr<DeviceService> DeviceService::create(DeviceOptions options) {
    return std::make_unique<Service>(std::move(options));
}

}  // namespace korva::cdd
