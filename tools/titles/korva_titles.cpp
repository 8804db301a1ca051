// korva-titles: the title database from the command line, for people who keep it by
// hand and for tests. It runs the player's own lookup, search and delete on the files
// KORVA.TIT and KORVA.DET of a directory (by default the player's: file_places.h).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/state.h"
#include "platform/kernel/file_places.h"
#include "platform/mmsystem/service/client_backend.h"
#include "platform/online/services.h"
#include "platform/win16/mmsystem.h"
#include "titles/entries.h"
#include "titles/lookup.h"
#include "titles/messages.h"

namespace {

// Turns one command line into one operation on the title database and reports the outcome as text
// and an exit status. main first puts the file paths in the global state, because the database
// calls take no path. lookup and fetch then store the track count and lengths there too, call
// lookupDisc, and read the titles and discFound back from the same state. search and delete pass a
// title instead and receive the tracks as text. Failures leave through fail or refuse, whose
// return value becomes the exit status.
const char usage[] =
    "Usage: korva-titles [--dir DIR] COMMAND\n"
    "\n"
    "Works on the title database KORVA.TIT and KORVA.DET in DIR (default: the player's,\n"
    "beside this program in its build folder, else $XDG_DATA_HOME/korva).\n"
    "\n"
    "Commands:\n"
    "  lookup S1 S2 ...  look up a disc by its track lengths in whole seconds (at most 20\n"
    "                    tracks); prints the disc title line, then the track text and the\n"
    "                    artist text of each track, one a line\n"
    "  search TITLE      prints the stored tracks of every entry titled exactly TITLE\n"
    "                    (track, TAB, artist a line)\n"
    "  delete TITLE      removes every entry titled exactly TITLE from both files and says\n"
    "                    which tracks it removed\n"
    "  fetch [--drive SPEC]\n"
    "                    stores the titles of the disc in the drive (or of SPEC, a drive or\n"
    "                    an image, as korva-cd takes it) when the database does not know it:\n"
    "                    the disc's own texts, else MusicBrainz, else gnudb, as the player\n"
    "                    asks them: with the settings of DIR/KORVA.INI (OnlineLookup, and\n"
    "                    the servers of [Online], after KORVA_MUSICBRAINZ_URL and\n"
    "                    KORVA_GNUDB_URL), and not again for a day for a disc that no\n"
    "                    service knew (DIR/KORVA.MIS); prints what it stored and from where\n"
    "  --help            shows this text\n"
    "\n"
    "TITLE is taken as the disc editor stores it: its letters a-z in capitals.\n"
    "\n"
    "Exits with 2 on a usage mistake (with this text), and with 1, saying why on stderr,\n"
    "when the database cannot be read or changed and when nothing matched (no entry for\n"
    "the disc, none with the title).\n";

int fail(const char* message) {
    fprintf(stderr, "korva-titles: %s\n", message);
    return 1;
}

// A usage mistake: said, then the usage, and exit status 2.
int refuse(const std::string& message) {
    // The usage goes to stderr here, so stdout stays empty after a mistake; --help prints the same
    // text to stdout.
    fprintf(stderr, "korva-titles: %s\n\n%s", message.c_str(), usage);
    return 2;
}

// A title as the disc editor stores it: letters a-z in capitals, everything else as it is.
std::string editorTitle(const char* text) {
    std::string title = text;
    // The range is compared by hand, so the locale has no say and bytes outside a-z, such as
    // accented letters, pass unchanged.
    for (char& c : title)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return title;
}

// The lines of a stored track list (track, TAB, artist, CR LF each).
int trackCount(const std::string& tracks) {
    int lines = 0;
    // Counts line feeds, so two CR LF lines give 2 and an empty text gives 0; a last line without
    // its line feed would not count.
    for (size_t at = tracks.find('\n'); at != std::string::npos; at = tracks.find('\n', at + 1)) ++lines;
    return lines;
}

// The failure of an operation on the database in DIR, with the system's reason.
int failOn(const DbResult& result, const std::string& dir) {
    // Reads for example "Can't Open Datafile in DIR: No such file or directory"; the part after
    // the colon is left out when the result carries no message.
    std::string message = std::string(dbFailureText(result.code)) + " in " + dir;
    if (!result.message.empty()) message += ": " + result.message;
    return fail(message.c_str());
}

// The player's own directory for its files: beside this program in a build folder, the
// per-user data directory when installed.
std::string programDirectory() { return korva::kernel::filePlaces().data; }

// Accepts a whole decimal number from 0 to 32767 and writes *seconds only on success. "3:05" fails
// because strtol stops at the colon, an empty argument because it reads no digit at all, and "-1"
// by the range.
bool parseSeconds(const char* text, uint16_t* seconds) {
    char* end = nullptr;
    // strtol does not reset errno on success, so a value left by an earlier call would make a good
    // number fail the test below.
    errno = 0;
    long value = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || value < 0 || value > 32767) return false;
    *seconds = static_cast<uint16_t>(value);
    return true;
}

// The lengths 185 252 179 become numTracks 3 and trackSecs[1] to trackSecs[3]; lookupDisc takes
// its input from there and leaves the texts in the same state.
int lookup(int count, char** lengths, const std::string& dir) {
    if (count == 0) return refuse("lookup needs the track lengths of a disc");
    // Must come before the loop, which writes one element of trackSecs for each argument.
    if (count > maxTracks) return refuse("a disc has at most 20 tracks");
    state.numTracks = static_cast<uint16_t>(count);
    for (int t = 0; t < count; t++) {
        // trackSecs is filled from index 1, while the arguments and trackInfo count from 0.
        if (!parseSeconds(lengths[t], &state.trackSecs[t + 1])) {
            return refuse(std::string("not a track length in seconds: ") + lengths[t]);
        }
    }
    DbResult result = lookupDisc();
    if (result.code != dbOk) return failOn(result, dir);
    printf("%s\n", state.discTitle);
    for (int j = 0; j < count; j++) {
        printf("%s\n%s\n", state.trackInfo[j].trackText, state.trackInfo[j].artistText);
    }
    // Tested only after printing: a disc without an entry still gets its placeholder lines, such
    // as "CD: No Title", on stdout, and the exit status tells the difference.
    if (!state.discFound) return fail(("no entry for this disc in " + dir).c_str());
    return 0;
}

// Looks the disc up twice: first to stop early when it is already stored, and again after
// findDiscTitles, so that what is printed comes from the database and not from the service's
// answer.
int fetch(int count, char** args, const std::string& dir) {
    std::string drive;
    if (count == 2 && strcmp(args[0], "--drive") == 0) drive = args[1];
    else if (count != 0) return fail("fetch takes only --drive SPEC");
    char cwd[PATH_MAX];
    // Without --drive the drive string stays empty. getcwd returns null when the path does not fit
    // or cannot be read, and "." is passed then.
    korva::cdd::setClientDrive(drive, getcwd(cwd, sizeof cwd) ? cwd : ".");
    korva::cdd::useServiceBackend();
    MCI_OPEN_PARMS open{};
    // With MCI_OPEN_TYPE_ID this field holds a device type number in place of a pointer to a name,
    // hence the casts.
    open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &open) != 0)
        return fail("the CD audio device cannot be opened");
    MCIDEVICEID id = open.wDeviceID;
    // Closes the device on every return below, failures included. It is created only after the
    // open succeeded, so it never closes an id that was not obtained.
    struct Closer {
        MCIDEVICEID id;
        ~Closer() { mciSendCommand(id, MCI_CLOSE, 0, nullptr); }
    } closer{id};
    korva::online::DiscTable table;
    if (korva::online::readDiscTable(id, &table) != 0 || table.tracks.empty()) return fail("no disc in the drive");
    // The player's view of the disc: its tracks' lengths in whole seconds.
    size_t tracks = table.tracks.size() < size_t(maxTracks) ? table.tracks.size() : size_t(maxTracks);
    state.numTracks = static_cast<uint16_t>(tracks);
    state.cdDevice = id;
    for (size_t t = 0; t < tracks; t++) {
        // A track ends where the next one starts, and the last at the lead-out. The full table is
        // consulted, not the capped count, so on a longer disc the last track kept still ends at
        // its real successor. At 75 sectors a second, starts 150 and 15150 give 200 s; a fraction
        // of a second is dropped.
        uint32_t end = t + 1 < table.tracks.size() ? table.tracks[t + 1].start : table.leadout;
        state.trackSecs[t + 1] = static_cast<uint16_t>((end - table.tracks[t].start) / 75);
    }
    DbResult result = lookupDisc();
    if (result.code != dbOk) return failOn(result, dir);
    if (state.discFound) {
        printf("already stored: %s\n", state.discTitle);
        return 0;
    }
    // As the player finds a disc's titles, with the player's settings in DIR/KORVA.INI.
    state.onlineLookup = readOnlineSetting();
    // The outcome comes back in three places: a database failure in result, success in
    // state.discFound, and a serial that, when not 0, gives access to the online lookup's texts.
    uint32_t serial = findDiscTitles(HWND(), 0, &result);
    if (result.code != dbOk) return failOn(result, dir);
    if (!state.discFound) {
        // Checked before the reason is fetched, so the user learns that the setting is the cause
        // and does not read that no service was asked.
        if (!state.onlineLookup) return fail(("the disc has no texts of its own, and the online lookup is off "
                                              "(OnlineLookup=0 in " + dir + "/KORVA.INI)").c_str());
        char reason[512] = "no service was asked";
        if (serial) cdGetOnlineText(serial, 0, CDTEXT_REASON, reason, sizeof reason);
        return fail(reason);
    }
    // Holds the answer for serial 0, when there is no online source to ask for.
    char source[32] = "the disc's own texts";
    if (serial) cdGetOnlineText(serial, 0, CDTEXT_SOURCE, source, sizeof source);
    // As the player shows the entry from now on.
    result = lookupDisc();
    if (result.code != dbOk) return failOn(result, dir);
    printf("stored from %s: %s\n", source, state.discTitle);
    for (size_t j = 0; j < tracks; j++) printf("%s\n%s\n", state.trackInfo[j].trackText, state.trackInfo[j].artistText);
    return 0;
}

}  // namespace

// The order matters: --dir is recognised only before the command, and the paths must be in state
// before any command runs. --help works in either place.
int main(int argc, char** argv) {
    std::string dir;
    int at = 1;
    if (at < argc && strcmp(argv[at], "--help") == 0) {
        fputs(usage, stdout);
        return 0;
    }
    if (at < argc && strcmp(argv[at], "--dir") == 0) {
        if (at + 1 >= argc) return refuse("--dir needs a directory");
        dir = argv[at + 1];
        at += 2;
    } else {
        dir = programDirectory();
    }
    if (at >= argc) return refuse("no command");
    std::string tit = dir + "/KORVA.TIT", det = dir + "/KORVA.DET", ini = dir + "/KORVA.INI";
    // snprintf would cut a long path silently and the tool would work on another file, so the
    // length is checked first; >= keeps room for the terminating zero.
    if (tit.size() >= sizeof state.titPath || det.size() >= sizeof state.detPath || ini.size() >= sizeof state.iniPath) {
        return fail("the directory's path is too long");
    }
    snprintf(state.titPath, sizeof state.titPath, "%s", tit.c_str());
    snprintf(state.detPath, sizeof state.detPath, "%s", det.c_str());
    snprintf(state.iniPath, sizeof state.iniPath, "%s", ini.c_str());

    std::string command = argv[at++];
    // For "--dir D lookup 185 252" at is now 4 and argc 6, so rest is 2 and argv + at points to
    // "185".
    int rest = argc - at;
    if (command == "--help") {
        fputs(usage, stdout);
        return 0;
    }
    if (command == "lookup") return lookup(rest, argv + at, dir);
    if (command == "fetch") return fetch(rest, argv + at, dir);
    if (command == "search" || command == "delete") {
        if (rest != 1) return refuse(command + " needs one TITLE");
        std::string title = editorTitle(argv[at]);
        // The tracks stored under the title: printed by search, and named by delete.
        char text[2049];
        bool found = false;
        // delete searches first as well, because the tracks it reports can no longer be read once
        // the entry is gone.
        DbResult result = searchEntry(title.c_str(), text, sizeof text, &found);
        // Runs even if the search found nothing; found is then set from the deletion, and one test
        // below serves both commands.
        if (result.code == dbOk && command == "delete") result = deleteEntry(title.c_str(), &found);
        if (result.code != dbOk) return failOn(result, dir);
        if (!found) return fail(("no entry titled '" + title + "' in " + dir).c_str());
        if (command == "search") {
            fputs(text, stdout);
        } else {
            int tracks = trackCount(text);
            printf("deleted '%s' (%d track%s) from %s:\n%s", title.c_str(), tracks, tracks == 1 ? "" : "s",
                   dir.c_str(), text);
        }
        return 0;
    }
    return refuse("unknown command '" + command + "'");
}
