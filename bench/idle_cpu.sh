#!/usr/bin/env bash
# Measures what an idle windowed program costs: runs korva-demo (one window, a 500 ms
# timer) on a private Xvfb server for a while and reports its CPU time and its wakeups
# (context switches) per second, over all its threads.
# Usage: bench/idle_cpu.sh [PATH/TO/korva-demo] [SECONDS] [openbox]
# With openbox, a window manager runs on the server too (its own cost is not counted).
# Needs what the desktop tests need (scripts/setup.sh installs it).
# Build the demo without sanitizers for figures that mean something, for instance:
#   cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build --target korva-demo
set -euo pipefail

demo=${1:-build/tools/demo/korva-demo}
seconds=${2:-10}
wm=${3:-none}
[[ -x $demo ]] || { echo "no program at $demo" >&2; exit 1; }

# The private Xvfb server, the window manager and the program's start and end, as the
# desktop tests have them.
source "$(dirname "$0")/../tests/desktop/lib.sh"
desktopStart "$wm" 1280x1024x24
programStart "$demo"
demo_pid=$program_pid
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
