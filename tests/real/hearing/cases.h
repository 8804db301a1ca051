// The plays a user makes, sent to the real CD audio service (korva-cdd, started by the
// client as the player starts it) through the player's MCI calls, each heard on the
// monitor and measured by frame number: where it started, what was lost, what silence
// came between. The recording test asserts on these; the benchmark prints them.
#pragma once

#include <condition_variable>
#include <optional>

#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/service/client_backend.h"
#include "platform/win16/mmsystem.h"
#include "tests/real/hearing/hearing.h"

namespace korva::hearing {

// The disc: kTracks tracks of kSectors sectors.
constexpr int kTracks = 5;
constexpr uint32_t kSectors = 150;
constexpr int64_t kTrackFrames = int64_t(kSectors) * kFramesPerSector;
inline int64_t trackStart(int t) { return (t - 1) * kTrackFrames; }
inline int64_t trackEnd(int t) { return t * kTrackFrames; }  // one past its last frame

// The CD audio device of the service as the player opens it, in TMSF, with the
// notifications it is sent.
class Deck {
public:
    bool open(const std::string& cue, std::string& why) {
        mm::setNotifyHook([this](uint16_t, uint16_t, uint16_t code) {
            std::lock_guard g(lock_);
            codes_.push_back(code);
            changed_.notify_all();
        });
        cdd::useServiceBackend();
        cdd::setClientDrive(cue, "/");
        MCI_OPEN_PARMS open{};
        open.lpstrDeviceType = (LPCSTR)MCI_DEVTYPE_CD_AUDIO;
        if (MCIERROR rc = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open)) {
            why = "the device does not open: " + std::to_string(rc) + " " + cdd::lastOpenMessage();
            return false;
        }
        id_ = open.wDeviceID;
        MCI_SET_PARMS set{};
        set.dwTimeFormat = MCI_FORMAT_TMSF;
        mciSendCommand(id_, MCI_SET, MCI_SET_TIME_FORMAT, &set);
        return true;
    }
    ~Deck() {
        close();
        mm::setNotifyHook({});
    }
    void close() {
        if (!id_) return;
        mciSendCommand(id_, MCI_STOP, 0, nullptr);
        mciSendCommand(id_, MCI_CLOSE, 0, nullptr);
        id_ = 0;
    }

    // A play with notification, as the player sends it: FROM and TO when given.
    uint32_t play(std::optional<uint32_t> from, std::optional<uint32_t> to) {
        MCI_PLAY_PARMS p{};
        p.dwCallback = 1;
        p.dwFrom = from.value_or(0);
        p.dwTo = to.value_or(0);
        DWORD flags = MCI_NOTIFY | (from ? MCI_FROM : 0) | (to ? MCI_TO : 0);
        return mciSendCommand(id_, MCI_PLAY, flags, &p);
    }
    uint32_t pause() { return mciSendCommand(id_, MCI_PAUSE, 0, nullptr); }
    uint32_t stop() { return mciSendCommand(id_, MCI_STOP, 0, nullptr); }
    uint32_t status(uint32_t item) {
        MCI_STATUS_PARMS st{};
        st.dwItem = item;
        mciSendCommand(id_, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &st);
        return st.dwReturn;
    }
    // The position as an absolute frame number of the image (sector-exact).
    int64_t position() {
        uint32_t p = status(MCI_STATUS_POSITION);
        int t = MCI_TMSF_TRACK(p);
        return trackStart(t) +
               int64_t((MCI_TMSF_MINUTE(p) * 60 + MCI_TMSF_SECOND(p)) * 75 + MCI_TMSF_FRAME(p)) * kFramesPerSector;
    }

    size_t notified() {
        std::lock_guard g(lock_);
        return codes_.size();
    }
    // Waits for notification number `n` (counted from 1); its code, or 0.
    uint16_t waitNotify(size_t n, std::chrono::milliseconds limit = 10s) {
        std::unique_lock g(lock_);
        if (!changed_.wait_for(g, limit, [&] { return codes_.size() >= n; })) return 0;
        return codes_[n - 1];
    }

private:
    uint16_t id_ = 0;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<uint16_t> codes_;
};

inline uint32_t tmsf(int track, uint32_t sectors = 0) {
    return MCI_MAKE_TMSF(track, sectors / 4500, sectors / 75 % 60, sectors % 75);
}
inline uint32_t trackEndTmsf(int track) { return MCI_MAKE_TMSF(track, 0, kSectors / 75, 74); }

// What one case heard.
struct Heard {
    std::string name;
    std::vector<Piece> pieces;  // from the command on, without leading or trailing silence
    int64_t expectFirst = 0;    // the frame the (last) command's range starts with
    int64_t lostAtStart = 0;    // frames of that range before the first one heard of it
    double msToFirst = -1;      // from that command to its first frame leaving the server
    int64_t paused = -1;        // at a pause: the position the device gave (a sector's first frame)
    std::string note;
};

inline void measureStart(Monitor& m, Heard& h, size_t mark, Clock::time_point sent) {
    for (const Piece& p : heard(m, mark)) {
        if (p.audio() && p.last() >= h.expectFirst && p.first <= h.expectFirst + int64_t(kRate)) {
            h.lostAtStart = std::max<int64_t>(0, p.first - h.expectFirst);
            int64_t skip = std::max<int64_t>(0, h.expectFirst - p.first);
            auto at = m.timeOf(p.at + size_t(skip));
            h.msToFirst = std::chrono::duration<double, std::milli>(at - sent).count();
            return;
        }
    }
    h.lostAtStart = -1;  // never heard
}

// Waits until frame `last` (or, unless `exactly`, a later one) has been heard after `mark`
// (or a limit passes), then for a tenth of a second of silence.
inline void hearTo(Monitor& m, size_t mark, int64_t last, bool exactly = false) {
    waitUntil([&] { return exactly ? m.any(mark, [last](int64_t f) { return f == last; }) : holds(m, mark, last); },
              8s);
    waitUntil([&] { return m.silentFor(kRate / 10); }, 4s);
}

// Waits until the device says the play of the track that starts at `number` has gone
// `frames` frames into it (the recording may come late: a monitor passes its audio on in
// large pieces).
inline void playPast(Deck& d, int64_t number, int64_t frames) {
    // First at its start (not still in the end of what was queued before it), then on.
    waitUntil([&] {
        int64_t p = d.position();
        return p >= number && p < number + frames;
    }, 8s);
    waitUntil([&] {
        int64_t p = d.position();
        return p >= number + frames && p < number + kTrackFrames;
    }, 8s);
}

// A play from stopped: the range [first, end) from its first frame.
inline Heard startCase(Monitor& m, Deck& d, std::string name, std::optional<uint32_t> from, uint32_t to,
                       int64_t first, int64_t end) {
    Heard h{.name = std::move(name), .expectFirst = first};
    size_t mark = m.size();
    auto sent = Clock::now();
    d.play(from, to);
    hearTo(m, mark, end - 1);
    h.pieces = heard(m, mark);
    measureStart(m, h, mark, sent);
    return h;
}

// A play of `first`'s range while another plays: the change in mid-play.
inline Heard changeCase(Monitor& m, Deck& d, std::string name, int playing, uint32_t from, int64_t first, int64_t end) {
    Heard h{.name = std::move(name), .expectFirst = first};
    size_t mark = m.size();
    d.play(tmsf(playing), trackEndTmsf(playing));
    playPast(d, trackStart(playing), kRate * 6 / 10);
    size_t change = m.size();
    auto sent = Clock::now();
    d.play(from, trackEndTmsf(MCI_TMSF_TRACK(from)));
    hearTo(m, change, end - 1);
    h.pieces = heard(m, mark);
    measureStart(m, h, change, sent);
    return h;
}

// Pause in mid-track and resume as the player does (a play to the track's end, no FROM).
inline Heard pauseCase(Monitor& m, Deck& d, int track) {
    Heard h{.name = "resume after pause"};
    size_t mark = m.size();
    d.play(tmsf(track), trackEndTmsf(track));
    playPast(d, trackStart(track), kRate * 6 / 10);
    d.pause();
    h.paused = d.position();
    waitUntil([&] { return m.silentFor(kRate / 5); }, 4s);
    std::vector<Piece> before = heard(m, mark);
    h.expectFirst = before.empty() ? 0 : before.back().last() + 1;
    size_t resume = m.size();
    auto sent = Clock::now();
    d.play(std::nullopt, trackEndTmsf(track));
    hearTo(m, resume, trackEnd(track) - 1);
    h.pieces = heard(m, mark);
    measureStart(m, h, resume, sent);
    return h;
}

// Three tracks in disc order, each played on its predecessor's notification as the
// player's continuous play does.
inline Heard joinCase(Monitor& m, Deck& d, int first) {
    Heard h{.name = "join of three tracks", .expectFirst = trackStart(first)};
    size_t mark = m.size();
    auto sent = Clock::now();
    size_t n = d.notified();
    for (int t = first; t < first + 3; ++t) {
        d.play(tmsf(t), trackEndTmsf(t));
        if (t == first) sent = Clock::now();
        if (d.waitNotify(++n) != MCI_NOTIFY_SUCCESSFUL) {
            h.note = "no notification of success for track " + std::to_string(t);
            break;
        }
    }
    hearTo(m, mark, trackEnd(first + 2) - 1);
    h.pieces = heard(m, mark);
    measureStart(m, h, mark, sent);
    return h;
}

// The first piece of audio after the one that ends with frame `oldLast` is the (last)
// command's range: what it lost at its start and when its first frame left the server.
inline void measureAfter(Monitor& m, Heard& h, Clock::time_point sent, int64_t oldLast) {
    const Piece* next = nullptr;
    bool old = false;
    for (const Piece& p : h.pieces) {
        if (old && p.audio()) {
            next = &p;
            break;
        }
        old = old || (p.audio() && p.last() == oldLast);
    }
    if (!next || next->last() < h.expectFirst) {
        h.lostAtStart = -1;
        return;
    }
    h.lostAtStart = std::max<int64_t>(0, next->first - h.expectFirst);
    int64_t skip = std::max<int64_t>(0, h.expectFirst - next->first);
    h.msToFirst = std::chrono::duration<double, std::milli>(m.timeOf(next->at + size_t(skip)) - sent).count();
}

// Waits for a notification of success after the first `n`; false when none comes.
inline bool waitSuccess(Deck& d, size_t n) {
    for (size_t k = n + 1;; ++k) {
        uint16_t code = d.waitNotify(k);
        if (code == 0) return false;
        if (code == MCI_NOTIFY_SUCCESSFUL) return true;
    }
}

// A play sent on the notification that the one before has ended, as the player's
// sequencing sends it (the A-B loop's restart, the intro scan's next piece, the play
// list's next entry): queued behind a play that has ended, and not its continuation on
// the disc. [from1, to1] is heard whole to frame `oldEnd` - 1, then [from2, to2] from
// `first` to `end`.
inline Heard afterEndCase(Monitor& m, Deck& d, std::string name, uint32_t from1, uint32_t to1, int64_t oldEnd,
                          uint32_t from2, uint32_t to2, int64_t first, int64_t end) {
    Heard h{.name = std::move(name), .expectFirst = first};
    size_t mark = m.size();
    size_t n = d.notified();
    d.play(from1, to1);
    if (!waitSuccess(d, n)) h.note = "no notification of success for the first play";
    auto sent = Clock::now();
    d.play(from2, to2);
    hearTo(m, mark, end - 1, true);
    h.pieces = heard(m, mark);
    measureAfter(m, h, sent, oldEnd - 1);
    return h;
}

// A play another client of the service sends (korva-cd) while the player's plays, which
// the player then adopts: for the sound a change in mid-play.
inline Heard adoptedCase(Monitor& m, Deck& d, const std::string& cue, int playing, int track) {
    Heard h{.name = "adopted (korva-cd play " + std::to_string(track) + ")", .expectFirst = trackStart(track)};
    size_t mark = m.size();
    d.play(tmsf(playing), trackEndTmsf(playing));
    playPast(d, trackStart(playing), kRate * 6 / 10);
    size_t change = m.size();
    auto sent = Clock::now();
    pid_t tool = spawn({KORVA_CD_TOOL, "--drive", cue, "play", std::to_string(track) + "-" + std::to_string(track)});
    int status = 0;
    ::waitpid(tool, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) h.note = "korva-cd play failed";
    hearTo(m, mark, trackEnd(track) - 1);
    h.pieces = heard(m, mark);
    measureStart(m, h, change, sent);
    return h;
}

// Every case on one fresh service, in order; the first is the service's first play.
inline std::vector<Heard> allCases(Monitor& m, Deck& d, const std::string& cue) {
    std::vector<Heard> out;
    out.push_back(startCase(m, d, "first play (track 2)", tmsf(2), trackEndTmsf(2), trackStart(2), trackEnd(2)));
    d.stop();  // back to the disc's start
    out.push_back(startCase(m, d, "Play", std::nullopt, trackEndTmsf(1), trackStart(1), trackEnd(1)));
    out.push_back(startCase(m, d, "track button (4)", tmsf(4), trackEndTmsf(4), trackStart(4), trackEnd(4)));
    out.push_back(changeCase(m, d, "Next (1 to 2)", 1, tmsf(2), trackStart(2), trackEnd(2)));
    out.push_back(changeCase(m, d, "Previous (3 to 2)", 3, tmsf(2), trackStart(2), trackEnd(2)));
    out.push_back(changeCase(m, d, "position slider (2 to 2 at 1 s)", 2, tmsf(2, 75), trackStart(2) + 75 * 588,
                             trackEnd(2)));
    out.push_back(pauseCase(m, d, 3));
    out.push_back(joinCase(m, d, 1));
    // The A-B loop over sectors 30 to 104 of track 2, restarted at its end.
    int64_t a = trackStart(2) + 30 * 588, b = trackStart(2) + 105 * 588;
    out.push_back(afterEndCase(m, d, "A-B restart", tmsf(2, 30), tmsf(2, 105), b, tmsf(2, 30), tmsf(2, 105), a, b));
    // The intro scan's pieces, from a second into the track to its end, track 3 then 4.
    out.push_back(afterEndCase(m, d, "intro scan next (3 to 4)", tmsf(3, 75), trackEndTmsf(3), trackEnd(3),
                               tmsf(4, 75), trackEndTmsf(4), trackStart(4) + 75 * 588, trackEnd(4)));
    // A play list of track 4, then track 2.
    out.push_back(afterEndCase(m, d, "play list next (4 to 2)", tmsf(4), trackEndTmsf(4), trackEnd(4), tmsf(2),
                               trackEndTmsf(2), trackStart(2), trackEnd(2)));
    out.push_back(adoptedCase(m, d, cue, 1, 3));
    return out;
}

}  // namespace korva::hearing
