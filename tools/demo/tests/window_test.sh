#!/usr/bin/env bash
# Runs korva-demo in a real SDL window on a private Xvfb server, clicks its square and
# types into it with xdotool, and checks both what the program reports and what a
# screenshot of the window shows.
# Usage: window_test.sh PATH/TO/korva-demo [XVFB-SCREEN]
# XVFB-SCREEN (default 1280x1024x24) sets the scale: 2560x2048x24 shows the screen at 2x.
# Exit 77 (skipped) only when Xvfb is not installed.
set -uo pipefail

demo=${1:?usage: window_test.sh PATH/TO/korva-demo [XVFB-SCREEN]}
geometry=${2:-1280x1024x24}
if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed (scripts/setup.sh installs it)"
    exit 77
fi
for tool in xdpyinfo xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

# SDL's video start leaks in the D-Bus library; sanitizer builds must not count that.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../../.." && pwd)/platform/display/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work=$(mktemp -d)
xvfb_pid=
demo_pid=
cleanup() {
    set +e  # a killed program's status must not stop the cleanup half-way
    if [[ -n $demo_pid ]]; then kill "$demo_pid" 2>/dev/null; wait "$demo_pid" 2>/dev/null; fi
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- demo stdout"; cat "$work/out" 2>/dev/null
    echo "--- demo stderr"; cat "$work/err" 2>/dev/null
    exit 1
}

# waitFor SECONDS COMMAND...: retries COMMAND every 0.1 s until it succeeds.
waitFor() {
    local tries=$(($1 * 10))
    shift
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Xvfb picks a free display number itself and writes it to the file descriptor.
Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
waitFor 20 test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
# A runtime directory of its own, so that another copy running elsewhere (the program's
# instance lock lives there) does not make this one the second copy.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
waitFor 20 xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"

"$demo" >"$work/out" 2>"$work/err" &
demo_pid=$!
demoAlive() { kill -0 "$demo_pid" 2>/dev/null; }
ready() { grep -qx 'korva: ready' "$work/out" || { demoAlive || fail "the demo exited before it was ready"; false; }; }
waitFor 60 ready || fail "no 'korva: ready' line"

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^KORVA$' | head -1)
[[ -n $wid ]] || fail "no visible window named KORVA"

# The window shows the 1024 x 768 screen at an integer scale.
eval "$(xdotool getwindowgeometry --shell "$wid")"
((WIDTH % 1024 == 0 && HEIGHT % 768 == 0 && WIDTH / 1024 == HEIGHT / 768)) ||
    fail "window is ${WIDTH}x${HEIGHT}, not an integer multiple of 1024x768"
scale=$((WIDTH / 1024))

# pixel X Y: the colour of screen point (X, Y) in a fresh screenshot, as "r,g,b".
pixel() {
    local wx=$(($1 * scale + scale / 2)) wy=$(($2 * scale + scale / 2))
    import -window "$wid" "$work/shot.png" 2>/dev/null || return 1
    convert "$work/shot.png" -format \
        "%[fx:int(255*p{$wx,$wy}.r+0.5)],%[fx:int(255*p{$wx,$wy}.g+0.5)],%[fx:int(255*p{$wx,$wy}.b+0.5)]" info:
}
pixelIs() { [[ $(pixel "$1" "$2") == "$3" ]]; }
expectPixel() {
    waitFor 10 pixelIs "$1" "$2" "$3" || fail "pixel ($1, $2) is $(pixel "$1" "$2"), expected $3 ($4)"
}
reported() { grep -qx "$1" "$work/out"; }

# The demo's window lies at (112, 84) on the screen, its square at client (40, 40)-(440, 300).
expectPixel 300 240 0,0,192 "the square before the click"
expectPixel 700 200 192,192,192 "the window's grey face"
expectPixel 152 124 0,0,192 "the square's top-left pixel"
expectPixel 151 124 192,192,192 "left of the square"

# The 500 ms timer moves the marker along client row 400: that strip of the window changes.
markerRow() {
    import -window "$wid" "$work/row.png" 2>/dev/null &&
        convert "$work/row.png" -crop "$((480 * scale))x$((16 * scale))+$((152 * scale))+$((484 * scale))" -format '%#' info:
}
row=$(markerRow)
rowMoved() { [[ $(markerRow) != "$row" ]]; }
waitFor 10 rowMoved || fail "the timer's marker does not move"

xdotool mousemove --window "$wid" $((300 * scale)) $((240 * scale)) click 1
waitFor 10 reported 'click 300 240' || fail "the click at (300, 240) was not reported"
expectPixel 300 240 192,0,0 "the square after the click"
expectPixel 700 200 192,192,192 "the face after the click"

# A click outside the square is reported but changes nothing.
xdotool mousemove --window "$wid" $((700 * scale)) $((600 * scale)) click 1
waitFor 10 reported 'click 700 600' || fail "the click at (700, 600) was not reported"
expectPixel 300 240 192,0,0 "the square after a click beside it"

# Keys reach the window under the pointer (no window manager gives focus).
xdotool key a ctrl+b Return
for line in 'key 65' 'char 97' 'char 2' 'key 13' 'char 13'; do
    waitFor 10 reported "$line" || fail "typing did not report '$line'"
done

echo "PASS: timer, click, screenshot and keys through the real window on $DISPLAY (scale $scale)"
