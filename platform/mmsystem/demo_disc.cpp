#include "platform/mmsystem/demo_disc.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korva::mm {
namespace {

constexpr double kRate = 44100.0;
constexpr double kTwoPi = 6.283185307179586;

// One piece: a key, a chord progression of one chord a bar, a melody drawn from each bar's
// chord with a pattern of steps, a bass line and a drum pattern, all as plain data. Every
// sample is a closed-form function of time, so any sector can be made on its own.
struct Song {
    const char* title;
    double bpm;
    int beatsPerBar;
    int root;                      // MIDI note of the key's tonic
    bool minor;
    std::array<int, 4> chords;     // scale degree of each bar's chord (0-based)
    // Melody steps per eighth note over two bars (the first 4 * beatsPerBar are used), in
    // scale steps above the chord's root; -1 is a rest, -2 holds the previous note.
    std::array<int, 16> melodyA;
    std::array<int, 16> melodyB;
    const char* kick;   // per sixteenth of one bar: 'x' hit, '.' none
    const char* snare;
    const char* hat;
    double seconds;
    double brightness;  // harmonics of the lead
};

const std::array<Song, 5> kSongs = {{
    {"Morning", 96, 4, 60, false, {0, 4, 5, 3},
     {4, -2, 2, 0, 2, -2, 4, 7, 6, -2, 4, -1, 2, 4, 2, 1},
     {7, -2, 6, 4, 2, -2, 4, -2, 0, -2, 1, 2, 0, -2, -1, -1},
     "x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", 32, 0.5},
    {"Dusk", 76, 4, 57, true, {0, 5, 2, 6},
     {0, -2, -2, 2, 4, -2, -2, -1, 4, -2, 2, -2, 1, -2, -2, -1},
     {7, -2, -2, 6, 4, -2, 2, -2, 0, -2, -2, -2, -1, -1, -1, -1},
     "x.......x.......", "....x.......x...", "..x...x...x...x.", 36, 0.3},
    {"Waltz", 132, 3, 65, false, {0, 3, 4, 0},
     {0, 2, 4, -2, 4, 2, 7, -2, 6, 4, 2, -2, 0, 0, 0, 0},
     {4, 5, 7, -2, 6, 4, 2, -2, 1, 2, 0, -2, -1, -1, -1, -1},
     "x...........", "....x...x...", "..x.x.x.x.x.", 28, 0.7},
    {"Run", 120, 4, 62, false, {0, 5, 1, 4},
     {0, 2, 4, 2, 7, 4, 2, 4, 1, 3, 5, 3, 6, 5, 4, 2},
     {4, -2, 7, -2, 6, 4, 5, 6, 7, -2, 4, -2, 2, 1, 0, -1},
     "x.....x.x.......", "....x.......x..x", "xxxxxxxxxxxxxxxx", 26, 0.9},
    {"Lullaby", 66, 4, 67, false, {0, 2, 3, 4},
     {4, -2, -2, -2, 2, -2, 0, -2, 2, -2, -2, -2, 4, -2, -2, -1},
     {5, -2, -2, 4, 2, -2, -2, -2, 1, -2, -2, -2, 0, -2, -2, -1},
     "................", "................", "................", 30, 0.2},
}};

constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};

// The MIDI note of scale step `step` (any integer) in a song's key.
int noteOf(const Song& s, int step) {
    const auto& scale = s.minor ? kMinor : kMajor;
    int octave = (step >= 0 ? step / 7 : (step - 6) / 7);
    return s.root + 12 * octave + scale[size_t(step - 7 * octave)];
}

double freqOf(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Deterministic noise in [-1, 1] from a sample number.
double noise(uint64_t n) {
    n ^= n >> 33;
    n *= 0xff51afd7ed558ccdULL;
    n ^= n >> 33;
    n *= 0xc4ceb9fe1a85ec53ULL;
    n ^= n >> 33;
    return double(n & 0xFFFFFF) / double(0x7FFFFF) - 1.0;
}

double tone(double freq, double t, double bright) {
    double p = kTwoPi * freq * t;
    return std::sin(p) + bright * 0.45 * std::sin(2 * p) + bright * 0.2 * std::sin(3 * p);
}

struct Stereo {
    double l = 0, r = 0;
    void add(double v, double pan) {  // pan -1 left .. 1 right
        l += v * (1 - pan) * 0.5;
        r += v * (1 + pan) * 0.5;
    }
};

Stereo songSample(const Song& s, uint64_t n) {
    double t = double(n) / kRate;
    double beatLen = 60.0 / s.bpm;
    double beat = t / beatLen;
    int bar = int(beat / s.beatsPerBar);
    double inBar = beat - bar * s.beatsPerBar;  // beats into the bar
    int chord = s.chords[size_t(bar % 4)];
    Stereo out;

    // Pad: the bar's triad, swelling in and fading over the bar.
    double barT = inBar * beatLen;
    double padEnv = std::min(1.0, barT / 0.25) * (0.6 + 0.4 * std::exp(-barT * 1.5));
    for (int k = 0; k < 3; ++k) {
        int midi = noteOf(s, chord + 2 * k) - 12 * (k == 0);
        out.add(0.07 * padEnv * tone(freqOf(midi), t, 0.3), k - 1.0);
    }

    // Bass: the chord's root on every beat, plucked.
    double beatT = (inBar - std::floor(inBar)) * beatLen;
    out.add(0.22 * std::exp(-beatT * 5) * tone(freqOf(noteOf(s, chord) - 24), beatT, 0.6), 0.0);

    // Melody: eighth notes over two-bar phrases, alternating two patterns.
    int eighth = int(beat * 2);
    int phraseLen = 4 * s.beatsPerBar;  // two bars of eighths
    int phrasePos = eighth % phraseLen;
    const auto& pattern = (bar / 2) % 2 == 0 ? s.melodyA : s.melodyB;
    int start = phrasePos;
    while (start > 0 && pattern[size_t(start)] == -2) --start;
    int step = pattern[size_t(start)];
    if (step >= 0) {
        int onset = eighth - phrasePos + start;
        int onsetChord = s.chords[size_t((onset / (2 * s.beatsPerBar)) % 4)];
        double noteT = t - double(onset) * beatLen / 2;
        double env = std::min(1.0, noteT / 0.01) * std::exp(-noteT * 2.2);
        double vibrato = 1.0 + 0.003 * std::sin(kTwoPi * 5.5 * noteT);
        double f = freqOf(noteOf(s, onsetChord + step) + 12) * vibrato;
        out.add(0.16 * env * tone(f, noteT, s.brightness), 0.25);
        // A soft echo of the melody, three eighths later, on the other side.
        double echoT = noteT - 1.5 * beatLen;
        if (echoT > 0) out.add(0.05 * std::exp(-echoT * 2.2) * std::sin(kTwoPi * f * echoT), -0.5);
    }

    // Drums, from one bar's pattern of sixteenths.
    int sixteenth = int(inBar * 4);
    double hitT = (inBar * 4 - sixteenth) * beatLen / 4;
    if (s.kick[sixteenth] == 'x') {
        double f = 45 + 80 * std::exp(-hitT * 30);
        out.add(0.35 * std::exp(-hitT * 9) * std::sin(kTwoPi * f * hitT), 0.0);
    }
    if (s.snare[sixteenth] == 'x')
        out.add(std::exp(-hitT * 22) * (0.12 * noise(n) + 0.08 * std::sin(kTwoPi * 185 * hitT)), 0.1);
    if (s.hat[sixteenth] == 'x') out.add(0.035 * std::exp(-hitT * 70) * (noise(n) - noise(n + 1)), -0.3);

    // Fade in and out at the ends of the piece.
    double fade = std::min({1.0, t / 0.3, std::max(0.0, (s.seconds - 1.5 - t) / 2.5)});
    out.l *= fade;
    out.r *= fade;
    return out;
}

int16_t toSample(double v) {
    v = std::tanh(v * 1.8);  // soft limit
    return int16_t(std::lround(v * 30000));
}

uint32_t songFrames(const Song& s) { return uint32_t(s.seconds * 75); }

Media demoMedia(void*) { return Media::Present; }

bool demoReadToc(void*, Toc* toc) {
    *toc = Toc{};
    toc->title = "Demo Disc";
    toc->performer = "KORVA";
    uint32_t at = 0;
    for (const Song& s : kSongs) {
        toc->tracks.push_back(TocTrack{.start = at, .audio = true, .title = s.title, .performer = "KORVA"});
        at += songFrames(s);
    }
    toc->leadout = at;
    return true;
}

bool demoReadAudio(void*, uint32_t lba, uint32_t count, int16_t* out) {
    renderDemoSectors(lba, count, out);
    return true;
}

bool demoTray(void*) { return true; }
void demoDestroy(void*) {}

const DriveClass demoDriveClass = {
    .name = "demo disc",
    .virtualTray = true,
    .media = demoMedia,
    .readToc = demoReadToc,
    .readAudio = demoReadAudio,
    .eject = demoTray,
    .closeTray = demoTray,
    .destroy = demoDestroy,
};

}  // namespace

std::unique_ptr<Drive> openDemoDisc() { return std::make_unique<Drive>(demoDriveClass, nullptr); }

void renderDemoSectors(uint32_t lba, uint32_t count, int16_t* out) {
    uint64_t first = uint64_t(lba) * kSamplesPerFrame;
    uint64_t total = uint64_t(count) * kSamplesPerFrame;
    size_t song = 0;
    uint64_t songStart = 0;
    for (uint64_t i = 0; i < total; ++i) {
        uint64_t n = first + i;
        while (song < kSongs.size() && n >= songStart + uint64_t(songFrames(kSongs[song])) * kSamplesPerFrame) {
            songStart += uint64_t(songFrames(kSongs[song])) * kSamplesPerFrame;
            ++song;
        }
        if (song >= kSongs.size()) {
            out[2 * i] = out[2 * i + 1] = 0;
            continue;
        }
        Stereo v = songSample(kSongs[song], n - songStart);
        out[2 * i] = toSample(v.l);
        out[2 * i + 1] = toSample(v.r);
    }
}

}  // namespace korva::mm
