#!/usr/bin/env bash
# Takes the screenshots of the player on a real desktop for docs/: a private Xvfb with
# openbox, another program's window (xmessage) beside the player; the player, then with
# its system menu open; then the demo's message box over its window and the player
# minimised.
# Usage: desktop_shots.sh PATH/TO/korva PATH/TO/korva-demo OUTPUT-DIRECTORY
source "$(dirname "$0")/lib.sh"

player=${1:?usage: desktop_shots.sh PATH/TO/korva PATH/TO/korva-demo OUTPUT-DIRECTORY}
demo=${2:?usage: desktop_shots.sh PATH/TO/korva PATH/TO/korva-demo OUTPUT-DIRECTORY}
output=${3:?usage: desktop_shots.sh PATH/TO/korva PATH/TO/korva-demo OUTPUT-DIRECTORY}
mkdir -p "$output"
desktopStart openbox 1600x1000x24

# A plain blue desktop background, as a person's desktop has some.
convert -size 1600x1000 xc:'#3a6ea5' "$work/background.png"
timeout 10 display -window root "$work/background.png" 2>/dev/null
other_pid=
demo_pid=
trap 'for p in $demo_pid $other_pid; do kill "$p" 2>/dev/null; done; desktopCleanup' EXIT
xmessage -geometry 430x160+60+90 "Another program's window beside the player." 2>/dev/null &
other_pid=$!
waitFor 20 xdotool search --onlyvisible --name '^xmessage$' >/dev/null || fail "xmessage did not show"

mkdir "$work/app"
cp "$player" "$(dirname "$player")/korva-cdd" "$work/app/" || fail "cannot copy the player"
printf '[Settings]\nWindowPos=600,120\n' >"$work/app/KORVA.INI"
programStart "$work/app/korva"
waitFor 20 windowWithGeometry 600 120 467 150 >/dev/null || fail "the player is not at (600, 120)"
sleep 0.5
import -window root "$output/desktop-player.png"
# (Alt+Space is openbox's own window menu; Shift+F10 is the player's.)
xdotool mousemove 1200 700 key shift+F10
waitFor 10 bash -c "[[ \$(xwininfo -root -tree | grep -c '(\"korva\" \"korva\")') -ge 2 ]]" || fail "no system menu"
sleep 0.5
import -window root "$output/desktop-menu.png"

# Minimised (the system menu's Minimize), then the demo with a message box.
xdotool key Up Up Up Up Up Return
waitFor 10 windowWithGeometry 19 942 36 36 >/dev/null || fail "the player is not minimised"
"$demo" >"$work/demo.out" 2>"$work/demo.err" &
demo_pid=$!
waitFor 60 grep -qx 'korva: ready' "$work/demo.out" || fail "the demo did not start"
demoWindow=$(windowNamed '^KORVA demo$')
xdotool windowmove "$demoWindow" 560 200 2>/dev/null
xdotool mousemove 900 500 type m
waitFor 10 xdotool search --onlyvisible --name '^Demo message$' >/dev/null || fail "no message box"
sleep 0.5
import -window root "$output/desktop-dialog.png"
echo "screenshots in $output"
