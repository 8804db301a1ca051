// The demo disc's pieces as plain data, and what their synthesis shares.
#pragma once

#include <array>
#include <cstdint>

namespace korva::mm::demo {

constexpr double kRate = 44100.0;
constexpr double kTwoPi = 6.283185307179586;

// One piece: a key, a chord progression of one chord a bar, a melody drawn from each bar's
// chord with a pattern of steps, a bass line and a drum pattern, all as plain data. Every
// sample is a function of its time alone, so any sector can be made on its own.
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

inline const std::array<Song, 5> kSongs = {{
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
inline int noteOf(const Song& s, int step) {
    const auto& scale = s.minor ? kMinor : kMajor;
    int octave = (step >= 0 ? step / 7 : (step - 6) / 7);
    return s.root + 12 * octave + scale[size_t(step - 7 * octave)];
}

// Deterministic noise in [-1, 1] from a sample number.
inline double noise(uint64_t n) {
    n ^= n >> 33;
    n *= 0xff51afd7ed558ccdULL;
    n ^= n >> 33;
    n *= 0xc4ceb9fe1a85ec53ULL;
    n ^= n >> 33;
    return double(n & 0xFFFFFF) / double(0x7FFFFF) - 1.0;
}

struct Stereo {
    double l = 0, r = 0;
    void add(double v, double pan) {  // pan -1 left .. 1 right
        l += v * (1 - pan) * 0.5;
        r += v * (1 + pan) * 0.5;
    }
};

inline uint32_t songFrames(const Song& s) { return uint32_t(s.seconds * 75); }

}  // namespace korva::mm::demo
