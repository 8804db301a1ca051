# Helpers for the tests that run a program of the layer on a real X desktop: a private
# Xvfb server, optionally a window manager (openbox), the program with a home and runtime
# directory of its own, and ways to find and read its native windows (xwininfo, xprop,
# screenshots of the root window) and to drive it (xdotool). Sourced by the tests and by
# bench/idle_cpu.sh.
#
#   source lib.sh
#   desktopStart openbox|none 1600x1000x24   # DISPLAY, $work, $HOME set
#   programStart PATH [ARGS...]              # waits for its "korva: ready" line
#   wid=$(windowNamed '^KORVA demo$')
#   expectGeometry "$wid" 112 84 800 600 "the main window"
#
# Everything started is stopped by its PID at exit. Exit 77 (skipped) only when Xvfb is
# not installed.

set -uo pipefail

if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed (scripts/setup.sh installs it)"
    exit 77
fi
for tool in xdpyinfo xdotool xwininfo xprop import convert; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$repo/tests/lib/wait.sh"
# SDL's video start leaks in the D-Bus library; sanitizer builds must not count that.
export LSAN_OPTIONS="suppressions=$repo/platform/display/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work=$(mktemp -d)
xvfb_pid=
wm_pid=
program_pid=
program_class=

desktopCleanup() {
    set +e  # a killed program's status must not stop the cleanup half-way
    if [[ -n $program_pid ]]; then kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; fi
    # The CD audio service a player started (it plays on after the player): its pid is in
    # its lock file in our own runtime directory.
    local service
    service=$(cat "$work/run/korva/cdd.lock" 2>/dev/null)
    if [[ $service =~ ^[0-9]+$ ]]; then kill "$service" 2>/dev/null; fi
    if [[ -n $wm_pid ]]; then kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; fi
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    if [[ -n ${KEEP_SHOTS:-} ]]; then cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; fi
    rm -rf "$work"
}
trap desktopCleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- windows"; xwininfo -root -tree 2>/dev/null | grep -F "\"$program_class\"" 2>/dev/null
    echo "--- program stdout"; cat "$work/out" 2>/dev/null
    echo "--- program stderr"; tail -40 "$work/err" 2>/dev/null
    exit 1
}



# desktopStart openbox|none [GEOMETRY]: a private X server (it picks a free display number
# itself), with openbox on it or no window manager at all.
desktopStart() {
    local wm=$1 geometry=${2:-1600x1000x24}
    Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    waitFor 20 test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
    export DISPLAY=":$(head -1 "$work/display")"
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
    # A home and a runtime directory of their own, so that another copy running elsewhere
    # (the program's instance lock lives there) does not make this one the second copy.
    export HOME=$work/home XDG_RUNTIME_DIR=$work/run
    mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
    waitFor 20 xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"
    if [[ $wm == openbox ]]; then
        command -v openbox >/dev/null || fail "openbox is missing (scripts/setup.sh installs it)"
        # Its own configuration: the usual mouse bindings, and of the keys Alt+F4 (close)
        # and Alt+Space (its window menu, as by default: the program's system menu is
        # reached by a right click, Shift+F10 or the Menu key there).
        wmRunning() { [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *"window id"* ]]; }
        wmUpOrGone() { wmRunning || ! kill -0 "$wm_pid" 2>/dev/null; }
        # On a busy machine openbox now and then fails to open a display that has just
        # answered xdpyinfo, and exits: start it again, a few times.
        local tries
        for tries in 1 2 3; do
            openbox --config-file "$repo/tests/desktop/openbox-rc.xml" >>"$work/wm.log" 2>&1 &
            wm_pid=$!
            waitFor 20 wmUpOrGone
            wmRunning && break
        done
        wmRunning || { cat "$work/wm.log"; fail "openbox did not start"; }
    fi
}

# programStart PATH [ARGS...]: starts the program and waits for its ready line (after its
# first present). Its stdout is $work/out, its stderr $work/err. The file is emptied first:
# the started shell opens it only later, and the ready line of a run before would count.
programStart() {
    program_class=$(basename "$1")
    : >"$work/out"
    "$@" >"$work/out" 2>"$work/err" &
    program_pid=$!
    waitFor 60 ready || fail "no 'korva: ready' line"
}
programAlive() { kill -0 "$program_pid" 2>/dev/null; }
ready() { grep -qx 'korva: ready' "$work/out" || { programAlive || fail "the program exited before it was ready"; false; }; }
reported() { grep -qx "$1" "$work/out"; }
expectReported() { waitFor "${2:-10}" reported "$1" || fail "the program did not report '$1'"; }
# programEnded SECONDS: waits for the program to leave by itself; its exit status in $program_rc.
programEnded() {
    waitForNot "$1" programAlive || return 1
    wait "$program_pid"
    program_rc=$?
    program_pid=
}

# windowNamed REGEX: the visible X window of the program whose title matches.
windowNamed() { timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1; }

# programWindows: one line "ID X Y W H" for each viewable X window of the program (by its
# class), with the absolute position; override-redirect ones (menus, outlines) too.
programWindows() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | grep -F "(\"$program_class\" \"$program_class\")" | awk '{print $1}'); do
        xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '
            /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
            /Width:/ {w = $NF} /Height:/ {h = $NF} /Map State: IsViewable/ {v = 1}
            END {if (v) print id, x, y, w, h}'
    done
}
# windowWithGeometry X Y W H: the id of a viewable program window of exactly that place.
# (awk reads to the end, so that the writer never meets a closed pipe under pipefail.)
windowWithGeometry() {
    programWindows | awk -v g="$1 $2 $3 $4" '!found && $2" "$3" "$4" "$5 == g {print $1; found = 1} END {exit !found}'
}
# geometry ID: "X Y W H" of one window.
geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}
hasGeometry() { [[ $(geometry "$1") == "$2 $3 $4 $5" ]]; }
expectGeometry() {
    waitFor 10 hasGeometry "$1" "$2" "$3" "$4" "$5" ||
        fail "$6 is at $(geometry "$1") (x y w h), expected $2 $3 $4 $5"
}
# dragSteps X Y DX DY STEPS: presses the left button at (X, Y) and moves the pointer by
# (DX, DY) in STEPS even steps, as a hand does; the button stays down (xdotool mouseup 1).
dragSteps() {
    local x=$1 y=$2 dx=$3 dy=$4 steps=$5 i
    xdotool mousemove "$x" "$y" mousedown 1
    for ((i = 1; i <= steps; i++)); do
        sleep 0.1
        xdotool mousemove $((x + dx * i / steps)) $((y + dy * i / steps))
    done
}
# netState ID: the window manager's _NET_WM_STATE atoms of a window.
netState() { xprop -id "$1" _NET_WM_STATE 2>/dev/null; }
hasNetState() { [[ $(netState "$1") == *"$2"* ]]; }
# Stacking, bottom first, as the window manager keeps it.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null; }

# pixel X Y: the colour of the root window at (X, Y) in a fresh screenshot, as "r,g,b".
pixel() {
    import -window root "$work/root.png" 2>/dev/null || return 1
    convert "$work/root.png" -format \
        "%[fx:int(255*p{$1,$2}.r+0.5)],%[fx:int(255*p{$1,$2}.g+0.5)],%[fx:int(255*p{$1,$2}.b+0.5)]" info:
}
# colours X Y W H: how many colours that part of the root window shows.
colours() {
    import -window root "$work/root.png" 2>/dev/null || return 1
    convert "$work/root.png" -crop "$3x$4+$1+$2" +repage -unique-colors -format '%w' info:
}
pixelIs() { [[ $(pixel "$1" "$2") == "$3" ]]; }
expectPixel() { waitFor 10 pixelIs "$1" "$2" "$3" || fail "pixel ($1, $2) is $(pixel "$1" "$2"), expected $3 ($4)"; }
# screenshot NAME: the whole desktop as $work/NAME.png (kept when KEEP_SHOTS names a directory).
screenshot() { import -window root "$work/$1.png" 2>/dev/null; }

# soundCaptured: whether the program's sound output (captured by SDL's disk driver in
# $work/sound.raw, see captureSound) holds anything but silence.
captureSound() { export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/sound.raw; }
# (Not a pipeline ending in grep -q: with pipefail, the writer's SIGPIPE would count.)
soundCaptured() { [[ -n $(tr -d '\000' <"$work/sound.raw" 2>/dev/null | head -c 1) ]]; }
