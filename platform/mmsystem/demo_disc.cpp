#include "platform/mmsystem/demo_disc.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/mmsystem/demo_songs.h"

namespace korva::mm {
namespace {

using namespace demo;

// The synthesis, each sample the same function of time as ever, made cheaply: within a
// sector, a tone whose phase grows by the same step each sample turns by a rotation, and a
// decay is multiplied by its factor each sample; both start again exactly at each sector,
// at each new note or beat, so any sector is made on its own and the samples come out as
// the closed form's, but for the last bit now and then.

constexpr uint64_t kSectorSamples = 588;

// The frequency of every MIDI note.
const std::array<double, 128>& noteFrequencies() {
    static const std::array<double, 128> table = [] {
        std::array<double, 128> t{};
        for (int m = 0; m < 128; ++m) t[size_t(m)] = 440.0 * std::pow(2.0, (m - 69) / 12.0);
        return t;
    }();
    return table;
}
double freqOf(int midi) { return noteFrequencies()[size_t(std::clamp(midi, 0, 127))]; }

// Whether sample `n` carries on from `last` under the same `key` without a fresh start.
bool carriesOn(uint64_t key, uint64_t n, uint64_t lastKey, uint64_t last) {
    return key == lastKey && n == last + 1 && n % kSectorSamples != 0;
}

// exp(rate * x), x growing by one sample's time each sample under one key.
struct Decay {
    uint64_t key = UINT64_MAX, last = UINT64_MAX;
    double value = 0, factor = 0;
    double at(uint64_t k, uint64_t n, double x, double rate) {
        if (carriesOn(k, n, key, last)) {
            value *= factor;
        } else {
            value = std::exp(rate * x);
            factor = std::exp(rate / kRate);
            key = k;
        }
        last = n;
        return value;
    }
};

// sin and cos of a phase growing by `step` each sample under one key.
struct Rotor {
    uint64_t key = UINT64_MAX, last = UINT64_MAX;
    double s = 0, c = 1, ds = 0, dc = 1;
    void at(uint64_t k, uint64_t n, double phase, double step) {
        if (carriesOn(k, n, key, last)) {
            double s2 = s * dc + c * ds;
            c = c * dc - s * ds;
            s = s2;
        } else {
            s = std::sin(phase);
            c = std::cos(phase);
            ds = std::sin(step);
            dc = std::cos(step);
            key = k;
        }
        last = n;
    }
};

// sin p + 0.45 b sin 2p + 0.2 b sin 3p from sin p and cos p.
double toneOf(double s, double c, double bright) {
    return s + bright * 0.45 * (2 * s * c) + bright * 0.2 * (s * (3 - 4 * s * s));
}

// tanh by cubic Hermite interpolation in a table (its slope is 1 - tanh^2).
double softLimit(double x) {
    constexpr int kSteps = 1024;  // per unit
    constexpr double kTop = 8;
    static const std::array<double, size_t(kTop * kSteps) + 2> table = [] {
        std::array<double, size_t(kTop * kSteps) + 2> t{};
        for (size_t i = 0; i < t.size(); ++i) t[i] = std::tanh(double(i) / kSteps);
        return t;
    }();
    double a = std::fabs(x);
    if (a >= kTop) return std::tanh(x);
    double pos = a * kSteps;
    auto i = size_t(pos);
    double u = pos - double(i), h = 1.0 / kSteps;
    double y0 = table[i], y1 = table[i + 1];
    double d0 = 1 - y0 * y0, d1 = 1 - y1 * y1;
    double u2 = u * u, u3 = u2 * u;
    double y = (2 * u3 - 3 * u2 + 1) * y0 + (u3 - 2 * u2 + u) * h * d0 + (-2 * u3 + 3 * u2) * y1 + (u3 - u2) * h * d1;
    return x < 0 ? -y : y;
}

// Rounded half away from zero, as lround does, without its call.
int16_t toSample(double v) {
    double x = softLimit(v * 1.8) * 30000;
    return int16_t(x < 0 ? -int(0.5 - x) : int(x + 0.5));
}

// The state a song's samples carry from one to the next.
struct Voice {
    std::array<Rotor, 3> pad;
    Decay padSwell, bassPluck, noteDecay, echoDecay, kickPitch, kickDecay, snareDecay, hatDecay;
    Rotor bass, vibrato, snareTone;
    int chord_ = -1000, bassMidi_ = 0;
    std::array<int, 3> padMidi_{};
    int eighth_ = -1, step_ = -1, onset_ = 0;
    double melodyFreq_ = 0;

    Stereo sample(const Song& s, uint64_t n) {
        double t = double(n) / kRate;
        double beatLen = 60.0 / s.bpm;
        double beat = t / beatLen;
        int bar = int(beat / s.beatsPerBar);
        double inBar = beat - bar * s.beatsPerBar;  // beats into the bar
        int chord = s.chords[size_t(bar % 4)];
        Stereo out;

        // Pad: the bar's triad, swelling in and fading over the bar.
        double barT = inBar * beatLen;
        double padEnv = std::min(1.0, barT * 4) * (0.6 + 0.4 * padSwell.at(uint64_t(bar), n, barT, -1.5));
        if (chord != chord_) {  // the notes of a new chord
            chord_ = chord;
            for (int k = 0; k < 3; ++k) padMidi_[size_t(k)] = noteOf(s, chord + 2 * k) - 12 * (k == 0);
            bassMidi_ = noteOf(s, chord) - 24;
        }
        for (int k = 0; k < 3; ++k) {
            int midi = padMidi_[size_t(k)];
            double f = freqOf(midi);
            Rotor& r = pad[size_t(k)];
            r.at(uint64_t(midi), n, kTwoPi * f * t, kTwoPi * f / kRate);
            out.add(0.07 * padEnv * toneOf(r.s, r.c, 0.3), k - 1.0);
        }

        // Bass: the chord's root on every beat, plucked.
        double whole = std::floor(inBar);
        double beatT = (inBar - whole) * beatLen;
        uint64_t beatKey = uint64_t(bar) * 16 + uint64_t(whole);
        double fb = freqOf(bassMidi_);
        bass.at(beatKey, n, kTwoPi * fb * beatT, kTwoPi * fb / kRate);
        out.add(0.22 * bassPluck.at(beatKey, n, beatT, -5) * toneOf(bass.s, bass.c, 0.6), 0.0);

        // Melody: eighth notes over two-bar phrases, alternating two patterns.
        int eighth = int(beat * 2);
        if (eighth != eighth_) {  // the note sounding in a new eighth
            eighth_ = eighth;
            int phraseLen = 4 * s.beatsPerBar;  // two bars of eighths
            int phrasePos = eighth % phraseLen;
            const auto& pattern = (bar / 2) % 2 == 0 ? s.melodyA : s.melodyB;
            int start = phrasePos;
            while (start > 0 && pattern[size_t(start)] == -2) --start;
            step_ = pattern[size_t(start)];
            onset_ = eighth - phrasePos + start;
            if (step_ >= 0) {
                int onsetChord = s.chords[size_t((onset_ / (2 * s.beatsPerBar)) % 4)];
                melodyFreq_ = freqOf(noteOf(s, onsetChord + step_) + 12);
            }
        }
        if (step_ >= 0) {
            int onset = onset_;
            auto noteKey = uint64_t(onset);
            double noteT = t - double(onset) * beatLen / 2;
            double env = std::min(1.0, noteT * 100) * noteDecay.at(noteKey, n, noteT, -2.2);
            vibrato.at(noteKey, n, kTwoPi * 5.5 * noteT, kTwoPi * 5.5 / kRate);
            double f = melodyFreq_ * (1.0 + 0.003 * vibrato.s);
            double p = kTwoPi * f * noteT;
            out.add(0.16 * env * toneOf(std::sin(p), std::cos(p), s.brightness), 0.25);
            // A soft echo of the melody, three eighths later, on the other side.
            double echoT = noteT - 1.5 * beatLen;
            if (echoT > 0)
                out.add(0.05 * echoDecay.at(noteKey, n, echoT, -2.2) * std::sin(kTwoPi * f * echoT), -0.5);
        }

        // Drums, from one bar's pattern of sixteenths.
        int sixteenth = int(inBar * 4);
        double hitT = (inBar * 4 - sixteenth) * beatLen / 4;
        uint64_t hitKey = uint64_t(bar) * 64 + uint64_t(sixteenth);
        if (s.kick[sixteenth] == 'x') {
            double f = 45 + 80 * kickPitch.at(hitKey, n, hitT, -30);
            out.add(0.35 * kickDecay.at(hitKey, n, hitT, -9) * std::sin(kTwoPi * f * hitT), 0.0);
        }
        if (s.snare[sixteenth] == 'x') {
            snareTone.at(hitKey, n, kTwoPi * 185 * hitT, kTwoPi * 185 / kRate);
            out.add(snareDecay.at(hitKey, n, hitT, -22) * (0.12 * noise(n) + 0.08 * snareTone.s), 0.1);
        }
        if (s.hat[sixteenth] == 'x') out.add(0.035 * hatDecay.at(hitKey, n, hitT, -70) * (noise(n) - noise(n + 1)), -0.3);

        // Fade in and out at the ends of the piece.
        double fade = std::min({1.0, t * (1 / 0.3), std::max(0.0, (s.seconds - 1.5 - t) * 0.4)});
        out.l *= fade;
        out.r *= fade;
        return out;
    }
};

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
    Voice voice;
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
        Stereo v = voice.sample(kSongs[song], n - songStart);
        out[2 * i] = toSample(v.l);
        out[2 * i + 1] = toSample(v.r);
    }
}

}  // namespace korva::mm
