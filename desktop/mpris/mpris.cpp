// The MediaPlayer2 and MediaPlayer2.Player interfaces, served with sd-bus on the loop's
// thread.
#include "desktop/mpris/mpris.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "desktop/mpris/bus.h"
#include "desktop/mpris/player_view.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/file_places.h"
#include "platform/mmsystem/service/drive_argument.h"
#include "platform/user/fd_watch.h"
#include "resources/ids.h"

namespace korva::mpris {
namespace {

constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
constexpr const char* rootInterface = "org.mpris.MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* wellKnownName = "org.mpris.MediaPlayer2.korva";
constexpr const char* noTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
// Changes are signalled at most at the pace of the player's own poll.
constexpr uint64_t signalIntervalMs = 500;

struct Bridge {
    BusPtr bus;
    SlotPtr rootSlot, playerSlot;
    std::string name;
    int watch = 0;
    int observer = 0;
    PlayerView shown;  // as last signalled
    uint64_t lastSignalMs = 0;
    bool signalledOnce = false;
    // The position slider's second when it was first seen, to tell a jump from playing on.
    int seenTrack = 0;
    int seenSecond = -1;
    uint64_t seenAtMs = 0;
};

// Never destroyed: the loop may still run when the process exits.
Bridge& bridge() {
    static Bridge* b = new Bridge;
    return *b;
}

// ---- What the properties say ----

const char* statusText(Status s) {
    switch (s) {
        case Status::playing: return "Playing";
        case Status::paused: return "Paused";
        case Status::stopped: break;
    }
    return "Stopped";
}

std::string trackId(const PlayerView& v) {
    return v.track ? std::string(objectPath) + "/korva/track/" + std::to_string(v.track) : noTrack;
}

struct Abilities {
    bool next, previous, play, pause, seek;
    bool operator==(const Abilities&) const = default;
};

Abilities abilities(const PlayerView& v) {
    bool ready = v.window && v.disc;
    return {ready, ready, ready, ready, ready && v.status == Status::playing};
}

// ---- Writing values ----

int appendEntry(sd_bus_message* m, const char* key, char type, const void* value) {
    const char contents[2] = {type, 0};
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append_basic(m, 's', key);
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', contents);
    if (r >= 0) r = sd_bus_message_append_basic(m, type, value);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

int appendText(sd_bus_message* m, const char* key, const std::string& text) {
    return appendEntry(m, key, 's', text.c_str());
}

int appendMetadata(sd_bus_message* m, const PlayerView& v) {
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    std::string id = trackId(v);
    if (r >= 0) r = appendEntry(m, "mpris:trackid", 'o', id.c_str());
    if (r >= 0 && v.disc) {
        if (r >= 0 && !v.album.empty()) r = appendText(m, "xesam:album", v.album);
        if (r >= 0 && v.track) {
            int32_t number = v.track;
            int64_t length = v.lengthUs;
            r = appendEntry(m, "mpris:length", 'x', &length);
            if (r >= 0) r = appendEntry(m, "xesam:trackNumber", 'i', &number);
            if (r >= 0) r = appendText(m, "xesam:title", v.title);
            if (r >= 0) {
                r = sd_bus_message_open_container(m, 'e', "sv");
                if (r >= 0) r = sd_bus_message_append_basic(m, 's', "xesam:artist");
                if (r >= 0) r = sd_bus_message_open_container(m, 'v', "as");
                if (r >= 0) r = sd_bus_message_append(m, "as", 1, v.artist.c_str());
                if (r >= 0) r = sd_bus_message_close_container(m);
                if (r >= 0) r = sd_bus_message_close_container(m);
            }
        }
    }
    std::string art = artUrl();
    if (r >= 0 && !art.empty()) r = appendText(m, "mpris:artUrl", art);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// ---- Who may call ----

// sd-bus makes no check of its own on a user's session bus (it trusts the whole bus), and a
// bus may be shared between users: only a caller of this user drives the player. Asked of
// the bus itself for each call, so that no caller's word is taken for it.
int refuseOtherUsers(sd_bus_message* m, sd_bus_error* error) {
    sd_bus_creds* creds = nullptr;
    int r = sd_bus_query_sender_creds(m, SD_BUS_CREDS_EUID | SD_BUS_CREDS_AUGMENT, &creds);
    uid_t uid = 0;
    if (r >= 0) r = sd_bus_creds_get_euid(creds, &uid);
    sd_bus_creds_unref(creds);
    if (r >= 0 && uid == ::geteuid()) return 0;
    return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "KORVA takes requests from its own user only");
}

// ---- Properties ----

// A property getter's parameters, of which these read only the reply and the name.
#define PROPERTY_ARGS \
    sd_bus*, const char*, const char*, [[maybe_unused]] const char* property, sd_bus_message* reply, void*, sd_bus_error*

int getFlag(PROPERTY_ARGS) {
    PlayerView v = readPlayer();
    Abilities a = abilities(v);
    std::string_view p = property;
    int value = p == "CanGoNext"       ? a.next
                : p == "CanGoPrevious" ? a.previous
                : p == "CanPlay"       ? a.play
                : p == "CanPause"      ? a.pause
                : p == "CanSeek"       ? a.seek
                : p == "CanControl" || p == "CanQuit" || p == "CanRaise";  // always
    return sd_bus_message_append_basic(reply, 'b', &value);
}

int getFalse(PROPERTY_ARGS) {
    int value = 0;
    return sd_bus_message_append_basic(reply, 'b', &value);
}

int getIdentity(PROPERTY_ARGS) { return sd_bus_message_append(reply, "s", "KORVA"); }
int getDesktopEntry(PROPERTY_ARGS) { return sd_bus_message_append(reply, "s", "korva"); }
// What OpenUri opens: disc images by file:// URIs (of the types the desktop entry names)
// and audio CDs by cdda://.
const char* uriSchemes[] = {"file", "cdda", nullptr};
const char* mimeTypes[] = {"application/x-cue", "application/x-cdrdao-toc", "application/x-nrg", nullptr};
int getUriSchemes(PROPERTY_ARGS) { return sd_bus_message_append_strv(reply, const_cast<char**>(uriSchemes)); }
int getMimeTypes(PROPERTY_ARGS) { return sd_bus_message_append_strv(reply, const_cast<char**>(mimeTypes)); }
int getStatus(PROPERTY_ARGS) { return sd_bus_message_append(reply, "s", statusText(readPlayer().status)); }
int getMetadata(PROPERTY_ARGS) { return appendMetadata(reply, readPlayer()); }
int getRate(PROPERTY_ARGS) { return sd_bus_message_append(reply, "d", 1.0); }
int getVolume(PROPERTY_ARGS) { return sd_bus_message_append(reply, "d", readPlayer().volume); }
int getPosition(PROPERTY_ARGS) { return sd_bus_message_append(reply, "x", int64_t(positionUs())); }

// Continuous play is the loop over the disc; the player has no repeat of one track.
int getLoop(PROPERTY_ARGS) { return sd_bus_message_append(reply, "s", readPlayer().continuous ? "Playlist" : "None"); }
int getShuffle(PROPERTY_ARGS) {
    int value = readPlayer().random;
    return sd_bus_message_append_basic(reply, 'b', &value);
}

int setLoop(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(value, error)) return refused;
    const char* loop = nullptr;
    int r = sd_bus_message_read(value, "s", &loop);
    if (r < 0) return r;
    std::string_view wanted = loop;
    if (wanted != "None" && wanted != "Playlist")
        return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "KORVA loops over the whole disc only");
    // The lamp is a toggle: clicked only when it is not as wanted.
    if ((wanted == "Playlist") != readPlayer().continuous) click(IDC_REPEAT);
    return 0;
}

int setShuffle(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(value, error)) return refused;
    int wanted = 0;
    int r = sd_bus_message_read(value, "b", &wanted);
    if (r < 0) return r;
    if ((wanted != 0) != readPlayer().random) click(IDC_RANDOM);
    return 0;
}

int setVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(value, error)) return refused;
    double volume = 0;
    int r = sd_bus_message_read(value, "d", &volume);
    if (r < 0) return r;
    if (std::isnan(volume)) return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "Volume is not a number");
    dragVolumeSliders(volume);
    return 0;
}

#undef PROPERTY_ARGS

// ---- Methods ----

int replyDone(sd_bus_message* m) { return sd_bus_reply_method_return(m, ""); }

void emitSeeked() {
    Bridge& b = bridge();
    if (b.bus) sd_bus_emit_signal(b.bus.get(), objectPath, playerInterface, "Seeked", "x", int64_t(positionUs()));
    b.seenSecond = -1;  // what follows is the new position, not a jump
}

int onRaise(sd_bus_message* m, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(m, error)) return refused;
    raiseWindow();
    return replyDone(m);
}

int onQuit(sd_bus_message* m, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(m, error)) return refused;
    click(IDC_CLOSE);
    return replyDone(m);
}

// Play, Pause and PlayPause through the Play and Pause keys: the Pause key pauses and
// resumes, the Play key starts from stopped.
int onPlay(sd_bus_message* m, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(m, error)) return refused;
    Status s = readPlayer().status;
    if (s == Status::paused) click(IDC_PAUSE);
    else if (s == Status::stopped) click(IDC_PLAY);
    return replyDone(m);
}

int onPause(sd_bus_message* m, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(m, error)) return refused;
    if (readPlayer().status == Status::playing) click(IDC_PAUSE);
    return replyDone(m);
}

int onPlayPause(sd_bus_message* m, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(m, error)) return refused;
    if (readPlayer().status == Status::stopped) click(IDC_PLAY);
    else click(IDC_PAUSE);
    return replyDone(m);
}

int onStop(sd_bus_message* m, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(m, error)) return refused;
    click(IDC_STOP);
    return replyDone(m);
}

int onNext(sd_bus_message* m, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(m, error)) return refused;
    click(IDC_NEXT);
    return replyDone(m);
}

int onPrevious(sd_bus_message* m, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(m, error)) return refused;
    click(IDC_PREV);
    return replyDone(m);
}

// A seek moves the position slider, so it works while playing only; past the track's end
// it goes on to the next track.
int onSeek(sd_bus_message* m, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(m, error)) return refused;
    int64_t offset = 0;
    int r = sd_bus_message_read(m, "x", &offset);
    if (r < 0) return r;
    PlayerView v = readPlayer();
    if (abilities(v).seek) {
        // Both are within a few hours of microseconds, so the sum cannot overflow once
        // the offset is clamped.
        offset = std::clamp<int64_t>(offset, -(int64_t(1) << 50), int64_t(1) << 50);
        int64_t target = positionUs() + offset;
        if (target >= v.lengthUs) {
            click(IDC_NEXT);
        } else {
            dragPositionSlider(int(std::max<int64_t>(target, 0) / 1000000));
            emitSeeked();
        }
    }
    return replyDone(m);
}

int onSetPosition(sd_bus_message* m, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(m, error)) return refused;
    const char* track = nullptr;
    int64_t position = 0;
    int r = sd_bus_message_read(m, "ox", &track, &position);
    if (r < 0) return r;
    PlayerView v = readPlayer();
    // Only for the track playing now, and within it.
    if (abilities(v).seek && trackId(v) == track && position >= 0 && position <= v.lengthUs) {
        dragPositionSlider(int(position / 1000000));
        emitSeeked();
    }
    return replyDone(m);
}

// A disc image (file://) or the audio CD (cdda://) becomes the disc, for the rest of the run
// (the settings keep their drive), and the player comes to the front.
int onOpenUri(sd_bus_message* m, void*, sd_bus_error* error) {
    if (int refused = refuseOtherUsers(m, error)) return refused;
    const char* uri = nullptr;
    int r = sd_bus_message_read(m, "s", &uri);
    if (r < 0) return r;
    std::string text = uri;
    std::string scheme = text.substr(0, text.find(':'));
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string rest = text.find(':') == std::string::npos ? std::string() : text.substr(text.find(':') + 1);
    bool taken = (scheme == "file" && rest.starts_with("/")) || (scheme == "cdda" && rest.starts_with("//"));
    if (!taken)
        return sd_bus_error_setf(error, SD_BUS_ERROR_NOT_SUPPORTED,
                                 "KORVA opens disc images (file://) and audio CDs (cdda://), not '%s'", uri);
    kernel::Status<> opened = cdd::switchToArgument(text, "/");
    if (!opened) return sd_bus_error_setf(error, SD_BUS_ERROR_FAILED, "%s", opened.message.c_str());
    raiseWindow();
    return replyDone(m);
}

constexpr uint64_t changes = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

const sd_bus_vtable rootTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", onRaise, 0),
    SD_BUS_METHOD("Quit", "", "", onQuit, 0),
    SD_BUS_PROPERTY("CanQuit", "b", getFlag, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanRaise", "b", getFlag, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("HasTrackList", "b", getFalse, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Identity", "s", getIdentity, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("DesktopEntry", "s", getDesktopEntry, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", getUriSchemes, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", getMimeTypes, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable playerTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", onNext, 0),
    SD_BUS_METHOD("Previous", "", "", onPrevious, 0),
    SD_BUS_METHOD("Pause", "", "", onPause, 0),
    SD_BUS_METHOD("PlayPause", "", "", onPlayPause, 0),
    SD_BUS_METHOD("Stop", "", "", onStop, 0),
    SD_BUS_METHOD("Play", "", "", onPlay, 0),
    SD_BUS_METHOD("Seek", "x", "", onSeek, 0),
    SD_BUS_METHOD("SetPosition", "ox", "", onSetPosition, 0),
    SD_BUS_METHOD("OpenUri", "s", "", onOpenUri, 0),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", getStatus, 0, changes),
    SD_BUS_PROPERTY("Rate", "d", getRate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MinimumRate", "d", getRate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", getRate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Metadata", "a{sv}", getMetadata, 0, changes),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", getVolume, setVolume, 0, changes),
    SD_BUS_WRITABLE_PROPERTY("LoopStatus", "s", getLoop, setLoop, 0, changes),
    SD_BUS_WRITABLE_PROPERTY("Shuffle", "b", getShuffle, setShuffle, 0, changes),
    // The position moves by itself; clients ask for it, and Seeked tells of jumps.
    SD_BUS_PROPERTY("Position", "x", getPosition, 0, 0),
    SD_BUS_PROPERTY("CanGoNext", "b", getFlag, 0, changes),
    SD_BUS_PROPERTY("CanGoPrevious", "b", getFlag, 0, changes),
    SD_BUS_PROPERTY("CanPlay", "b", getFlag, 0, changes),
    SD_BUS_PROPERTY("CanPause", "b", getFlag, 0, changes),
    SD_BUS_PROPERTY("CanSeek", "b", getFlag, 0, changes),
    SD_BUS_PROPERTY("CanControl", "b", getFlag, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

// ---- The loop's side ----

void closeBus() {
    Bridge& b = bridge();
    if (b.watch) user::unwatchFd(b.watch);
    if (b.observer) user::removeIdleObserver(b.observer);
    b.watch = b.observer = 0;
    b.rootSlot.reset();
    b.playerSlot.reset();
    b.bus.reset();
    b.name.clear();
    b.signalledOnce = false;
}

void dropBus(const char* why) {
    std::fprintf(stderr, "korva: the session bus %s: no desktop media controls\n", why);
    closeBus();
}

// Whatever waits in the output queue goes out now (a few small messages on a local socket).
void flush() {
    Bridge& b = bridge();
    if (b.bus && (sd_bus_get_events(b.bus.get()) & POLLOUT)) sd_bus_flush(b.bus.get());
}

// Handles every message that has arrived (the bus's descriptor was readable).
void process() {
    Bridge& b = bridge();
    while (b.bus) {
        int r = sd_bus_process(b.bus.get(), nullptr);
        if (r < 0) return dropBus("was lost");
        if (r == 0) break;
    }
    flush();
}

// A jump of the position the bridge did not make (the player's own slider, its cue
// buttons) is told with Seeked: the slider's second moved further than the time passed.
// The poll moves the slider every 500 ms, so 2.5 s of difference is a jump.
void noticeJumps(const PlayerView& now) {
    Bridge& b = bridge();
    int second = sliderSecond();
    uint64_t t = clock::nowMs();
    if (second < 0 || now.track != b.seenTrack) {
        b.seenTrack = now.track;
        b.seenSecond = second;
        b.seenAtMs = t;
        return;
    }
    if (second == b.seenSecond) return;
    if (b.seenSecond >= 0) {
        int64_t expectedMs = int64_t(b.seenSecond) * 1000 + int64_t(t - b.seenAtMs);
        int64_t differenceMs = int64_t(second) * 1000 - expectedMs;
        if (differenceMs > 2500 || differenceMs < -2500) {
            emitSeeked();
            flush();
        }
    }
    b.seenSecond = second;
    b.seenAtMs = t;
}

// At an idle point: signals what changed since the last signal, at most every 500 ms; a
// change within that time is signalled at a later idle point (the poll's timer makes one
// every 500 ms).
void noticeChanges() {
    Bridge& b = bridge();
    if (!b.bus) return;
    PlayerView now = readPlayer();
    noticeJumps(now);
    if (b.signalledOnce && now == b.shown) return;
    uint64_t t = clock::nowMs();
    if (b.signalledOnce && t - b.lastSignalMs < signalIntervalMs) return;
    std::vector<std::string> names;
    const PlayerView& was = b.shown;
    if (now.status != was.status) names.push_back("PlaybackStatus");
    if (now.disc != was.disc || now.track != was.track || now.lengthUs != was.lengthUs || now.album != was.album ||
        now.title != was.title || now.artist != was.artist)
        names.push_back("Metadata");
    if (now.volume != was.volume) names.push_back("Volume");
    if (now.continuous != was.continuous) names.push_back("LoopStatus");
    if (now.random != was.random) names.push_back("Shuffle");
    Abilities a = abilities(now), before = abilities(was);
    if (a.next != before.next) names.push_back("CanGoNext");
    if (a.previous != before.previous) names.push_back("CanGoPrevious");
    if (a.play != before.play) names.push_back("CanPlay");
    if (a.pause != before.pause) names.push_back("CanPause");
    if (a.seek != before.seek) names.push_back("CanSeek");
    b.shown = now;
    b.lastSignalMs = t;
    b.signalledOnce = true;
    if (names.empty()) return;
    std::vector<char*> list;
    for (std::string& n : names) list.push_back(n.data());
    list.push_back(nullptr);
    sd_bus_emit_properties_changed_strv(b.bus.get(), objectPath, playerInterface, list.data());
    flush();
}

}  // namespace

bool startBridge() {
    Bridge& b = bridge();
    if (b.bus) return true;
    std::string why;
    BusPtr bus = openSessionBus(why);
    if (!bus) {
        std::fprintf(stderr, "korva: no session bus (%s): no desktop media controls\n", why.c_str());
        return false;
    }
    sd_bus_slot* root = nullptr;
    sd_bus_slot* player = nullptr;
    int r = sd_bus_add_object_vtable(bus.get(), &root, objectPath, rootInterface, rootTable, nullptr);
    if (r >= 0) r = sd_bus_add_object_vtable(bus.get(), &player, objectPath, playerInterface, playerTable, nullptr);
    SlotPtr rootSlot(root), playerSlot(player);
    // A second player of this user (another program directory) takes a name of its own.
    std::string name = wellKnownName;
    if (r >= 0) {
        r = sd_bus_request_name(bus.get(), name.c_str(), 0);
        if (r == -EEXIST) {
            name += ".instance" + std::to_string(::getpid());
            r = sd_bus_request_name(bus.get(), name.c_str(), 0);
        }
    }
    if (r < 0) {
        std::fprintf(stderr, "korva: no desktop media controls on the session bus (%s)\n", std::strerror(-r));
        return false;
    }
    // The bridge's own calls from here on (the bus's word on who sent a request) are to the
    // bus itself and quick; the window's thread waits at most this long for one.
    sd_bus_set_method_call_timeout(bus.get(), 1000000);
    int fd = sd_bus_get_fd(bus.get());
    b.bus = std::move(bus);
    b.rootSlot = std::move(rootSlot);
    b.playerSlot = std::move(playerSlot);
    b.name = name;
    b.watch = user::watchFd(fd, POLLIN, process);
    if (!b.watch) {
        dropBus("cannot be watched");
        return false;
    }
    b.observer = user::addIdleObserver(noticeChanges);
    // Messages read while the name was requested wait in sd-bus's queue, not in the socket.
    process();
    return true;
}

void stopBridge() { closeBus(); }

std::string busName() { return bridge().name; }

std::string artUrl() {
    static const std::string url = [] {
        namespace fs = std::filesystem;
        fs::path program = fs::path(kernel::filePlaces().executable).parent_path();
        const char* relative[] = {"icons/hicolor/256x256/apps/korva.png", "../share/icons/hicolor/256x256/apps/korva.png"};
        for (const char* r : relative) {
            std::error_code error;
            fs::path icon = fs::weakly_canonical(program / r, error);
            if (!error && fs::exists(icon, error)) return "file://" + icon.string();
        }
        return std::string();
    }();
    return url;
}

}  // namespace korva::mpris
