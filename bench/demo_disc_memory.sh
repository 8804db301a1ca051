#!/usr/bin/env bash
# What the demo disc costs the service beside a CD image: starts korva-cdd through
# `korva-cd --drive SPEC status` on the demo disc and on an image of the demo disc's first
# piece, and reports the service's resident memory (VmRSS, and its peak VmHWM) and its CPU
# time after the status, then again while it plays track 1.
# Usage: bench/demo_disc_memory.sh [BUILD_DIR] [PLAY_SECONDS]
# BUILD_DIR holds korva-cd, korva-cdd and tests/real/demo_audio; build it without
# sanitizers for figures that mean something, for instance:
#   cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
#   cmake --build build --target korva-cdd korva-cd demo_audio
set -euo pipefail

build=${1:-build}
seconds=${2:-10}
for f in korva-cd korva-cdd tests/real/demo_audio; do
    [[ -x $build/$f ]] || { echo "no program at $build/$f" >&2; exit 1; }
done

work=$(mktemp -d /tmp/korva-demomem-XXXXXX)
service=
cleanup() {
    set +e
    [[ -n $service ]] && kill "$service" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/prog" "$work/home"
cp "$build/korva-cd" "$build/korva-cdd" "$work/prog/"
export HOME=$work/home
unset SDL_AUDIODRIVER

# The image: the demo disc's first piece as one audio track.
"$build/tests/real/demo_audio" 1 32 >"$work/piece.bin"
printf 'FILE "piece.bin" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n' >"$work/piece.cue"

ticks=$(getconf CLK_TCK)
# usage PID: VmRSS and VmHWM in KiB, then the CPU time (utime + stime, threads that have
# ended included) in ms.
usage() {
    local rss hwm cpu
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$1/status")
    hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$1/status")
    cpu=$(awk -v hz="$ticks" '{ print int(($14 + $15) * 1000 / hz) }' "/proc/$1/stat")
    echo "$rss $hwm $cpu"
}
row() { # NAME WHEN RSS HWM CPU
    awk -v n="$1" -v w="$2" -v r="$3" -v h="$4" -v c="$5" \
        'BEGIN { printf "| %-6s | %-20s | %8.1f | %8.1f | %6d |\n", n, w, r / 1024, h / 1024, c }'
}

echo "| drive  | when                 | RSS MiB  | peak MiB | CPU ms |"
echo "|---|---|---|---|---|"
for drive in demo image; do
    spec=demo
    [[ $drive == image ]] && spec=$work/piece.cue
    export XDG_RUNTIME_DIR=$work/run-$drive
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    "$work/prog/korva-cd" --drive "$spec" status >/dev/null
    service=$(cat "$XDG_RUNTIME_DIR/korva/cdd.lock")
    sleep 2  # whatever the open set going in the background has time to finish
    read -r rss hwm cpu < <(usage "$service")
    row "$drive" "after status (+2 s)" "$rss" "$hwm" "$cpu"
    "$work/prog/korva-cd" play 1 >/dev/null
    sleep "$seconds"
    read -r rss hwm cpu < <(usage "$service")
    row "$drive" "played $seconds s" "$rss" "$hwm" "$cpu"
    "$work/prog/korva-cd" stop >/dev/null
    kill "$service"
    while kill -0 "$service" 2>/dev/null; do sleep 0.05; done
    service=
done
