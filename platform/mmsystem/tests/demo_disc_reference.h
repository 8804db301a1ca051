// The demo disc's first synthesis, each sample a closed-form function of time with its own
// calls of sin, exp and pow: what the disc's cheaper synthesis must sound like.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/mmsystem/demo_songs.h"

namespace korva::mm::reference {

using namespace korva::mm::demo;

inline double freqOf(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

inline double tone(double freq, double t, double bright) {
    double p = kTwoPi * freq * t;
    return std::sin(p) + bright * 0.45 * std::sin(2 * p) + bright * 0.2 * std::sin(3 * p);
}

// The melody as a score: every note (or rest) of a song in order, written out from its
// patterns phrase by phrase, each with the eighth it starts on and the chord of its bar. A
// hold lengthens the note before it; a hold that opens a phrase is silence.
struct Note {
    int onset, step, chord;
};

inline std::vector<Note> scoreOf(const Song& s) {
    const int eighthsPerBar = 2 * s.beatsPerBar;
    const int phraseLen = 2 * eighthsPerBar;
    const int eighths = int(s.seconds * s.bpm / 60.0 * 2) + phraseLen;
    std::vector<Note> score;
    for (int phrase = 0; phrase * phraseLen < eighths; ++phrase) {
        const auto& pattern = phrase % 2 == 0 ? s.melodyA : s.melodyB;
        for (int i = 0; i < phraseLen; ++i) {
            int at = phrase * phraseLen + i;
            int chord = s.chords[size_t((at / eighthsPerBar) % 4)];
            if (i == 0 && pattern[0] == -2)
                score.push_back({at, -1, chord});
            else if (pattern[size_t(i)] != -2)
                score.push_back({at, pattern[size_t(i)], chord});
        }
    }
    return score;
}

// The note sounding at `eighth`: the last to start on or before it.
inline const Note* noteAt(const Song& s, int eighth) {
    static std::map<const Song*, std::vector<Note>> scores;
    auto it = scores.find(&s);
    if (it == scores.end()) it = scores.emplace(&s, scoreOf(s)).first;
    const std::vector<Note>& score = it->second;
    auto after = std::upper_bound(score.begin(), score.end(), eighth, [](int e, const Note& n) { return e < n.onset; });
    return after == score.begin() ? nullptr : &*(after - 1);
}

inline Stereo songSample(const Song& s, uint64_t n) {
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

    // Melody: eighth notes over two-bar phrases, alternating two patterns, the note
    // sounding at this eighth taken from the song's score.
    int eighth = int(beat * 2);
    if (const Note* note = noteAt(s, eighth); note && note->step >= 0) {
        double noteT = t - double(note->onset) * beatLen / 2;
        double env = std::min(1.0, noteT / 0.01) * std::exp(-noteT * 2.2);
        double vibrato = 1.0 + 0.003 * std::sin(kTwoPi * 5.5 * noteT);
        double f = freqOf(noteOf(s, note->chord + note->step) + 12) * vibrato;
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

inline int16_t toSample(double v) {
    v = std::tanh(v * 1.8);  // soft limit
    return int16_t(std::lround(v * 30000));
}


}  // namespace korva::mm::reference
