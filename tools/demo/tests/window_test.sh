#!/usr/bin/env bash
# Runs korva-demo on a private Xvfb server with no window manager: its window is a native
# window of its own at its place, at the display's integer scale (a display at least
# twice 1024 x 768 shows every window at 2x); the 500 ms timer's marker moves, a click on
# the square changes its colour and is reported at its screen position, and keys arrive.
# Usage: window_test.sh PATH/TO/korva-demo [XVFB-SCREEN]
# Exit 77 (skipped) only when Xvfb is not installed.
source "$(dirname "$0")/../../../tests/desktop/lib.sh"

demo=${1:?usage: window_test.sh PATH/TO/korva-demo [XVFB-SCREEN]}
geometry=${2:-1280x1024x24}
desktopStart none "$geometry"
programStart "$demo"

wid=$(windowNamed '^KORVA demo$')
[[ -n $wid ]] || fail "no visible window named 'KORVA demo'"
read -r width height _ <<<"$(xdpyinfo | awk '/dimensions:/ {sub("x", " ", $2); print $2}')"
scale=1
((width >= 2048 && height >= 1536)) && scale=2
# The demo's window lies at (112, 84) on the screen, 800 x 600; its square at client
# (40, 40)-(440, 300).
expectGeometry "$wid" $((112 * scale)) $((84 * scale)) $((800 * scale)) $((600 * scale)) "the demo's window"

# spot X Y: the root window's pixel at the centre of screen point (X, Y).
spot() { echo $(($1 * scale + scale / 2)) $(($2 * scale + scale / 2)); }
expectPixel $(spot 300 240) 0,0,192 "the square before the click"
expectPixel $(spot 700 200) 192,192,192 "the window's grey face"
expectPixel $(spot 152 124) 0,0,192 "the square's top-left pixel"
expectPixel $(spot 151 124) 192,192,192 "left of the square"

# The 500 ms timer moves the marker along client row 400: that strip of the window changes.
markerRow() {
    import -window root "$work/row.png" 2>/dev/null &&
        convert "$work/row.png" -crop "$((480 * scale))x$((16 * scale))+$((152 * scale))+$((484 * scale))" -format '%#' info:
}
row=$(markerRow)
rowMoved() { [[ $(markerRow) != "$row" ]]; }
waitFor 10 rowMoved || fail "the timer's marker does not move"

xdotool mousemove $(spot 300 240) click 1
expectReported 'click 300 240'
expectPixel $(spot 300 240) 192,0,0 "the square after the click"
expectPixel $(spot 700 200) 192,192,192 "the face after the click"

# A click outside the square is reported but changes nothing.
xdotool mousemove $(spot 700 600) click 1
expectReported 'click 700 600'
expectPixel $(spot 300 240) 192,0,0 "the square after a click beside it"

# Keys reach the window that has the focus.
xdotool key a ctrl+b Return
for line in 'key 65' 'char 97' 'char 2' 'key 13' 'char 13'; do expectReported "$line"; done

echo "PASS: timer, click, screenshot and keys through the native window on $DISPLAY (scale $scale)"
