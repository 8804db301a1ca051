#!/usr/bin/env bash
# The service killed with SIGKILL while the player plays the demo disc in its real window:
# the player's next ticks show the disc stopped (its info line and LED as before the first
# play), a new service is there, and a click on Play plays track 1 again, heard in the
# capture, with the same player process throughout.
# Usage: service_kill_test.sh KORVA KORVA-CDD KORVA-CD DEMO_AUDIO
# Exit 77 (skipped) only when Xvfb is not installed.
set -uo pipefail

korva=${1:?usage: service_kill_test.sh KORVA KORVA-CDD KORVA-CD DEMO_AUDIO}
cdd=${2:?}
cd_tool=${3:?}
demo_audio=${4:?}
source "$(dirname "$0")/player_lib.sh"

"$demo_audio" 1 26 >"$work/ref1.raw" || fail "demo_audio 1"
start_xvfb
capture_sound "$work/capture.raw"
start_player

# The info line (centred text) and the LED with the track readouts, as RGB bytes.
crop() {
    import -window "$wid" "$work/face.png" 2>/dev/null &&
        convert "$work/face.png" -crop 168x10+282+69 +repage "rgb:$work/$1.info" &&
        convert "$work/face.png" -crop 62x44+194+78 +repage "rgb:$work/$1.led"
}
has_text() { crop now && [[ $(od -An -v -tx1 -w3 "$work/now.info" | sort -u | wc -l) -gt 1 ]]; }
shows_like() { crop now && cmp -s "$work/now.info" "$work/$1.info" && cmp -s "$work/now.led" "$work/$1.led"; }
# Playing: the LED shows a time, and the capture holds 3 s of sound or more.
plays() {
    [[ $(stat -c %s "$work/capture.raw" 2>/dev/null || echo 0) -ge $((3 * 44100 * 4)) ]] &&
        crop now && ! cmp -s "$work/now.led" "$work/stopped.led"
}

# The disc read, stopped: the info line says so.
waitFor 30 has_text || fail "the info line never showed the disc"
sleep 1  # the second look must agree: nothing is in the middle of changing
crop stopped
shows_like stopped || { crop stopped; sleep 1; shows_like stopped || fail "the stopped window does not hold still"; }

click play
waitFor 30 plays || fail "Play did not play"
crop playing
cmp -s "$work/playing.info" "$work/stopped.info" && cmp -s "$work/playing.led" "$work/stopped.led" &&
    fail "playing and stopped look the same: the check below would prove nothing"

old=$(service_pid)
[[ -n $old ]] && kill -0 "$old" 2>/dev/null || fail "no service running (lock file: '$old')"
service_pids+=("$old")
kill -KILL "$old"
waitFor 20 bash -c "! kill -0 $old 2>/dev/null" || fail "the service $old outlived SIGKILL"

# The next ticks: stopped, as before the first play, on a new service.
waitFor 30 shows_like stopped || fail "the player never showed the stopped state after the kill"
kill -0 "$player_pid" 2>/dev/null || fail "the player ended"
new_service() { local p; p=$(service_pid); [[ -n $p && $p != "$old" ]] && kill -0 "$p" 2>/dev/null; }
waitFor 20 new_service || fail "no new service after the kill"
note_service
sleep 1.5  # three more ticks: the stopped state holds (no play resumed on its own)
shows_like stopped || fail "the stopped state did not hold"
mv "$work/capture.raw" "$work/before.raw"  # the new service writes a new file

click play
waitFor 30 plays || fail "Play after the kill did not play"
kill -0 "$player_pid" 2>/dev/null || fail "the player ended"

python3 - "$work" <<'PY' || fail "the captured sound does not match"
import sys
work = sys.argv[1]
rate = 44100 * 4  # bytes a second
ref = open(f'{work}/ref1.raw', 'rb').read()
chunk = 2352

def heard(path):
    """Where in track 1 each quarter second of the capture lies (None: elsewhere), silence skipped."""
    cap = open(path, 'rb').read()
    out = []
    for p in range(0, len(cap) - chunk, rate // 4):
        piece = cap[p:p + chunk]
        if piece.count(0) == len(piece):
            continue
        i = ref.find(piece)
        while i >= 0 and i % 4:
            i = ref.find(piece, i + 1)
        out.append(i / rate if i >= 0 else None)
    return out

ok = True
def check(cond, what):
    global ok
    print(('ok   ' if cond else 'FAIL ') + what)
    ok = ok and cond

for name, path in (('before the kill', f'{work}/before.raw'), ('after the kill', f'{work}/capture.raw')):
    at = heard(path)
    print(f'  {name}: {len(at)} pieces, from {at[:1]} to {at[-1:]}')
    check(len(at) >= 8 and None not in at, f'{name}: at least 2 s of sound, all of it track 1')
    check(bool(at) and at[0] is not None and at[0] < 0.3, f'{name}: track 1 from its start')
sys.exit(0 if ok else 1)
PY
echo "PASS: the player on $DISPLAY showed the killed service's disc stopped and played again"
