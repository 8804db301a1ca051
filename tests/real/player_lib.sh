# Helpers of the real-window tests, sourced by them: a private program directory with the
# player, the service and korva-cd on the demo disc; a private Xvfb server and runtime
# directory; the player started, found and clicked; everything stopped by its PID at exit.
# The caller sets `korva`, `cdd` and `cd_tool` before sourcing this.

if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed (scripts/setup.sh installs it)"
    exit 77
fi
for tool in xdpyinfo xdotool import convert python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tests/lib/wait.sh"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/platform/display/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work=$(mktemp -d)
xvfb_pid=
player_pid=
# Every service this test saw, to stop at the end (a killed one is replaced by a new one).
service_pids=()
service_pid() { cat "$XDG_RUNTIME_DIR/korva/cdd.lock" 2>/dev/null; }
note_service() {
    local pid
    pid=$(service_pid)
    [[ -n $pid ]] && service_pids+=("$pid")
}
cleanup() {
    set +e
    if [[ -n $player_pid ]]; then kill "$player_pid" 2>/dev/null; wait "$player_pid" 2>/dev/null; fi
    note_service
    local pid
    for pid in "${service_pids[@]}"; do
        kill "$pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    done
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    [[ -n ${KEEP_WORK:-} ]] && echo "work kept: $work" || rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- player stdout"; cat "$work/out" 2>/dev/null
    echo "--- player stderr"; tail -30 "$work/err" 2>/dev/null
    exit 1
}

# The program directory: the player and the service side by side, the demo disc chosen.
mkdir -p "$work/prog" "$work/home"
cp "$korva" "$work/prog/korva"
cp "$cdd" "$work/prog/korva-cdd"
cp "$cd_tool" "$work/prog/korva-cd"
printf '[cdaudio]\r\ndrive=demo\r\n' >"$work/prog/SYSTEM.INI"
export HOME=$work/home
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    waitFor 20 test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
    export DISPLAY=":$(head -1 "$work/display")"
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
    waitFor 20 xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"
}

# The services the player starts inherit this: their sound goes to the file, in real time.
capture_sound() {
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$1
    unset SDL_DISKAUDIODELAY KORVA_AUDIO_CAPTURE
}

# The player in its window, `wid` its X window.
ready() { grep -qx 'korva: ready' "$work/out" || { kill -0 "$player_pid" 2>/dev/null || fail "the player exited"; false; }; }
start_player() {
    "$work/prog/korva" >"$work/out" 2>"$work/err" &
    player_pid=$!
    waitFor 60 ready || fail "no 'korva: ready' line"
    # The player's own window: 467 x 150, of the program's class (its title is the window text).
    wid=$(timeout 20 xdotool search --sync --onlyvisible --class '^korva$' | head -1)
    [[ -n $wid ]] || fail "no visible window of the class korva"
}

# Points of the player's controls in its window.
declare -A at=([play]="303 27" [stop]="345 27" [pause]="387 27" [next]="429 49"
               [forward]="387 49" [track4]="157 38" [volume_page_left]="372 109"
               [infoline]="370 74")
click() { xdotool mousemove --window "$wid" ${at[$1]} click 1; }
shot() { import -window "$wid" "$work/$1.png" 2>/dev/null; }
# The LED, info line and track buttons change only on the poll: wait for a tick to show.
settle() { sleep "${1:-1}"; }
