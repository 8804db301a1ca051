/*
 * Gives a database test its own temporary directory and points the global player state at two file
 * paths in it. SetUp resets the title fields of that state first and then fills in the paths; the
 * files do not exist until a test calls writeDb or writeFile. A test then sets a disc's track
 * lengths in the same state, runs an operation and reads the files back as raw bytes.
 */
#include "titles/tests/db_fixture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

const char exampleTitles[] =
    "EVENING SONGS#3\n"
    "LOW TIDE#2\n";
// The second LOW TIDE track has an empty title, so the example also covers a track without a name.
const char exampleDetails[] =
    "EVENING SONGS#Slow River #First Band#185\n"
    "EVENING SONGS#lanterns #First Band#252\n"
    "EVENING SONGS#Night Bus #Second Band#179\n"
    "LOW TIDE#Harbour #Third Band#300\n"
    "LOW TIDE##Third Band#67\n";

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void resetTitleState() {
    // Fields that are not copied below, titPath and detPath among them, keep their values.
    static const PlayerState fresh;
    state.numTracks = fresh.numTracks;
    memcpy(state.trackSecs, fresh.trackSecs, sizeof state.trackSecs);
    memcpy(state.discTitle, fresh.discTitle, sizeof state.discTitle);
    memcpy(state.trackInfo, fresh.trackInfo, sizeof state.trackInfo);
    state.discFound = fresh.discFound;
    memcpy(state.entrySecs, fresh.entrySecs, sizeof state.entrySecs);
    state.foundEntry = fresh.foundEntry;
}

void DbFixture::SetUp() {
    dir = temp.path();
    ASSERT_FALSE(dir.empty());
    resetTitleState();
    snprintf(state.titPath, sizeof state.titPath, "%s/KORVA.TIT", dir.c_str());
    snprintf(state.detPath, sizeof state.detPath, "%s/KORVA.DET", dir.c_str());
}

void DbFixture::TearDown() {
    // A test may have taken the write permission away; the directory is removed after.
    chmod(dir.c_str(), 0755);
}

void DbFixture::writeDb(const std::string& titles, const std::string& details) {
    writeFile("KORVA.TIT", crlf(titles));
    writeFile("KORVA.DET", crlf(details));
}

void DbFixture::writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good());
}

std::string DbFixture::readFile(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    // The marker makes a missing file compare unequal to an empty one.
    if (!in) return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool DbFixture::exists(const std::string& name) const {
    // lstat does not follow links, so a dangling link counts as existing.
    struct stat st;
    return lstat(path(name).c_str(), &st) == 0;
}

std::vector<std::string> DbFixture::strayFiles() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "KORVA.TIT" && name != "KORVA.DET") {
            names.push_back(name);
        }
    }
    closedir(d);
    return names;
}

void DbFixture::setDisc(std::initializer_list<int> seconds) {
    state.numTracks = static_cast<uint16_t>(seconds.size());
    // Tracks count from 1: {300, 67} gives trackSecs[1] = 300 and trackSecs[2] = 67, and slot 0 is
    // left alone.
    int t = 1;
    for (int s : seconds) state.trackSecs[t++] = static_cast<uint16_t>(s);
}
