#include "platform/mmsystem/image_drive.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/mmsystem/audio_file.h"
#include "platform/mmsystem/cue_sheet.h"
#include "platform/mmsystem/image_file.h"

namespace korva::mm {
namespace {

struct CueImage {
    CueDisc disc;
    std::vector<std::shared_ptr<PcmSource>> files;  // shared where the sheet names a file again
    std::vector<bool> motorola;
};

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file a sheet names, in the sheet's directory: as written, then with Windows
// separators, then its base name there with the case the directory has.
std::string locate(const std::string& dir, std::string name) {
    if (name.empty()) return "";
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string direct = name.front() == '/' ? name : dir + "/" + name;
    if (exists(direct)) return direct;
    std::string base = name.substr(name.rfind('/') + 1);
    if (base.empty()) return "";
    if (exists(dir + "/" + base)) return dir + "/" + base;
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (strcasecmp(e->d_name, base.c_str()) == 0 && exists(dir + "/" + e->d_name)) {
                found = dir + "/" + e->d_name;
                break;
            }
        }
        ::closedir(d);
    }
    return found;
}

Media imageMedia(void*) { return Media::Present; }

bool imageReadToc(void* self, Toc* toc) {
    *toc = static_cast<CueImage*>(self)->disc.toc;
    return true;
}

bool imageReadAudio(void* self, uint32_t lba, uint32_t count, int16_t* out) {
    auto* img = static_cast<CueImage*>(self);
    const auto& segs = img->disc.segments;
    uint32_t done = 0;
    while (done < count) {
        uint32_t at = lba + done;
        int16_t* dest = out + size_t(done) * kSamplesPerFrame * 2;
        auto it = std::upper_bound(segs.begin(), segs.end(), at, [](uint32_t v, const CueSegment& s) { return v < s.start; });
        if (it == segs.begin() || at >= std::prev(it)->start + std::prev(it)->length) {
            std::memset(dest, 0, kBytesPerFrame);  // outside the disc
            ++done;
            continue;
        }
        const CueSegment& seg = *std::prev(it);
        uint32_t run = std::min(count - done, seg.start + seg.length - at);
        if (seg.file < 0 || !seg.audio) {
            std::memset(dest, 0, size_t(run) * kBytesPerFrame);
            done += run;
            continue;
        }
        PcmSource& file = *img->files[size_t(seg.file)];
        uint64_t offset = seg.byteOffset + uint64_t(at - seg.start) * seg.sectorSize;
        auto* bytes = reinterpret_cast<uint8_t*>(dest);
        if (seg.sectorSize == kBytesPerFrame) {
            if (!file.read(offset, size_t(run) * kBytesPerFrame, bytes)) return false;
        } else {
            // Sectors with subchannel data behind the audio: take the audio part of each.
            for (uint32_t i = 0; i < run; ++i)
                if (!file.read(offset + uint64_t(i) * seg.sectorSize, kBytesPerFrame, bytes + size_t(i) * kBytesPerFrame))
                    return false;
        }
        size_t n = size_t(run) * kSamplesPerFrame * 2;
        bool swap = img->motorola[size_t(seg.file)];
        for (size_t i = 0; i < n; ++i) {
            uint8_t lo = bytes[2 * i], hi = bytes[2 * i + 1];
            if (swap) std::swap(lo, hi);
            dest[i] = int16_t(uint16_t(lo | hi << 8));
        }
        done += run;
    }
    return true;
}

bool imageTray(void*) { return true; }
void imageDestroy(void* self) { delete static_cast<CueImage*>(self); }

const DriveClass cueImageClass = {
    .name = "CUE image",
    .virtualTray = true,
    .media = imageMedia,
    .readToc = imageReadToc,
    .readAudio = imageReadAudio,
    .eject = imageTray,
    .closeTray = imageTray,
    .destroy = imageDestroy,
};

// The files of one sheet, each opened once however often the sheet names it: one
// descriptor a distinct file, and no more distinct files than a disc has tracks.
class SheetFiles {
public:
    // The source for a FILE line, null with `error` set when it cannot be had.
    std::shared_ptr<PcmSource> open(const std::string& where, bool wave, std::string& error) {
        std::string key = (wave ? "W" : "R") + where;
        auto known = opened_.find(key);
        if (known != opened_.end()) return known->second;
        if (opened_.size() == kMaxFiles) {
            error = "more than " + std::to_string(kMaxFiles) + " files";
            return nullptr;
        }
        PcmOpen pcm = wave ? openWaveOrFlac(where) : openRawFile(where);
        if (!pcm.source) {
            error = pcm.error;
            return nullptr;
        }
        std::shared_ptr<PcmSource> source = std::move(pcm.source);
        opened_.emplace(key, source);
        return source;
    }

private:
    static constexpr size_t kMaxFiles = 99;
    std::map<std::string, std::shared_ptr<PcmSource>> opened_;
};

}  // namespace

DriveOpen openCueImage(const std::string& path) {
    std::string text;
    std::string error = readImageText(path, 1 << 20, text);
    if (!error.empty()) return {.error = error + " (cannot be read as a CUE sheet)"};
    CueParse parsed = parseCueSheet(text);
    if (!parsed.error.empty()) return {.error = "\"" + path + "\", " + parsed.error};

    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    auto image = std::make_unique<CueImage>();
    std::vector<uint64_t> sizes;
    SheetFiles sheetFiles;
    for (const CueFile& f : parsed.sheet.files) {
        std::string where = locate(dir, f.name);
        if (where.empty())
            return {.error = "\"" + path + "\", line " + std::to_string(f.line) + ": \"" + f.name + "\" is not there"};
        std::shared_ptr<PcmSource> source = sheetFiles.open(where, f.type == CueFileType::Wave, error);
        if (!source) return {.error = "\"" + path + "\", line " + std::to_string(f.line) + ": " + error};
        sizes.push_back(source->bytes());
        image->files.push_back(std::move(source));
        image->motorola.push_back(f.type == CueFileType::Motorola);
    }
    CueLayout layout = layoutCueSheet(parsed.sheet, sizes);
    if (!layout.error.empty()) return {.error = "\"" + path + "\", " + layout.error};
    image->disc = std::move(layout.disc);
    return {.drive = std::make_unique<Drive>(cueImageClass, image.release())};
}

}  // namespace korva::mm
