#!/usr/bin/env bash
# Measures what an idle windowed program costs: runs korva-demo (one window, a 500 ms
# timer) on a private Xvfb server for a while and reports its CPU time and its wakeups
# (context switches) per second, over all its threads.
# Usage: bench/idle_cpu.sh [PATH/TO/korva-demo] [SECONDS] [openbox]
# With openbox, a window manager runs on the server too (its own cost is not counted).
# Build the demo without sanitizers for figures that mean something, for instance:
#   cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build --target korva-demo
set -euo pipefail

demo=${1:-build/tools/demo/korva-demo}
seconds=${2:-10}
wm=${3:-none}
[[ -x $demo ]] || { echo "no program at $demo" >&2; exit 1; }
for tool in Xvfb xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
demo_pid=
wm_pid=
cleanup() {
    set +e  # a killed program's status must not stop the cleanup half-way
    if [[ -n $demo_pid ]]; then kill "$demo_pid" 2>/dev/null; wait "$demo_pid" 2>/dev/null; fi
    if [[ -n $wm_pid ]]; then kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; fi
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
export XDG_RUNTIME_DIR=$work/run  # the instance lock of a copy running elsewhere is not ours
mkdir -m 700 "$XDG_RUNTIME_DIR"
until xdpyinfo >/dev/null 2>&1; do sleep 0.1; done
if [[ $wm == openbox ]]; then
    openbox --config-file "$(dirname "$0")/../tests/desktop/openbox-rc.xml" >/dev/null 2>&1 &
    wm_pid=$!
    until [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *"window id"* ]]; do sleep 0.1; done
fi

"$demo" >"$work/out" 2>"$work/err" &
demo_pid=$!
for _ in $(seq 300); do grep -qx 'korva: ready' "$work/out" && break; sleep 0.1; done
grep -qx 'korva: ready' "$work/out" || { cat "$work/err" >&2; echo "the demo never got ready" >&2; exit 1; }
sleep 1  # let start-up finish

ticks=$(getconf CLK_TCK)
# cpu: utime + stime of the whole process, in clock ticks.
cpu() { awk '{ print $14 + $15 }' "/proc/$demo_pid/stat"; }
# runtime: nanoseconds on a CPU, summed over the threads (finer than the ticks).
runtime() { cat /proc/"$demo_pid"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
# switches: voluntary and non-voluntary context switches, summed over the threads.
switches() {
    cat /proc/"$demo_pid"/task/*/status | awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s }'
}
mainSwitches() { awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s }' "/proc/$demo_pid/status"; }

cpu0=$(cpu) run0=$(runtime) sw0=$(switches) main0=$(mainSwitches) t0=$(date +%s.%N)
sleep "$seconds"
cpu1=$(cpu) run1=$(runtime) sw1=$(switches) main1=$(mainSwitches) t1=$(date +%s.%N)
threads=$(ls "/proc/$demo_pid/task" | wc -l)

awk -v c="$((cpu1 - cpu0))" -v hz="$ticks" -v r="$((run1 - run0))" -v s="$((sw1 - sw0))" \
    -v m="$((main1 - main0))" -v t0="$t0" -v t1="$t1" -v n="$threads" 'BEGIN {
    t = t1 - t0
    printf "idle demo over %.1f s (%d threads):\n", t, n
    printf "  CPU time (utime+stime): %.2f s = %.2f %% of one core\n", c / hz, 100 * c / hz / t
    printf "  CPU time (schedstat):   %.4f s = %.3f %% of one core\n", r / 1e9, 100 * r / 1e9 / t
    printf "  wakeups (context switches): %d = %.1f per second (main thread %.1f per second)\n", s, s / t, m / t
}'
