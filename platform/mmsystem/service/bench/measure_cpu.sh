#!/usr/bin/env bash
# What a playing disc costs: CPU (per cent of one core) and context switches per second of
# korva-cdd and of a client polling like the player, while a disc plays for SECONDS, beside
# the same figures for mpv --no-video playing the same audio. The disc is the demo disc
# (synthesized as it plays), then an image of the same audio (a BIN captured from it).
#
# Usage: measure_cpu.sh BUILD_DIR [SECONDS]
# Both sides use a null output: by default the service's SDL open fails without a sound
# card and it plays on its clock-paced null sink (SOUND=sdl-dummy uses SDL's dummy driver
# instead); mpv uses --ao=null.
set -euo pipefail
build=$(cd "$1" && pwd)
repo=$(cd "$(dirname "$0")/../../../.." && pwd)
seconds=${2:-20}
command -v mpv >/dev/null || { echo "mpv is needed (apt-get install -y --no-install-recommends mpv)" >&2; exit 1; }

work=$(mktemp -d /tmp/korva-measure-XXXXXX)
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
lockfile=$XDG_RUNTIME_DIR/korva/cdd.lock
pids=()

stop_service() {
    local pid
    pid=$(cat "$lockfile" 2>/dev/null || true)
    if [[ -n $pid ]]; then
        kill "$pid" 2>/dev/null || true
        while kill -0 "$pid" 2>/dev/null && [[ $(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null) != Z ]]; do
            sleep 0.05
        done
    fi
}
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    stop_service
    rm -rf "$work"
}
trap cleanup EXIT

# The audio: the demo disc's first track as the service renders it, captured by SDL's disk
# driver faster than real time; then a WAV of it for mpv and a CUE/BIN image of it.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/demo.raw SDL_DISKAUDIODELAY=0 \
    "$build/korva-cd" --drive demo play 1 >/dev/null
bytes=$(((seconds + 5) * 44100 * 4))
until [[ -f $work/demo.raw && $(stat -c %s "$work/demo.raw") -ge $bytes ]]; do sleep 0.1; done
stop_service
python3 - "$work" <<'PY'
import sys, wave
work = sys.argv[1]
raw = open(f'{work}/demo.raw', 'rb').read()
raw = raw[:len(raw) // 2352 * 2352]
w = wave.open(f'{work}/demo.wav', 'wb')
w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
w.writeframes(raw)
w.close()
open(f'{work}/demo.bin', 'wb').write(raw)
open(f'{work}/demo.cue', 'w').write('FILE "demo.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n')
PY

# CPU ticks and context switches of every thread of a process.
sample() { python3 "$repo/bench/proc_usage.py" "$1"; }

# Measures the processes given as NAME@PID for $seconds seconds.
measure() {
    local -A t0 c0
    local hz t c
    hz=$(getconf CLK_TCK)
    for pair in "$@"; do
        read -r t c < <(sample "${pair##*@}")
        t0[$pair]=$t; c0[$pair]=$c
    done
    sleep "$seconds"
    for pair in "$@"; do
        read -r t c < <(sample "${pair##*@}")
        NAME=${pair%@*} DT=$((t - t0[$pair])) DC=$((c - c0[$pair])) HZ=$hz S=$seconds python3 -c '
import os
e = os.environ
name, dt, dc, hz, s = e["NAME"], int(e["DT"]), int(e["DC"]), int(e["HZ"]), int(e["S"])
print(f"  {name:<28} CPU {100.0 * dt / hz / s:6.2f} % of a core   {dc / s:8.1f} context switches/s")'
    done
}

echo "A disc playing for $seconds s; $(nproc) cores; Linux $(uname -r)"
if [[ ${SOUND:-null} == sdl-dummy ]]; then
    export SDL_AUDIODRIVER=dummy
    echo "output: korva-cdd through SDL's dummy audio driver; mpv --ao=null"
else
    unset SDL_AUDIODRIVER
    echo "output: korva-cdd on its null sink (no sound card opens); mpv --ao=null"
fi

for drive in demo "$work/demo.cue"; do
    if [[ $drive == demo ]]; then echo "the demo disc, track 1:"; else echo "an image (CUE/BIN) of the same audio:"; fi
    "$build/korva-cdd-pollclient" --drive "$drive" --play 1 --seconds $((seconds + 3)) >"$work/client.out" &
    client=$!
    pids+=("$client")
    until grep -q ready "$work/client.out" 2>/dev/null; do sleep 0.05; done
    service=$(cat "$lockfile")
    sleep 1
    measure "korva-cdd (service)@$service" "poll client (player-like)@$client"
    wait "$client" || true
    stop_service
done

echo "the same audio as a WAV file:"
mpv --no-video --ao=null --really-quiet "$work/demo.wav" &
player=$!
pids+=("$player")
sleep 1
measure "mpv --no-video --ao=null@$player"
