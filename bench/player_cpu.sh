#!/usr/bin/env bash
# The whole player playing the demo disc in its real window (SDL2 under a private Xvfb)
# with the CD audio service, for SECONDS: CPU (per cent of one core) and context switches
# per second of the player and of korva-cdd, beside mpv --no-video playing the same audio
# (the demo disc's track 1 as a WAV) in the same run.
# Usage: bench/player_cpu.sh BUILD_DIR [SECONDS]
# Output: the service on its clock-paced null sink when no sound card opens (SOUND=sdl-dummy
# uses SDL's dummy driver instead), mpv --ao=null.
set -euo pipefail
build=$(cd "${1:?usage: player_cpu.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-20}
for tool in Xvfb xdpyinfo xdotool mpv python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup.sh; mpv: apt-get install -y --no-install-recommends mpv)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/korva-playercpu-XXXXXX)
pids=()
cleanup() {
    set +e
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    local svc
    svc=$(cat "$work/run/korva/cdd.lock" 2>/dev/null)
    [[ -n $svc ]] && kill "$svc" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/prog" "$work/home"
cp "$build/korva" "$build/korva-cdd" "$work/prog/"
printf '[cdaudio]\r\ndrive=demo\r\n' >"$work/prog/SYSTEM.INI"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
[[ ${SOUND:-null} == sdl-dummy ]] && export SDL_AUDIODRIVER=dummy || unset SDL_AUDIODRIVER

"$build/tests/real/demo_audio" 1 $((seconds + 5)) >"$work/track1.raw"
python3 - "$work" <<'PY'
import sys, wave
w = wave.open(f'{sys.argv[1]}/track1.wav', 'wb')
w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
w.writeframes(open(f'{sys.argv[1]}/track1.raw', 'rb').read())
w.close()
PY

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
until [[ -s $work/display ]]; do sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
until xdpyinfo >/dev/null 2>&1; do sleep 0.1; done

# CPU ticks and context switches of every thread of a process.
sample() { python3 "$(dirname "$0")/proc_usage.py" "$1"; }
measure() {
    local -A t0 c0
    local hz t c pair
    hz=$(getconf CLK_TCK)
    for pair in "$@"; do read -r t c < <(sample "${pair##*@}"); t0[$pair]=$t; c0[$pair]=$c; done
    sleep "$seconds"
    for pair in "$@"; do
        read -r t c < <(sample "${pair##*@}")
        python3 -c "import sys; n,dt,dc,hz,s=sys.argv[1],int(sys.argv[2]),int(sys.argv[3]),int(sys.argv[4]),int(sys.argv[5]); print(f'| {n:<30} | {100.0*dt/hz/s:6.2f} | {dc/s:8.1f} |')" \
            "${pair%@*}" $((t - t0[$pair])) $((c - c0[$pair])) "$hz" "$seconds"
    done
}

"$work/prog/korva" >"$work/out" 2>"$work/err" &
player=$!
pids+=("$player")
until grep -qx 'korva: ready' "$work/out"; do sleep 0.1; done
# The player's own window, found by its class (its title is the window text).
wid=$(xdotool search --sync --onlyvisible --class '^korva$' | head -1)
sleep 1.5
xdotool mousemove --window "$wid" 303 27 click 1   # Play
sleep 1
service=$(cat "$XDG_RUNTIME_DIR/korva/cdd.lock")
echo "The demo disc playing for $seconds s; $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg); Linux $(uname -r)"
echo
echo "| process | CPU % of a core | context switches/s |"
echo "|---|---|---|"
measure "korva (player, SDL2 window)@$player" "korva-cdd (service)@$service"
mpv --no-video --ao=null --really-quiet "$work/track1.wav" &
pids+=($!)
sleep 1
measure "mpv --no-video --ao=null@$!"
