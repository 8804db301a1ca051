#!/usr/bin/env bash
# What a playing disc costs: CPU (per cent of one core) and context switches per second of
# korva-cdd and of a client polling like the player, while the demo disc plays for SECONDS,
# beside the same figures for mpv --no-video playing the same audio.
#
# Usage: measure_cpu.sh BUILD_DIR [SECONDS]
# Output: both run on a null output unless SOUND=sdl-dummy is set (SDL's dummy driver for
# the service): without a sound card the service's SDL open fails and it plays on its
# clock-paced null sink; mpv uses --ao=null.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-20}
command -v mpv >/dev/null || { echo "mpv is needed (apt-get install -y --no-install-recommends mpv)" >&2; exit 1; }

work=$(mktemp -d /tmp/korva-measure-XXXXXX)
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    if [[ -s $XDG_RUNTIME_DIR/korva/cdd.lock ]]; then
        kill "$(cat "$XDG_RUNTIME_DIR/korva/cdd.lock")" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The audio for mpv: the demo disc's first track as the service renders it, captured by
# SDL's disk driver faster than real time.
stop_service() {
    local pid
    pid=$(cat "$XDG_RUNTIME_DIR/korva/cdd.lock" 2>/dev/null || true)
    if [[ -n $pid ]]; then
        kill "$pid" 2>/dev/null || true
        while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    fi
}
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/demo.raw SDL_DISKAUDIODELAY=0 \
    "$build/korva-cd" --drive demo play 1 >/dev/null
bytes=$((seconds * 44100 * 4 + 44100 * 4 * 5))
until [[ -f $work/demo.raw && $(stat -c %s "$work/demo.raw") -ge $bytes ]]; do sleep 0.1; done
stop_service
python3 - "$work/demo.raw" "$work/demo.wav" <<'PY'
import sys, wave
raw = open(sys.argv[1], 'rb').read()
w = wave.open(sys.argv[2], 'wb')
w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
w.writeframes(raw[:len(raw) // 4 * 4])
w.close()
PY

# CPU ticks and context switches of every thread of a process.
sample() {
    python3 - "$1" <<'PY'
import os, sys
pid = sys.argv[1]
ticks = 0; switches = 0
for tid in os.listdir(f'/proc/{pid}/task'):
    try:
        stat = open(f'/proc/{pid}/task/{tid}/stat').read()
        fields = stat[stat.rindex(')') + 2:].split()
        ticks += int(fields[11]) + int(fields[12])
        for line in open(f'/proc/{pid}/task/{tid}/status'):
            if line.startswith(('voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')):
                switches += int(line.split()[1])
    except FileNotFoundError:
        pass
print(ticks, switches)
PY
}

# Measures the processes named NAME=PID for $seconds seconds.
measure() {
    local -A t0 c0
    local hz
    hz=$(getconf CLK_TCK)
    for pair in "$@"; do
        read -r t c < <(sample "${pair#*=}")
        t0[$pair]=$t; c0[$pair]=$c
    done
    sleep "$seconds"
    for pair in "$@"; do
        read -r t c < <(sample "${pair#*=}")
        python3 -c "
name, dt, dc, hz, s = '${pair%%=*}', $t - ${t0[$pair]}, $c - ${c0[$pair]}, $hz, $seconds
print(f'{name:<28} CPU {100.0 * dt / hz / s:6.2f} % of a core   {dc / s:8.1f} context switches/s')"
    done
}

echo "Disc playing for $seconds s (the demo disc, track 1); $(nproc) cores; $(uname -r)"
if [[ ${SOUND:-null} == sdl-dummy ]]; then
    export SDL_AUDIODRIVER=dummy
    echo "output: korva-cdd through SDL's dummy audio driver; mpv --ao=null"
else
    unset SDL_AUDIODRIVER
    echo "output: korva-cdd on its null sink (no sound card opens); mpv --ao=null"
fi
"$build/korva-cdd-pollclient" --drive demo --play 1 --seconds $((seconds + 3)) >"$work/client.out" &
client=$!
pids+=("$client")
until grep -q ready "$work/client.out" 2>/dev/null; do sleep 0.05; done
service=$(cat "$XDG_RUNTIME_DIR/korva/cdd.lock")
sleep 1
measure "korva-cdd (service)=$service" "poll client (player's poll)=$client"
wait "$client" || true
stop_service

mpv --no-video --ao=null --really-quiet "$work/demo.wav" &
player=$!
pids+=("$player")
sleep 1
measure "mpv --no-video --ao=null=$player"
