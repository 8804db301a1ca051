// cdLookupOnline and cdGetOnlineText: the online services asked on a thread of their own.
#include <ifaddrs.h>
#include <cstdio>
#include <net/if.h>

#include <algorithm>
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
#include "platform/online/services.h"
#include "platform/win16/mmsystem.h"
#include "platform/win16/user.h"

namespace {

using namespace korva::online;

constexpr long kMissSeconds = 24 * 60 * 60;

// What the lookups share. Never destroyed: a lookup's thread may still run as the program
// ends.
struct Shared {
    std::mutex lock;
    std::set<std::string> askedThisRun;
    DWORD lastSerial = 0;
    DWORD foundSerial = 0;
    FoundDisc found;  // of foundSerial
};
Shared& shared() {
    static Shared* s = new Shared;
    return *s;
}

std::string address(LPCSTR given, const char* variable, const char* fallback) {
    if (const char* env = std::getenv(variable); env && *env) return env;
    if (given && *given) return given;
    return fallback;
}

bool loopback(const std::string& url) {
    size_t from = url.find("://");
    std::string host = url.substr(from == std::string::npos ? 0 : from + 3);
    return host.rfind("127.", 0) == 0 || host.rfind("localhost", 0) == 0 || host.rfind("[::1]", 0) == 0;
}

// An interface other than loopback is up and running.
bool haveNetwork() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next)
        up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return up;
}

// The miss file: one line a disc that no service knew, "ID SECONDS-SINCE-1970".
bool missedLately(const std::string& path, const std::string& id, time_t now) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        long long when = 0;
        if (words >> key >> when && key == id && now - when < kMissSeconds && when <= now) return true;
    }
    return false;
}

void rememberMiss(const std::string& path, const std::string& id, time_t now) {
    if (path.empty()) return;
    // Lines older than a day are dropped as the file is written again.
    std::ifstream in(path);
    std::string kept, line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        long long when = 0;
        if (words >> key >> when && key != id && now - when < kMissSeconds) kept += line + "\n";
    }
    in.close();
    std::string work = path + ".new";
    {
        std::ofstream out(work, std::ios::trunc);
        out << kept << id << " " << static_cast<long long>(now) << "\n";
        if (!out) return;
    }
    std::rename(work.c_str(), path.c_str());
}

}  // namespace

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

namespace {

void ask(DWORD serial, DiscTable table, std::string musicbrainz, std::string gnudb, std::string missFile, HWND hwnd,
         UINT message) {
    LookupResult r = askMusicBrainz(musicbrainz, table);
    bool unknown = r.answer == Answer::Unknown;
    if (r.answer != Answer::Found) {
        LookupResult g = askGnudb(gnudb, table);
        unknown = unknown && g.answer == Answer::Unknown;
        if (g.answer == Answer::Found) r = g;
    }
    korva::mm::DiscIds ids = korva::mm::discIds(table.tracks, table.leadout);
    if (unknown) rememberMiss(missFile, ids.musicbrainz, std::time(nullptr));
    bool hit = r.answer == Answer::Found;
    if (hit) {
        Shared& s = shared();
        std::lock_guard<std::mutex> hold(s.lock);
        s.found = r.disc;
        s.foundSerial = serial;
    }
    PostMessage(hwnd, message, WPARAM(serial), hit ? 1 : 0);
}

}  // namespace

MCIERROR cdLookupOnline(MCIDEVICEID wDeviceID, LPCSTR lpszMusicBrainz, LPCSTR lpszGnudb, LPCSTR lpszMissFile,
                        HWND hwnd, UINT uMessage, DWORD* lpdwSerial) {
    if (!lpdwSerial) return MCIERR_NULL_PARAMETER_BLOCK;
    *lpdwSerial = 0;
    // A program on the tests' virtual clock asks no service but one its test names, and
    // sends the device nothing for it.
    if (korva::clock::isVirtual() && !std::getenv("KORVA_MUSICBRAINZ_URL") && !std::getenv("KORVA_GNUDB_URL"))
        return 0;
    DiscTable table;
    if (MCIERROR e = readDiscTable(wDeviceID, &table)) return e;
    korva::mm::DiscIds ids = korva::mm::discIds(table.tracks, table.leadout);
    std::string musicbrainz = address(lpszMusicBrainz, "KORVA_MUSICBRAINZ_URL", "https://musicbrainz.org");
    std::string gnudb = address(lpszGnudb, "KORVA_GNUDB_URL", "https://gnudb.gnudb.org/~cddb/cddb.cgi");
    std::string missFile = lpszMissFile ? lpszMissFile : "";
    DWORD serial;
    bool skip;
    {
        Shared& s = shared();
        std::lock_guard<std::mutex> hold(s.lock);
        serial = ++s.lastSerial;
        skip = ids.musicbrainz.empty() || !s.askedThisRun.insert(ids.musicbrainz).second ||
               missedLately(missFile, ids.musicbrainz, std::time(nullptr));
    }
    *lpdwSerial = serial;
    if (!skip && !(loopback(musicbrainz) && loopback(gnudb)) && !haveNetwork()) skip = true;
    if (skip) {
        PostMessage(hwnd, uMessage, WPARAM(serial), 0);
        return 0;
    }
    std::thread(ask, serial, std::move(table), musicbrainz, gnudb, missFile, hwnd, uMessage).detach();
    return 0;
}

MCIERROR cdGetOnlineText(DWORD dwSerial, UINT uTrack, UINT uWhat, LPSTR lpszText, UINT wSize) {
    if (!lpszText || wSize == 0) return MCIERR_NULL_PARAMETER_BLOCK;
    lpszText[0] = 0;
    Shared& s = shared();
    std::lock_guard<std::mutex> hold(s.lock);
    const FoundDisc& found = s.found;
    if (dwSerial == 0 || dwSerial != s.foundSerial) return MCIERR_OUTOFRANGE;
    if (uTrack > found.tracks.size()) return MCIERR_OUTOFRANGE;
    std::string text;
    if (uWhat == CDTEXT_SOURCE) text = found.source;
    else if (uWhat == CDTEXT_TITLE) text = uTrack ? found.tracks[uTrack - 1].title : found.title;
    else if (uWhat == CDTEXT_PERFORMER) text = uTrack ? found.tracks[uTrack - 1].artist : found.artist;
    else return MCIERR_BAD_CONSTANT;
    text = korva::codepage::cutUtf8(text, wSize - 1);
    std::memcpy(lpszText, text.data(), text.size());
    lpszText[text.size()] = 0;
    return 0;
}
