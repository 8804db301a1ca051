#include "platform/mmsystem/image_drive.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "platform/mmsystem/audio_file.h"
#include "platform/mmsystem/cue_sheet.h"
#include "platform/mmsystem/image_file.h"
#include "platform/mmsystem/toc_file.h"

namespace korva::mm {
namespace {

constexpr off_t kMaxSheetBytes = 1 << 20;

struct Image {
    ImageDisc disc;  // fixed once opened: asked without a lock
    std::mutex readLock;  // the files' reads, one at a time
    std::vector<std::shared_ptr<PcmSource>> files;  // shared where the image names a file again
};

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of `dir` whose name is `base` with the case ignored; "" when none.
std::string findIgnoringCase(const std::string& dir, const std::string& base) {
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

// The file an image names, in the image's directory: as written, then with Windows
// separators, then its base name there with the case the directory has.
std::string locate(const std::string& dir, std::string name) {
    if (name.empty()) return "";
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string direct = name.front() == '/' ? name : dir + "/" + name;
    if (exists(direct)) return direct;
    std::string base = name.substr(name.rfind('/') + 1);
    if (base.empty()) return "";
    if (exists(dir + "/" + base)) return dir + "/" + base;
    return findIgnoringCase(dir, base);
}

// An audio file that is not where its image says is looked for under its stem with the
// other extensions this layer plays: a rip transcoded after its sheet was written.
struct Playable {
    const char* extension;
    bool wave;  // WAVE or FLAC, told apart by their first bytes; else raw
};
constexpr Playable kPlayable[] = {{".wav", true}, {".flac", true}, {".bin", false},
                                  {".raw", false}, {".pcm", false}, {".cdr", false}};

std::string stemOf(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string base = name.substr(name.rfind('/') + 1);
    size_t dot = base.rfind('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

std::string lookedFor(const std::string& stem) {
    std::string list;
    for (size_t i = 0; i < std::size(kPlayable); ++i)
        list += std::string(i == 0 ? "" : i + 1 == std::size(kPlayable) ? " or " : ", ") + stem + kPlayable[i].extension;
    return list;
}

struct ImageFile {
    std::shared_ptr<PcmSource> source;
    bool wave = false;  // opened as WAVE or FLAC
    std::string error;
};

// The files one image has opened, each once however often the image names it: one
// descriptor a distinct file, and no more distinct files than a disc has tracks.
struct OpenedFiles {
    static constexpr size_t kMax = 99;
    std::map<std::string, std::shared_ptr<PcmSource>> byPath;  // "W" or "R", then the path
};

// Every file of an image is found and opened here, for the CUE and the TOC reader alike.
// `wave`: the image calls it a WAVE (or FLAC) file; `audio`: its samples are played, so a
// file under another playable extension stands in for a missing one.
ImageFile openImageFile(OpenedFiles& opened, const std::string& dir, const std::string& name, bool wave,
                        bool audio) {
    std::string where = locate(dir, name);
    if (where.empty() && audio) {
        std::string stem = stemOf(name);
        for (const Playable& p : kPlayable) {
            if (stem.empty()) break;
            where = findIgnoringCase(dir, stem + p.extension);
            if (!where.empty()) {
                wave = p.wave;
                break;
            }
        }
        if (where.empty())
            return {.error = "\"" + name + "\" is not there" + (stem.empty() ? "" : " (nor " + lookedFor(stem) + ")")};
    }
    if (where.empty()) return {.error = "\"" + name + "\" is not there"};
    std::string key = (wave ? "W" : "R") + where;
    if (auto known = opened.byPath.find(key); known != opened.byPath.end()) return {.source = known->second, .wave = wave};
    if (opened.byPath.size() == OpenedFiles::kMax)
        return {.error = "more than " + std::to_string(OpenedFiles::kMax) + " files"};
    PcmOpen pcm = wave ? openWaveOrFlac(where) : openRawFile(where);
    if (!pcm.source) return {.error = pcm.error};
    std::shared_ptr<PcmSource> source = std::move(pcm.source);
    opened.byPath.emplace(key, source);
    return {.source = source, .wave = wave};
}

// The text of a CUE sheet or TOC file: a regular file of at most 1 MB, never waited on.
bool readImageText(const std::string& path, const char* kind, std::string& text, std::string& error) {
    RegularFile file = openRegularFile(path);
    if (!file.fd.ok()) {
        error = "\"" + path + "\" cannot be read";
        return false;
    }
    if (file.size > uint64_t(kMaxSheetBytes)) {
        error = "\"" + path + "\" is too large for a " + kind;
        return false;
    }
    if (!readAll(file.fd.get(), size_t(kMaxSheetBytes), text)) {
        error = "\"" + path + "\" cannot be read";
        return false;
    }
    return true;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

void logNote(const std::string& path, const std::string& note) {
    std::fprintf(stderr, "korva: \"%s\", %s\n", path.c_str(), note.c_str());
}

Media imageMedia(void*) { return Media::Present; }

bool imageReadToc(void* self, Toc* toc) {
    *toc = static_cast<Image*>(self)->disc.toc;
    return true;
}

// Reads `n` samples of a segment from sample `from` of it into `dest`.
bool readSegment(Image& img, const ImageSegment& seg, uint64_t from, uint64_t n, int16_t* dest) {
    PcmSource& file = *img.files[size_t(seg.file)];
    auto* bytes = reinterpret_cast<uint8_t*>(dest);
    uint64_t done = 0;
    while (done < n) {
        uint64_t at = from + done;
        uint64_t run = n - done;
        uint64_t offset = seg.byteOffset + at * 4;
        if (seg.sectorSize != kBytesPerFrame) {
            // Sectors with sub-channel data behind the audio: the audio part of each.
            run = std::min(run, kSamplesPerFrame - at % kSamplesPerFrame);
            offset = seg.byteOffset + at / kSamplesPerFrame * seg.sectorSize + at % kSamplesPerFrame * 4;
        }
        if (!file.read(offset, size_t(run) * 4, bytes + done * 4)) return false;
        done += run;
    }
    for (size_t i = 0; i < size_t(n) * 2; ++i) {
        uint8_t lo = bytes[2 * i], hi = bytes[2 * i + 1];
        if (seg.swap) std::swap(lo, hi);
        dest[i] = int16_t(uint16_t(lo | hi << 8));
    }
    return true;
}

bool imageReadAudio(void* self, uint32_t lba, uint32_t count, int16_t* out) {
    auto* img = static_cast<Image*>(self);
    std::lock_guard g(img->readLock);
    const auto& segs = img->disc.segments;
    const uint64_t first = uint64_t(lba) * kSamplesPerFrame;
    const uint64_t end = first + uint64_t(count) * kSamplesPerFrame;
    uint64_t at = first;
    while (at < end) {
        int16_t* dest = out + (at - first) * 2;
        auto it = std::upper_bound(segs.begin(), segs.end(), at, [](uint64_t v, const ImageSegment& s) { return v < s.start; });
        uint64_t next = it == segs.end() ? end : std::min(end, it->start);
        if (it == segs.begin() || at >= std::prev(it)->start + std::prev(it)->length) {
            std::memset(dest, 0, size_t(next - at) * 4);  // between segments or outside the disc
            at = next;
            continue;
        }
        const ImageSegment& seg = *std::prev(it);
        uint64_t run = std::min(end, seg.start + seg.length) - at;
        if (seg.file < 0 || !seg.audio) {
            std::memset(dest, 0, size_t(run) * 4);
        } else if (!readSegment(*img, seg, at - seg.start, run, dest)) {
            return false;
        }
        at += run;
    }
    return true;
}

bool imageTray(void*) { return true; }
void imageDestroy(void* self) { delete static_cast<Image*>(self); }

// CUE and TOC images alike: their discs are laid out the same way.
const DriveClass imageClass = {
    .name = "disc image",
    .virtualTray = true,
    // A read that blocks (a file on a stale network mount) holds up no question of the
    // disc's.
    .ownLocking = true,
    .media = imageMedia,
    .readToc = imageReadToc,
    .readAudio = imageReadAudio,
    .eject = imageTray,
    .closeTray = imageTray,
    .destroy = imageDestroy,
};

}  // namespace

DriveOpen openCueImage(const std::string& path) {
    std::string text, error;
    if (!readImageText(path, "CUE sheet", text, error)) return {.error = error};
    CueParse parsed = parseCueSheet(text);
    if (!parsed.error.empty()) return {.error = "\"" + path + "\", " + parsed.error};
    for (const std::string& n : parsed.notes) logNote(path, n);

    std::string dir = directoryOf(path);
    auto image = std::make_unique<Image>();
    std::vector<uint64_t> sizes;
    std::vector<bool> bigEndian;
    OpenedFiles opened;
    for (const CueFile& f : parsed.sheet.files) {
        ImageFile file = openImageFile(opened, dir, f.name, f.type == CueFileType::Wave, true);
        if (!file.source) return {.error = "\"" + path + "\", line " + std::to_string(f.line) + ": " + file.error};
        sizes.push_back(file.source->bytes());
        bigEndian.push_back(f.type == CueFileType::Motorola && !file.wave);
        image->files.push_back(std::move(file.source));
    }
    CueLayout layout = layoutCueSheet(parsed.sheet, sizes, bigEndian);
    if (!layout.error.empty()) return {.error = "\"" + path + "\", " + layout.error};
    image->disc = std::move(layout.disc);
    return {.drive = std::make_unique<Drive>(imageClass, image.release())};
}

DriveOpen openTocImage(const std::string& path) {
    std::string text, error;
    if (!readImageText(path, "TOC file", text, error)) return {.error = error};
    TocParse parsed = parseTocFile(text);
    if (!parsed.error.empty()) return {.error = "\"" + path + "\", " + parsed.error};

    std::string dir = directoryOf(path);
    auto image = std::make_unique<Image>();
    std::vector<uint64_t> sizes;
    std::vector<bool> wave;
    OpenedFiles opened;
    for (const TocFileRef& f : parsed.sheet.files) {
        ImageFile file = openImageFile(opened, dir, f.name, f.wave, f.audio);
        if (!file.source) return {.error = "\"" + path + "\", line " + std::to_string(f.line) + ": " + file.error};
        sizes.push_back(file.source->bytes());
        wave.push_back(file.wave);
        image->files.push_back(std::move(file.source));
    }
    ImageLayoutResult layout = layoutTocFile(parsed.sheet, sizes, wave);
    if (!layout.error.empty()) return {.error = "\"" + path + "\", " + layout.error};
    image->disc = std::move(layout.disc);
    return {.drive = std::make_unique<Drive>(imageClass, image.release())};
}

}  // namespace korva::mm
