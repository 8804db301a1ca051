#!/usr/bin/env bash
# The player on the demo disc in its real SDL window on a private Xvfb server, with the CD
# audio service. `korva-cd play 3` starts the disc first, and the player adopts that play
# (Next then goes on to track 4); then it is driven with xdotool as a person would: Play,
# Next, a track button, Pause, Play, Stop, Play, a press held on ">>" and a click on the
# left volume slider (locked to the right one: both channels to 61438 of 65535). The service's sound goes to SDL's disk audio
# driver; the capture is then matched against the demo disc's own samples: the right
# tracks, in the right order, at the right places, at full volume.
# Usage: player_test.sh KORVA KORVA-CDD KORVA-CD DEMO_AUDIO [SCREENSHOT-DIR]
# Exit 77 (skipped) only when Xvfb is not installed.
set -uo pipefail

korva=${1:?usage: player_test.sh KORVA KORVA-CDD KORVA-CD DEMO_AUDIO [SCREENSHOT-DIR]}
cdd=${2:?}
cd_tool=${3:?}
demo_audio=${4:?}
shots=${5:-}
source "$(dirname "$0")/player_lib.sh"

# The demo disc's tracks 1 to 4 as the drive reads them.
for t in 1 2 3 4; do "$demo_audio" "$t" 26 >"$work/ref$t.raw" || fail "demo_audio $t"; done

start_xvfb
capture_sound "$work/capture.raw"
"$work/prog/korva-cd" play 3 >"$work/cd.out" 2>&1 || fail "korva-cd play 3: $(cat "$work/cd.out")"
sleep 1
start_player

settle 2  # the first ticks read the disc and adopt the play under way
shot adopted
click next;    settle 2.5
click play;    settle 2.5
click next;    settle 2.5
click track4;  settle 2.5
shot playing
click pause;   settle 1.5
shot paused
click play;    settle 2
click stop;    settle 1.5
click play;    settle 2
xdotool mousemove --window "$wid" ${at[forward]} mousedown 1
settle 1.6
shot cueing
xdotool mouseup 1
settle 2.5
click volume_page_left
settle 2
kill -0 "$player_pid" 2>/dev/null || fail "the player ended during the run"

if [[ -n $shots ]]; then
    mkdir -p "$shots"
    # The window is the player's face, 467 x 150.
    for s in adopted playing paused cueing; do
        convert "$work/$s.png" -crop 467x150+0+0 +repage "$shots/player-$s.png"
    done
fi

python3 - "$work" <<'PY' || fail "the captured sound does not match"
import sys
work = sys.argv[1]
rate = 44100 * 4  # bytes a second
cap = open(f'{work}/capture.raw', 'rb').read()
refs = {t: open(f'{work}/ref{t}.raw', 'rb').read() for t in (1, 2, 3, 4)}
chunk = 2352

# Track 1 as the volume 61438 of 65535 on both channels makes it (the service's scaling).
def scaled(raw, v):
    import array
    a = array.array('h', raw)
    for i, x in enumerate(a):
        a[i] = x * v // 65535 if x >= 0 else -((-x) * v // 65535)
    return a.tobytes()
refs['1 at 61438'] = scaled(refs[1], 61438)

def where(piece):
    """(track, second) where this piece of sound lies on the disc, 'silence' or None."""
    if piece.count(0) == len(piece):
        return 'silence'
    for t, ref in refs.items():
        i = ref.find(piece)
        while i >= 0 and i % 4:
            i = ref.find(piece, i + 1)
        if i >= 0:
            return (t, i / rate)
    return None

# The capture, a quarter second at a time: what was heard at each moment.
timeline = []
for p in range(0, len(cap) - chunk, rate // 4):
    timeline.append((p / rate, where(cap[p:p + chunk])))
# Runs of one kind: silence, or one track heard continuously.
runs = []
for when, what in timeline:
    kind = what if what in ('silence', None) else what[0]
    # One track heard on: its position moves with the clock (a jump starts a new run).
    if runs and runs[-1][0] == kind and (kind in ('silence', None) or abs(what[1] - runs[-1][3] - (when - runs[-1][2])) < 0.1):
        runs[-1][2] = when
        if kind not in ('silence', None):
            runs[-1][3] = what[1]
    else:
        runs.append([kind, when, when, what[1] if isinstance(what, tuple) else 0, what])
for r in runs:
    print(f'  {r[1]:6.2f}-{r[2]:6.2f} s: {r[0]} from {r[4]} to {r[3]:.2f}')

heard = [r for r in runs if r[0] not in ('silence', None) or r[2] - r[1] >= 0.5]
unknown = [r for r in runs if r[0] is None]
ok = True
def check(cond, what):
    global ok
    print(('ok   ' if cond else 'FAIL ') + what)
    ok = ok and cond

# A piece that straddles the change from one track to another matches neither; a run of
# two or more unknown pieces is sound that is not the disc's, or not at full volume.
check(not [r for r in unknown if r[2] > r[1]], 'every sound is the disc\'s own samples, at full volume until the slider moves')
# Expected: track 3 (korva-cd's, adopted: the adopting pause and play may split it), then
# 4 (Next after the adopted 3); 1, 2, 4 from their starts; silence (pause); 4 again, on from
# where it paused; silence (stop); 1 from its start; then 1 from further on (the cue).
tracks = [r for r in heard if r[0] != 'silence']
while len(tracks) > 1 and tracks[0][0] == 3 and tracks[1][0] == 3:
    del tracks[0]
seq = [r[0] for r in tracks]
check(seq[:8] == [3, 4, 1, 2, 4, 4, 1, 1], f'the tracks in order 3, 4, 1, 2, 4, 4, 1, 1: {seq}')
if len(tracks) >= 8:
    t3, t4a, t1, t2, t4, t4b, t1b, t1c = tracks[:8]
    for r, name in ((t4a, 'Next after the adopted track 3: track 4'), (t1, 'Play: track 1'),
                    (t2, 'Next: track 2'), (t4, 'the button: track 4'), (t1b, 'Play after Stop: track 1')):
        check(r[4][1] < 0.3, f'{name} from its start (at {r[4][1]:.2f} s)')
    check(-0.1 < t4b[4][1] - t4[3] < 1.0, f'Play after Pause goes on where it stopped ({t4[3]:.2f} -> {t4b[4][1]:.2f} s)')
    gaps = [r for r in heard if r[0] == 'silence' and r[1] > t4[2] - 0.3 and r[2] < t4b[1] + 0.3]
    check(bool(gaps), 'silence while paused')
    check(t1c[4][1] - t1b[3] >= 1.5, f'the held ">>" moved on ({t1b[3]:.2f} -> {t1c[4][1]:.2f} s)')
    quieter = tracks[8] if len(tracks) > 8 else None
    check(quieter is not None and quieter[0] == '1 at 61438' and abs(quieter[4][1] - t1c[3]) < 1.0,
          f'the volume slider: track 1 goes on at 61438 of 65535 ({quieter and quieter[0]})')
sys.exit(0 if ok else 1)
PY
echo "PASS: the player played the demo disc through the service as driven on $DISPLAY"
