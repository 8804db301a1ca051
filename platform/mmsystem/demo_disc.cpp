#include "platform/mmsystem/demo_disc.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "platform/mmsystem/demo_songs.h"

namespace korva::mm {
namespace {

using namespace demo;

// The synthesis, each sample the same function of time as ever, made cheaply a sector at a
// time: the sector is cut into runs over which a part's note, beat or hit stays the same,
// and each run is made in a tight loop, a tone whose phase grows by the same step each
// sample turned by a rotation, a decay multiplied by its factor each sample, and the
// phases that do not grow evenly (the melody's vibrato, the kick's falling pitch) through
// an inline sine. Every run starts from the closed form at its first sample, so any sector
// is made on its own and the samples come out as the closed form's, but for the last bit
// now and then.

constexpr size_t kSectorSamples = 588;
constexpr double kDt = 1 / kRate;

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

// Turns the phase (s, c) = (sin a, cos a) on by the step (ds, dc) = (sin d, cos d): a
// steady tone's next sample without a call.
inline void turn(double& s, double& c, double ds, double dc) {
    double s2 = s * dc + c * ds;
    c = c * dc - s * ds;
    s = s2;
}

// sin and cos of x to within a few units in the last place for |x| below 2^20 (a phase of
// a few seconds of sound), without a call: the quarter turn by three parts of pi/2, then
// polynomials on [-pi/4, pi/4].
inline void sinCos(double x, double& s, double& c) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
    double q = (x * 0.63661977236758134308 + kShift) - kShift;
    double r = x - q * 1.57079632673412561417e+00;
    r -= q * 6.07710050630396597660e-11;
    r -= q * 2.02226624879595063154e-21;
    double z = r * r;
    double sr = r + r * z * (-1.66666666666666324348e-01 + z * (8.33333333332248946124e-03 + z * (-1.98412698298579493134e-04 + z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
    double cr = 1.0 - 0.5 * z + z * z * (4.16666666666666019037e-02 + z * (-1.38888888888741095749e-03 + z * (2.48015872894767294178e-05 + z * (-2.75573143513906633035e-07 + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
    auto quadrant = int64_t(q) & 3;
    s = quadrant == 0 ? sr : quadrant == 1 ? cr : quadrant == 2 ? -sr : -cr;
    c = quadrant == 0 ? cr : quadrant == 1 ? -sr : quadrant == 2 ? -cr : sr;
}
inline double sine(double x) {
    double s, c;
    sinCos(x, s, c);
    return s;
}

// sin p + 0.45 b sin 2p + 0.2 b sin 3p from sin p and cos p, as
// sin p (1 + 0.6 b + 0.9 b cos p - 0.8 b sin^2 p).
struct Tone {
    double a, b, c;
    explicit Tone(double bright) : a(1 + 0.6 * bright), b(0.9 * bright), c(-0.8 * bright) {}
    double operator()(double s, double co) const { return s * (a + b * co + c * s * s); }
};

// round(30000 tanh(1.8 v)), half away from zero, without tanh: a linear reading of a
// table of tanh comes within a thousandth of a step of 30000 tanh, so the result is its
// whole part or one more, and the exact point between the two, atanh((k + 0.5) / 30000),
// is in a second table. Made once, at the first sector.
class SoftLimit {
public:
    static const SoftLimit& get() {
        static const SoftLimit* limit = new SoftLimit;
        return *limit;
    }
    int16_t operator()(double v) const {
        double w = v * 1.8;
        double a = std::fabs(w);
        int n = kFull;
        if (a < kTop) {
            double pos = a * kSteps;
            auto i = size_t(pos);
            double y = tanh_[i] + (pos - double(i)) * (tanh_[i + 1] - tanh_[i]);
            int k = std::min(int(y * kFull), kFull - 1);
            n = k + (a >= halfway_[size_t(k)]);
        }
        return int16_t(w < 0 ? -n : n);
    }

private:
    static constexpr int kSteps = 1024;  // per unit
    static constexpr int kTop = 8;       // 30000 tanh(8) rounds to 30000
    static constexpr int kFull = 30000;
    SoftLimit() {
        for (size_t i = 0; i < tanh_.size(); ++i) tanh_[i] = std::tanh(double(i) / kSteps);
        for (size_t k = 0; k < halfway_.size(); ++k) halfway_[k] = std::atanh((double(k) + 0.5) / kFull);
    }
    std::array<double, size_t(kTop * kSteps) + 2> tanh_;
    std::array<double, kFull> halfway_;
};

// Where sample `n` of a song lies in its bars and beats, as the closed form has it.
struct Place {
    double t, beat, inBar;
    int bar;
    Place(const Song& s, uint64_t n) {
        t = double(n) / kRate;
        beat = t / (60.0 / s.bpm);
        bar = int(beat / s.beatsPerBar);
        inBar = beat - bar * s.beatsPerBar;
    }
};

// The end of the run from `a` over which `key` (growing with the sample) stays the same:
// the first sample of [a, end) with another key, or `end`.
template <class Key>
uint64_t runEnd(uint64_t a, uint64_t end, Key key) {
    auto k = key(a);
    if (key(end - 1) == k) return end;
    uint64_t lo = a, hi = end - 1;  // key(lo) == k, key(hi) != k
    while (hi - lo > 1) {
        uint64_t mid = lo + (hi - lo) / 2;
        (key(mid) == k ? lo : hi) = mid;
    }
    return hi;
}

// One sector's sound, left and right, before the fade and the soft limit.
struct SectorMix {
    std::array<double, kSectorSamples> l, r;
};

// One run of a voice: the samples [a, b) of a song, over which its note, beat or hit stays
// the same, with where the first lies and its place in the sector's mix.
struct Run {
    const Song& s;
    Place p;
    uint64_t a, b;
    double *l, *r;  // the mix at sample a
    double beatLen() const { return 60.0 / s.bpm; }
    size_t size() const { return size_t(b - a); }
};

// Calls `voice` on each run of [n0, n0 + count) over which `key` stays the same.
template <class Key, class Voice>
void eachRun(const Song& s, uint64_t n0, size_t count, SectorMix& m, Key key, Voice voice) {
    const uint64_t end = n0 + count;
    for (uint64_t a = n0; a < end;) {
        uint64_t b = runEnd(a, end, key);
        voice(Run{s, Place(s, a), a, b, m.l.data() + (a - n0), m.r.data() + (a - n0)});
        a = b;
    }
}

// Pad: the bar's triad, swelling in and fading over the bar. The first part: it sets the
// mix, the others add to it.
void padRun(const Run& run) {
    const Song& s = run.s;
    const Place& p = run.p;
    int chord = s.chords[size_t(p.bar % 4)];
    double barT0 = p.inBar * run.beatLen();
    double sw = std::exp(barT0 * -1.5), swf = std::exp(-1.5 * kDt);
    std::array<double, 3> rs, rc, ds, dc;
    const Tone padTone(0.3);
    for (size_t k = 0; k < 3; ++k) {
        double f = freqOf(noteOf(s, chord + 2 * int(k)) - 12 * (k == 0));
        sinCos(kTwoPi * f * p.t, rs[k], rc[k]);
        sinCos(kTwoPi * f * kDt, ds[k], dc[k]);
    }
    for (size_t i = 0; i < run.size(); ++i) {
        double barT = barT0 + double(i) * kDt;
        double env = std::min(1.0, barT * 4) * (0.6 + 0.4 * sw);
        sw *= swf;
        // The three notes panned left, centre and right.
        std::array<double, 3> v;
        for (size_t k = 0; k < 3; ++k) {
            v[k] = padTone(rs[k], rc[k]);
            turn(rs[k], rc[k], ds[k], dc[k]);
        }
        run.l[i] = env * (0.07 * v[0] + 0.035 * v[1]);
        run.r[i] = env * (0.035 * v[1] + 0.07 * v[2]);
    }
}

// Bass: the chord's root on every beat, plucked.
void bassRun(const Run& run) {
    const Song& s = run.s;
    const Place& p = run.p;
    double f = freqOf(noteOf(s, s.chords[size_t(p.bar % 4)]) - 24);
    double beatT0 = (p.inBar - std::floor(p.inBar)) * run.beatLen();
    double rs, rc, ds, dc;
    sinCos(kTwoPi * f * beatT0, rs, rc);
    sinCos(kTwoPi * f * kDt, ds, dc);
    double pluck = std::exp(beatT0 * -5), pf = std::exp(-5 * kDt);
    const Tone bassTone(0.6);
    for (size_t i = 0; i < run.size(); ++i) {
        double v = 0.22 * 0.5 * pluck * bassTone(rs, rc);
        run.l[i] += v;
        run.r[i] += v;
        pluck *= pf;
        turn(rs, rc, ds, dc);
    }
}

// Melody: eighth notes over two-bar phrases, alternating two patterns, with a soft echo
// three eighths later on the other side. A held eighth sounds the note it holds on.
void melodyRun(const Run& run) {
    const Song& s = run.s;
    const Place& p = run.p;
    const double beatLen = run.beatLen();
    int eighth = int(p.beat * 2);
    int phraseLen = 4 * s.beatsPerBar;  // two bars of eighths
    int phrasePos = eighth % phraseLen;
    const auto& pattern = (p.bar / 2) % 2 == 0 ? s.melodyA : s.melodyB;
    int start = phrasePos;
    while (start > 0 && pattern[size_t(start)] == -2) --start;
    int step = pattern[size_t(start)];
    if (step < 0) return;
    int onset = eighth - phrasePos + start;
    int onsetChord = s.chords[size_t((onset / (2 * s.beatsPerBar)) % 4)];
    double mf = freqOf(noteOf(s, onsetChord + step) + 12);
    double noteT0 = p.t - double(onset) * beatLen / 2;
    double echoLag = 1.5 * beatLen;
    double decay = std::exp(noteT0 * -2.2), df = std::exp(-2.2 * kDt);
    double echoGain = std::exp(echoLag * 2.2);  // exp(-2.2 echoT) = decay * echoGain
    double vs, vc, vds, vdc;
    sinCos(kTwoPi * 5.5 * noteT0, vs, vc);
    sinCos(kTwoPi * 5.5 * kDt, vds, vdc);
    const Tone tone(s.brightness);
    const double gl = 0.16 * (1 - 0.25) * 0.5, gr = 0.16 * (1 + 0.25) * 0.5;
    const double el = 0.05 * (1 + 0.5) * 0.5, er = 0.05 * (1 - 0.5) * 0.5;
    for (size_t i = 0; i < run.size(); ++i) {
        double noteT = noteT0 + double(i) * kDt;
        double env = std::min(1.0, noteT * 100) * decay;
        double f = mf * (1.0 + 0.003 * vs);
        double ps, pc;
        sinCos(kTwoPi * f * noteT, ps, pc);
        double v = env * tone(ps, pc);
        double l = gl * v, r = gr * v;
        double echoT = noteT - echoLag;
        if (echoT > 0) {
            double e = decay * echoGain * sine(kTwoPi * f * echoT);
            l += el * e;
            r += er * e;
        }
        run.l[i] += l;
        run.r[i] += r;
        decay *= df;
        turn(vs, vc, vds, vdc);
    }
}

// The drums' hits, each from its time into the sixteenth at the run's first sample.
void kickRun(const Run& run, double hitT0) {
    double pitch = std::exp(hitT0 * -30), pf = std::exp(-30 * kDt);
    double decay = std::exp(hitT0 * -9), df = std::exp(-9 * kDt);
    for (size_t i = 0; i < run.size(); ++i) {
        double hitT = hitT0 + double(i) * kDt;
        double f = 45 + 80 * pitch;
        double v = 0.35 * 0.5 * decay * sine(kTwoPi * f * hitT);
        run.l[i] += v;
        run.r[i] += v;
        pitch *= pf;
        decay *= df;
    }
}

void snareRun(const Run& run, double hitT0) {
    double decay = std::exp(hitT0 * -22), df = std::exp(-22 * kDt);
    double rs, rc, ds, dc;
    sinCos(kTwoPi * 185 * hitT0, rs, rc);
    sinCos(kTwoPi * 185 * kDt, ds, dc);
    const double gl = (1 - 0.1) * 0.5, gr = (1 + 0.1) * 0.5;
    for (size_t i = 0; i < run.size(); ++i) {
        double v = decay * (0.12 * noise(run.a + i) + 0.08 * rs);
        run.l[i] += gl * v;
        run.r[i] += gr * v;
        decay *= df;
        turn(rs, rc, ds, dc);
    }
}

void hatRun(const Run& run, double hitT0) {
    double decay = std::exp(hitT0 * -70), df = std::exp(-70 * kDt);
    const double gl = 0.035 * (1 + 0.3) * 0.5, gr = 0.035 * (1 - 0.3) * 0.5;
    double next = noise(run.a);
    for (size_t i = 0; i < run.size(); ++i) {
        double here = next;
        next = noise(run.a + i + 1);
        double v = decay * (here - next);
        run.l[i] += gl * v;
        run.r[i] += gr * v;
        decay *= df;
    }
}

// Drums, from one bar's pattern of sixteenths.
void drumRun(const Run& run) {
    const Song& s = run.s;
    int sixteenth = int(run.p.inBar * 4);
    double hitT0 = (run.p.inBar * 4 - sixteenth) * run.beatLen() / 4;
    if (s.kick[sixteenth] == 'x') kickRun(run, hitT0);
    if (s.snare[sixteenth] == 'x') snareRun(run, hitT0);
    if (s.hat[sixteenth] == 'x') hatRun(run, hitT0);
}

// Every part over the samples [n0, n0 + count) of a song, each run by run, in this order
// (the sums are rounded as they always were).
void mixSector(const Song& s, uint64_t n0, size_t count, SectorMix& m) {
    auto bar = [&](uint64_t n) { return Place(s, n).bar; };
    auto beat = [&](uint64_t n) {
        Place p(s, n);
        return int64_t(p.bar) * 16 + int64_t(std::floor(p.inBar));
    };
    auto eighth = [&](uint64_t n) { return int(Place(s, n).beat * 2); };
    auto hit = [&](uint64_t n) {
        Place p(s, n);
        return int64_t(p.bar) * 64 + int64_t(int(p.inBar * 4));
    };
    eachRun(s, n0, count, m, bar, padRun);
    eachRun(s, n0, count, m, beat, bassRun);
    eachRun(s, n0, count, m, eighth, melodyRun);
    eachRun(s, n0, count, m, hit, drumRun);
}

// The disc itself. Its audio is made as it is read: the engine's read-ahead reads no
// further ahead of the play position than its buffer holds, so only what is about to be
// heard is made, and nothing is made or held while nothing plays. A sector costs some
// 15 microseconds to make.
struct DemoDisc {
    std::atomic<uint64_t> made{0};  // sectors made, for tests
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

bool demoReadAudio(void* self, uint32_t lba, uint32_t count, int16_t* out) {
    renderDemoSectors(lba, count, out);
    static_cast<DemoDisc*>(self)->made.fetch_add(count, std::memory_order_relaxed);
    return true;
}

bool demoTray(void*) { return true; }
void demoDestroy(void* self) { delete static_cast<DemoDisc*>(self); }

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

std::unique_ptr<Drive> openDemoDisc() { return std::make_unique<Drive>(demoDriveClass, new DemoDisc); }

uint64_t demoSectorsMade(const Drive& drive) {
    if (&drive.cls() != &demoDriveClass) return 0;
    return static_cast<const DemoDisc*>(drive.self())->made.load(std::memory_order_relaxed);
}

void renderDemoSectors(uint32_t lba, uint32_t count, int16_t* out) {
    // Every piece is a whole number of sectors: a sector lies in one piece or after all.
    uint32_t songLba = 0;
    size_t song = 0;
    for (uint32_t sector = lba; sector < lba + count; ++sector, out += 2 * kSectorSamples) {
        while (song < kSongs.size() && sector >= songLba + songFrames(kSongs[song])) songLba += songFrames(kSongs[song++]);
        if (song >= kSongs.size()) {
            std::fill(out, out + 2 * kSectorSamples, int16_t(0));
            continue;
        }
        const Song& s = kSongs[song];
        uint64_t n0 = uint64_t(sector - songLba) * kSectorSamples;
        SectorMix m;
        mixSector(s, n0, kSectorSamples, m);
        const SoftLimit& toSample = SoftLimit::get();
        // Fade in and out at the ends of the piece.
        for (size_t i = 0; i < kSectorSamples; ++i) {
            double t = double(n0 + i) / kRate;
            double fade = std::min({1.0, t * (1 / 0.3), std::max(0.0, (s.seconds - 1.5 - t) * 0.4)});
            out[2 * i] = toSample(m.l[i] * fade);
            out[2 * i + 1] = toSample(m.r[i] * fade);
        }
    }
}

}  // namespace korva::mm
