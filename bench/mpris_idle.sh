#!/usr/bin/env bash
# What the media-player bridge costs: the player in its real window (SDL2 under a private
# Xvfb) on the demo disc, stopped and then playing, each for SECONDS, without a session bus
# (the bridge off) and with one (the bridge on, playerctl --follow listening to its
# signals). Reports the player's wake-ups (context switches over all its threads) and CPU
# per second.
# Usage: bench/mpris_idle.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$(cd "${1:?usage: mpris_idle.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-10}
for tool in Xvfb xdpyinfo xdotool dbus-daemon playerctl python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/korva-mprisidle-XXXXXX)
pids=()
cleanup() {
    set +e
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/prog" "$work/home"
cp "$build/korva" "$build/korva-cdd" "$build/korva-cd" "$work/prog/"
printf '[cdaudio]\r\ndrive=demo\r\n' >"$work/prog/SYSTEM.INI"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run SDL_AUDIODRIVER=dummy
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$work/prog/korva-cdd" --runtime-dir "$XDG_RUNTIME_DIR/korva" --idle-exit-ms 0 >/dev/null 2>&1 &
pids+=($!)

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
until [[ -s $work/display ]]; do sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
until xdpyinfo >/dev/null 2>&1; do sleep 0.1; done

read -r bus_address bus_pid < <(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 | paste -sd' ')
pids+=("$bus_pid")

sample() { python3 "$(dirname "$0")/proc_usage.py" "$1"; }
# measure LABEL PID: CPU and context switches per second over SECONDS.
measure() {
    local hz t0 c0 t1 c1
    hz=$(getconf CLK_TCK)
    read -r t0 c0 < <(sample "$2")
    sleep "$seconds"
    read -r t1 c1 < <(sample "$2")
    python3 -c "import sys; n,dt,dc,hz,s=sys.argv[1],int(sys.argv[2]),int(sys.argv[3]),int(sys.argv[4]),int(sys.argv[5]); print(f'| {n:<34} | {100.0*dt/hz/s:6.2f} | {dc/s:8.1f} |')" \
        "$1" $((t1 - t0)) $((c1 - c0)) "$hz" "$seconds"
}

# run LABEL BUS-ADDRESS: the player stopped, then playing.
run() {
    DBUS_SESSION_BUS_ADDRESS=$2 "$work/prog/korva" >"$work/out" 2>"$work/err" &
    local player=$!
    until grep -qx 'korva: ready' "$work/out"; do sleep 0.1; done
    local wid
    wid=$(xdotool search --sync --onlyvisible --class '^korva$' | head -1)
    local follow=
    if [[ $2 == "$bus_address" ]]; then
        DBUS_SESSION_BUS_ADDRESS=$2 playerctl -p korva --follow status >"$work/follow" 2>/dev/null &
        follow=$!
    fi
    sleep 2
    measure "$1, stopped" "$player"
    # Started beside it: the player takes the play over at its next tick.
    "$work/prog/korva-cd" play 1 >/dev/null
    sleep 1
    measure "$1, playing" "$player"
    [[ -n $follow ]] && { kill "$follow"; wait "$follow" 2>/dev/null || true; }
    xdotool key --window "$wid" alt+F4 2>/dev/null || true
    wait "$player" || true
    # The disc plays on in the service after the player has closed: stopped for the next.
    "$work/prog/korva-cd" stop >/dev/null
}

echo "The player on the demo disc, $seconds s a row; $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
echo
echo "| player | CPU % of a core | wake-ups/s |"
echo "|---|---|---|"
for round in 1 2; do
    run "no session bus (bridge off)" "unix:path=$work/no-bus"
    run "session bus (bridge on, a client)" "$bus_address"
done
