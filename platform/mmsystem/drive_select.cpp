/*
 * Turns a drive setting into an open drive and hands it to the device in this process. One
 * function interprets the value, as a keyword first and then as a path, and returns either a drive
 * or a status that says why not. Selecting installs that result even when it failed, replacing
 * installs it only on success, and checking installs nothing.
 */
#include "platform/mmsystem/drive_select.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/kernel/module.h"
#include "platform/mmsystem/cd_device.h"
#include "platform/mmsystem/cdio_drive.h"
#include "platform/mmsystem/demo_disc.h"
#include "platform/mmsystem/image_drive.h"
#include "platform/mmsystem/sim_disc.h"
#include "platform/mmsystem/watched_drive.h"
#include "platform/win16/kernel.h"

namespace korva::mm {
namespace {

std::string trimmed(std::string_view v) {
    // The unsigned char parameter matters: isspace is undefined for negative values, which bytes
    // above 127 may be as plain char.
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    return std::string(v);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Gives the extension in lower case with its dot: "Disc.CUE" gives ".cue". A dot before the last
// slash belongs to a directory, so "/a.b/disc" gives an empty string.
std::string extension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(path.substr(dot));
}

DriveOpen refused(std::string why) { return {.status = kernel::failure(EINVAL, std::move(why))}; }

// The read speed a real drive is set to, in multiples of 1x: SYSTEM.INI's [cdaudio] speed,
// 0 for the drive's own. Audio needs 1x; the default leaves room for paranoia's re-reads
// while keeping the drive quiet.
int driveSpeed() {
    int speed = int(GetPrivateProfileInt("cdaudio", "speed", 2, "SYSTEM.INI"));
    // Larger settings are capped: 100 becomes 64.
    return std::clamp(speed, 0, 64);
}

DriveOpen makeDrive(std::string_view rawValue, std::string_view baseDir) {
    // Only the lowered copy is compared with the keywords; the path keeps its case, since file
    // names may depend on it.
    std::string value = trimmed(rawValue);
    std::string word = lower(value);
    if (word.empty() || word == "auto") {
        std::string device = defaultCdDevice();
        if (!device.empty()) {
            DriveOpen d = openCdioDevice(device, driveSpeed());
            if (d.drive) return {.drive = watchDrive(std::move(d.drive))};
            // A drive the user may not open is there: saying so beats playing the demo disc.
            return d;
        }
        return {.drive = openDemoDisc()};
    }
    if (word == "demo") return {.drive = openDemoDisc()};
    if (word == "sim") return {.drive = openSimDrive()};
    // Neither a drive nor a failure: having no drive is a valid choice here.
    if (word == "none") return {};

    std::string path = value;
    // An empty value was handled as "auto" above, so front() has a character to read.
    if (path.front() != '/') {
        std::string base = baseDir.empty() ? kernel::moduleDirectory() : std::string(baseDir);
        path = base + "/" + path;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A bare word such as "dmeo" is taken for a mistyped keyword, while "disc.cue" or
        // "cds/disc" gets the error naming the full path tried.
        if (value.find('/') == std::string::npos && extension(value).empty())
            return refused("\"" + value + "\" is not auto, demo, none, a drive's device path or an image file");
        return {.status = kernel::failure(ENOENT, "\"" + path + "\": no such file or device")};
    }
    if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) {
        // A real drive's slow calls go to a thread of its own.
        DriveOpen d = openCdioDevice(path, driveSpeed());
        if (d.drive) d.drive = watchDrive(std::move(d.drive));
        return d;
    }
    if (!S_ISREG(st.st_mode)) return refused("\"" + path + "\" is neither a drive nor an image file");
    std::string ext = extension(path);
    if (ext == ".cue") return openCueImage(path);
    if (ext == ".toc") return openTocImage(path);
    if (ext == ".nrg") return openNrgImage(path);
    return refused("\"" + path + "\" is not a CUE sheet (.cue), a cdrdao TOC file (.toc) or an NRG image (.nrg)");
}

}  // namespace

kernel::Status<> selectDrive(std::string_view value, std::string_view baseDir) {
    DriveOpen drive = makeDrive(value, baseDir);
    // The status is copied out first, because the drive is moved away on the next line.
    kernel::Status<> status = drive.status;
    inProcessDevice().useDrive(std::move(drive));
    return status;
}

kernel::Status<> replaceDrive(std::string_view value, std::string_view baseDir) {
    DriveOpen drive = makeDrive(value, baseDir);
    kernel::Status<> status = drive.status;
    if (status) inProcessDevice().useDrive(std::move(drive));
    return status;
}

kernel::Status<> checkDrive(std::string_view value, std::string_view baseDir) {
    std::string word = lower(trimmed(value));
    if (word.empty() || word == "auto" || word == "demo" || word == "sim" || word == "none") return {};
    std::string path = trimmed(value);
    if (path.front() != '/') path = (baseDir.empty() ? kernel::moduleDirectory() : std::string(baseDir)) + "/" + path;
    struct stat st {};
    // A device node is accepted without being opened. Other paths, including missing ones, go
    // through the full open below, and an image opened there is dropped with the temporary result.
    if (::stat(path.c_str(), &st) == 0 && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode))) return {};
    return makeDrive(value, baseDir).status;
}

std::string driveSettingFromSystemIni() {
    char value[1024] = {};
    GetPrivateProfileString("cdaudio", "drive", "auto", value, sizeof value, "SYSTEM.INI");
    return value;
}

}  // namespace korva::mm
