// cdLookupOnline and cdGetOnlineText: the online services asked for one disc, on a thread
// of its own (or the caller's), in order, each only when it can be reached.
#include <cstdio>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/code_page.h"
#include "platform/kernel/file_places.h"
#include "platform/online/network.h"
#include "platform/online/services.h"
#include "platform/online/testing_hooks.h"
#include "platform/win16/mmsystem.h"
#include "platform/win16/user.h"

namespace {

using namespace korva::online;

constexpr long kMissSeconds = 24 * 60 * 60;
// What is read of KORVA.MIS: a file grown beyond it is damaged, and only this much of it
// is kept when it is written again.
constexpr std::streamsize kMissFileLimit = 1 << 20;

// What one lookup found, for cdGetOnlineText.
struct Outcome {
    DWORD serial = 0;
    bool found = false;
    FoundDisc disc;
    std::string reason;  // why nothing was found
};

// What the lookups share. Never destroyed: a lookup's thread may still run as the program
// ends.
struct Shared {
    std::mutex lock;
    std::set<std::string> askedThisRun;
    DWORD lastSerial = 0;
    Outcome last;  // of the last lookup over
    uint32_t begun = 0;
    const NetworkView* pretended = nullptr;
    std::mutex missFileLock;  // one rewrite of KORVA.MIS at a time
};
Shared& shared() {
    static Shared* s = new Shared;
    return *s;
}

// A service as one lookup asks it.
struct Service {
    const char* name;
    LookupResult (*ask)(const std::string& address, const DiscTable& disc);
    std::string address;
    bool reachable = false;
};

// The address of a service: the environment's, else the one given, else the service's
// own. `named` tells whether it is not the service's own.
std::string address(LPCSTR given, const char* variable, const char* fallback, bool* named) {
    *named = true;
    if (const char* env = std::getenv(variable); env && *env) return env;
    if (given && *given) return given;
    *named = false;
    return fallback;
}

// A MusicBrainz disc ID as KORVA.MIS holds it: 28 characters of its alphabet.
bool discIdText(const std::string& text) {
    return text.size() == 28 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
           });
}

// The lines of the miss file, "ID SECONDS-SINCE-1970" each, that are well formed and no
// older than a day; each other line is dropped as damaged or done with.
std::vector<std::pair<std::string, long long>> recentMisses(const std::string& path, time_t now) {
    std::vector<std::pair<std::string, long long>> out;
    if (path.empty()) return out;
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<size_t>(kMissFileLimit), '\0');
    in.read(text.data(), kMissFileLimit);
    text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key, rest;
        long long when = 0;
        if (words >> key >> when && !(words >> rest) && discIdText(key) && when <= now && now - when < kMissSeconds)
            out.emplace_back(key, when);
    }
    return out;
}

// When the disc was last found unknown by every service, within the day; 0 when not.
long long missedAt(const std::string& path, const std::string& id, time_t now) {
    long long at = 0;
    for (const auto& [key, when] : recentMisses(path, now))
        if (key == id) at = std::max(at, when);
    return at;
}

void rememberMiss(const std::string& path, const std::string& id, time_t now) {
    if (path.empty()) return;
    std::lock_guard<std::mutex> hold(shared().missFileLock);
    std::string text;
    for (const auto& [key, when] : recentMisses(path, now))
        if (key != id) text += key + " " + std::to_string(when) + "\n";
    text += id + " " + std::to_string(static_cast<long long>(now)) + "\n";
    // Written whole beside it, then put in its place: a miss file is never half written.
    std::string work = path + ".new";
    bool written;
    {
        std::ofstream out(work, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        written = static_cast<bool>(out);
    }
    if (!written || std::rename(work.c_str(), path.c_str()) != 0) std::remove(work.c_str());
}

std::string missText(long long when) {
    time_t at = static_cast<time_t>(when);
    tm local{};
    char date[32] = "";
    if (localtime_r(&at, &local)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    return std::string("no service knew the disc when it was asked at ") + date +
           "; it is asked again a day after that";
}

void record(Outcome outcome) {
    Shared& s = shared();
    std::lock_guard<std::mutex> hold(s.lock);
    s.last = std::move(outcome);
}

// Asks the services in their order until one knows the disc. A disc that every service
// was asked for and answered not to know is remembered in the miss file.
bool runLookup(DWORD serial, const DiscTable& table, const std::vector<Service>& services,
               const std::string& missFile) {
    Outcome outcome;
    outcome.serial = serial;
    bool everyoneSaidUnknown = true;
    std::string failures;
    for (const Service& service : services) {
        if (!service.reachable) {
            everyoneSaidUnknown = false;
            continue;
        }
        LookupResult r = service.ask(service.address, table);
        if (r.answer == Answer::Found) {
            outcome.found = true;
            outcome.disc = std::move(r.disc);
            break;
        }
        if (r.answer == Answer::Failed) {
            everyoneSaidUnknown = false;
            failures += std::string(failures.empty() ? "" : "; ") + service.name + ": " + r.error;
        }
    }
    if (!outcome.found) {
        if (everyoneSaidUnknown) {
            rememberMiss(missFile, korva::mm::discIds(table.tracks, table.leadout).musicbrainz, std::time(nullptr));
            outcome.reason = "no service knows the disc";
        } else {
            outcome.reason = "no answer: " + failures;
        }
    }
    bool found = outcome.found;
    record(std::move(outcome));
    return found;
}

// This machine's network, or the one a test pretends.
NetworkView networkSeen() {
    {
        std::lock_guard<std::mutex> hold(shared().lock);
        if (shared().pretended) return *shared().pretended;
    }
    return currentNetwork();
}

void lookUpAndPost(DWORD serial, DiscTable table, std::vector<Service> services, std::string missFile, HWND hwnd,
                   UINT message) {
    bool found = runLookup(serial, table, services, missFile);
    PostMessage(hwnd, message, WPARAM(serial), found ? 1 : 0);
}

}  // namespace

void korva::online::testing::pretendNetwork(const NetworkView* view) {
    std::lock_guard<std::mutex> hold(shared().lock);
    shared().pretended = view;
}

uint32_t korva::online::testing::lookupsBegun() {
    std::lock_guard<std::mutex> hold(shared().lock);
    return shared().begun;
}

void korva::online::testing::forgetThisRun() {
    std::lock_guard<std::mutex> hold(shared().lock);
    shared().askedThisRun.clear();
}

uint32_t korva::online::readDiscTable(uint16_t id, DiscTable* table) {
    MCI_STATUS_PARMS p{};
    p.dwItem = MCI_STATUS_NUMBER_OF_TRACKS;
    if (MCIERROR e = mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &p)) return e;
    DWORD count = p.dwReturn;
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MSF;
    if (MCIERROR e = mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, &set)) return e;
    auto frames = [](DWORD msf) { return (MCI_MSF_MINUTE(msf) * 60u + MCI_MSF_SECOND(msf)) * 75u + MCI_MSF_FRAME(msf); };
    MCIERROR error = 0;
    for (DWORD t = 1; t <= count && !error; ++t) {
        MCI_STATUS_PARMS q{};
        q.dwTrack = t;
        q.dwItem = MCI_STATUS_POSITION;
        error = mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT, &q);
        uint32_t start = frames(q.dwReturn);
        q.dwItem = MCI_STATUS_LENGTH;
        if (!error) error = mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT, &q);
        uint32_t length = frames(q.dwReturn);
        q.dwItem = MCI_CDA_STATUS_TYPE_TRACK;
        bool audio = mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT, &q) != 0 ||
                     q.dwReturn != MCI_CDA_TRACK_OTHER;
        table->tracks.push_back({start, audio});
        table->leadout = start + length;
    }
    // The player reads the device in tracks, minutes, seconds and frames.
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, &set);
    return error;
}

MCIERROR cdLookupOnline(MCIDEVICEID wDeviceID, LPCSTR lpszMusicBrainz, LPCSTR lpszGnudb, LPCSTR lpszMissFile,
                        HWND hwnd, UINT uMessage, DWORD* lpdwSerial) {
    if (!lpdwSerial) return MCIERR_NULL_PARAMETER_BLOCK;
    *lpdwSerial = 0;
    bool musicbrainzNamed = false, gnudbNamed = false;
    std::vector<Service> services = {
        {"MusicBrainz", askMusicBrainz,
         address(lpszMusicBrainz, "KORVA_MUSICBRAINZ_URL", "https://musicbrainz.org", &musicbrainzNamed)},
        {"gnudb", askGnudb,
         address(lpszGnudb, "KORVA_GNUDB_URL", "https://gnudb.gnudb.org/~cddb/cddb.cgi", &gnudbNamed)},
    };
    // A program on the tests' virtual clock asks no service at its own address, and one
    // whose test names no service at all sends the device nothing for it.
    bool testClock = korva::clock::isVirtual();
    if (testClock && !musicbrainzNamed && !gnudbNamed) return 0;
    services[0].reachable = !testClock || musicbrainzNamed;
    services[1].reachable = !testClock || gnudbNamed;
    DiscTable table;
    if (MCIERROR e = readDiscTable(wDeviceID, &table)) return e;
    korva::mm::DiscIds ids = korva::mm::discIds(table.tracks, table.leadout);
    // Kept where the profile files beside it are (the configuration directory when the
    // program is installed).
    std::string missFile = lpszMissFile && *lpszMissFile ? korva::kernel::profileLocation(lpszMissFile) : "";
    time_t now = std::time(nullptr);
    long long missed = ids.musicbrainz.empty() ? 0 : missedAt(missFile, ids.musicbrainz, now);
    NetworkView seen = networkSeen();
    for (Service& service : services) service.reachable = service.reachable && canReach(service.address, seen);
    Shared& s = shared();
    std::unique_lock<std::mutex> hold(s.lock);
    DWORD serial = ++s.lastSerial;
    *lpdwSerial = serial;
    std::string skip;
    if (ids.musicbrainz.empty()) skip = "the disc has no audio tracks";
    else if (missed) skip = missText(missed);
    else if (s.askedThisRun.count(ids.musicbrainz)) skip = "the disc was asked for once already while the program runs";
    else if (std::none_of(services.begin(), services.end(), [](const Service& v) { return v.reachable; }))
        skip = "no network";
    if (!skip.empty()) {
        Outcome outcome;
        outcome.serial = serial;
        outcome.reason = skip;
        s.last = std::move(outcome);
        hold.unlock();
        if (hwnd) PostMessage(hwnd, uMessage, WPARAM(serial), 0);
        return 0;
    }
    s.askedThisRun.insert(ids.musicbrainz);
    ++s.begun;
    hold.unlock();
    if (!hwnd) {
        runLookup(serial, table, services, missFile);
        return 0;
    }
    std::thread(lookUpAndPost, serial, std::move(table), std::move(services), missFile, hwnd, uMessage).detach();
    return 0;
}

MCIERROR cdGetOnlineText(DWORD dwSerial, UINT uTrack, UINT uWhat, LPSTR lpszText, UINT wSize) {
    if (!lpszText || wSize == 0) return MCIERR_NULL_PARAMETER_BLOCK;
    lpszText[0] = 0;
    Shared& s = shared();
    std::lock_guard<std::mutex> hold(s.lock);
    const Outcome& last = s.last;
    if (dwSerial == 0 || dwSerial != last.serial) return MCIERR_OUTOFRANGE;
    if (uWhat == CDTEXT_REASON) {
        if (uTrack != 0) return MCIERR_OUTOFRANGE;
    } else if (!last.found || uTrack > last.disc.tracks.size()) {
        return MCIERR_OUTOFRANGE;
    }
    const FoundDisc& found = last.disc;
    std::string text;
    if (uWhat == CDTEXT_SOURCE) text = found.source;
    else if (uWhat == CDTEXT_REASON) text = last.reason;
    else if (uWhat == CDTEXT_TITLE) text = uTrack ? found.tracks[uTrack - 1].title : found.title;
    else if (uWhat == CDTEXT_PERFORMER) text = uTrack ? found.tracks[uTrack - 1].artist : found.artist;
    else return MCIERR_BAD_CONSTANT;
    text = korva::codepage::cutUtf8(text, wSize - 1);
    std::memcpy(lpszText, text.data(), text.size());
    lpszText[text.size()] = 0;
    return 0;
}
