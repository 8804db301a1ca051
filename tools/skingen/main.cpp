// skingen: draws the skin's bitmaps and icons into a directory (normally resources/).
// Run by hand after changing a picture; the files it writes are committed.
#include <cstdio>
#include <string>

#include "tools/skingen/canvas.h"
#include "tools/skingen/pictures.h"

using namespace skingen;

// Exits with 2 for wrong usage, 1 if a file could not be written and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen OUTPUT_DIRECTORY\n");
        return 2;
    }
    // The directory must exist already, since opening a file for writing does not create it.
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = true;
    // writeFile() stands before && ok so that it runs even after an earlier failure: the remaining
    // files are still written, and ok stays false once it has been false.
    auto bmp = [&](const char* name, const Canvas& c) { ok = writeFile(dir + name, encodeBmp(c)) && ok; };
    auto ico = [&](const char* name, const Canvas& c) { ok = writeFile(dir + name, encodeIco(c)) && ok; };

    bmp("lumitone.bmp", drawTile());
    bmp("digits.bmp", drawDigits());
    bmp("playback.bmp", drawPlayback());
    bmp("controls.bmp", drawControls());
    bmp("tracks.bmp", drawTracks());
    const struct {
        Lamp lamp;
        const char* on;
        const char* off;
    } lamps[] = {
        {Lamp::Repeat, "repon.bmp", "repoff.bmp"}, {Lamp::Random, "randon.bmp", "randoff.bmp"},
        {Lamp::Scan, "scanon.bmp", "scanoff.bmp"}, {Lamp::Program, "progon.bmp", "progoff.bmp"},
        {Lamp::A, "aon.bmp", "aoff.bmp"},          {Lamp::AB, "abon.bmp", "aboff.bmp"},
        {Lamp::B, "bon.bmp", "boff.bmp"},
    };
    for (const auto& l : lamps) {
        bmp(l.on, drawLamp(l.lamp, true));
        bmp(l.off, drawLamp(l.lamp, false));
    }
    bmp("lockon.bmp", drawLock(true));
    bmp("lockoff.bmp", drawLock(false));
    bmp("logo0.bmp", drawLogo());
    // The first flag chooses the pause bars instead of the play triangle and the second the
    // pressed look, so iconplay.ico shows pause.
    ico("lumitone.ico", drawIcon(false, false));
    ico("iconplay.ico", drawIcon(true, false));
    ico("iconnormdn.ico", drawIcon(false, true));
    ico("iconplaydn.ico", drawIcon(true, true));

    // Checked once at the end, so the message names the directory and not the file that failed.
    if (!ok) {
        std::fprintf(stderr, "skingen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
