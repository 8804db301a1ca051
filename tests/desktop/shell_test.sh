#!/usr/bin/env bash
# The player's shell on a real X desktop (a private Xvfb under openbox), driven with
# xdotool on the demo disc: dragged by its face (its X window moves by as much, the outline
# shows and goes), the popup menu at the Menu key, minimised and paused from its icon's
# lower-left quarter, the popup at the icon, a title typed into the disc editor and saved,
# the player closed and started again playing with that title on its info line.
# Usage: shell_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

build=${1:?usage: shell_test.sh BUILD_DIR}
desktopStart openbox 1600x1000x24

mkdir "$work/app"
cp "$build/korva" "$build/korva-cdd" "$build/korva.hlp" "$work/app/" || fail "cannot copy the player"
printf '[cdaudio]\r\ndrive=demo\r\n' >"$work/app/SYSTEM.INI"
printf '[Settings]\r\nWindowPos=300,200\r\n' >"$work/app/KORVA.INI"

# The face's parts, from the window's top-left: the info line, the keys.
infoX=281 infoY=67
at() { xdotool mousemove "$1" "$2"; sleep 0.1; }
clickAt() { at "$1" "$2"; xdotool click 1; }
# Green text on the info line of a window at X, Y: the disc has been read.
infoLit() {
    import -window root "$work/root.png" 2>/dev/null || return 1
    [[ $(convert "$work/root.png" -crop "171x13+$(($1 + infoX))+$(($2 + infoY))" +repage \
        -fill black +opaque '#00C000' -format '%[fx:mean>0.01]' info:) == 1 ]]
}
# A viewable program window with its top-left corner at X, Y (a popup menu).
windowAt() { programWindows | awk -v x="$1" -v y="$2" '$2 == x && $3 == y {f = 1} END {exit !f}'; }
windowCount() { programWindows | wc -l; }
moreWindowsThan() { (($(windowCount) > $1)); }
titleHas() { [[ $(xprop -id "$1" WM_NAME 2>/dev/null) == *"$2"* ]]; }

programStart "$work/app/korva"
waitFor 20 windowWithGeometry 300 200 467 150 >/dev/null || fail "no player window at (300, 200): $(programWindows)"
main=$(windowWithGeometry 300 200 467 150)
waitFor 20 infoLit 300 200 || fail "the demo disc was not read"

# Dragged by its face: press, 30 right and 10 down, 5 back left, let go, the pointer
# staying over the face. The outline's strips show while the pointer moves and go at the
# release; the window ends 25 right and 10 down.
before=$(windowCount)
at 322 300
xdotool mousedown 1
at 352 310
waitFor 10 moreWindowsThan "$before" || fail "no outline while dragging: $(programWindows)"
screenshot drag-outline
at 347 310
xdotool mouseup 1
expectGeometry "$main" 325 210 467 150 "the player dragged by its face"
waitFor 10 eval '(($(windowCount) == before))' || fail "the outline is left: $(programWindows)"
screenshot dragged

# The popup menu at the Menu key: its top-left at the key's left and bottom.
clickAt 363 254
waitFor 10 windowAt 342 262 || fail "no popup menu at (342, 262): $(programWindows)"
screenshot popup-menu-key
xdotool key Escape
waitFor 10 eval '! windowAt 342 262' || fail "the popup menu stayed open"

# Minimised by its Minimize key: 36 x 36 at the lower left.
clickAt 363 272
expectGeometry "$main" 19 942 36 36 "the minimised player"
# The icon's lower-left quarter: the stopped disc plays (the title shows the track), a
# second click pauses it (the pressed pause face).
clickAt 27 968
waitFor 10 titleHas "$main" "Track 1" || fail "no play from the icon: $(xprop -id "$main" WM_NAME)"
sleep 1
clickAt 27 968
expectPixel 24 963 0,0,0 "the pressed button of the icon"
expectPixel 28 966 0,0,0 "the pause glyph of the pressed play face"
screenshot icon-paused
# Elsewhere on the icon: the popup at its top-right corner (moved up to stay on the
# screen); Restore brings the player back where it was.
clickAt 49 947
waitFor 10 eval 'programWindows | awk '"'"'$2 == 55 && $1 != "'"$main"'" {f = 1} END {exit !f}'"'" ||
    fail "no popup menu at the icon: $(programWindows)"
screenshot popup-icon
xdotool key r
expectGeometry "$main" 325 210 467 150 "the restored player"

# The disc editor from the Reset key: a title typed over the selected one, saved.
clickAt 363 237
editorOpen() { (($(windowCount) > before)); }
waitFor 10 editorOpen || fail "the editor did not open: $(programWindows)"
sleep 0.5
screenshot editor
xdotool type --delay 40 'real run'
sleep 0.3
clickAt 332 574
waitFor 10 grep -q '^REAL RUN#' "$work/app/KORVA.TIT" || fail "the title was not saved: $(cat "$work/app/KORVA.TIT")"
# The editor closes after the files are written; the Close key lies under it till then.
editorGone() { (($(windowCount) == before)); }
waitFor 10 editorGone || fail "the editor stayed open after SAVE: $(programWindows)"

# Closed by its Close key; started again where it was, playing, with the saved title: the
# same pixels on the info line as the headless player shows with the same files.
clickAt 363 290
programEnded 30 || fail "the player did not end after its Close key"
[[ $'\n'$(tr -d '\r' <"$work/app/KORVA.INI")$'\n' == *$'\n'"WindowPos=325,210"$'\n'* ]] ||
    fail "KORVA.INI does not hold WindowPos=325,210: $(cat "$work/app/KORVA.INI")"
programStart "$work/app/korva"
waitFor 20 windowWithGeometry 325 210 467 150 >/dev/null || fail "not started again at (325, 210): $(programWindows)"
main=$(windowWithGeometry 325 210 467 150)
waitFor 20 infoLit 325 210 || fail "the demo disc was not read again"
clickAt 628 237
waitFor 10 titleHas "$main" "Track 1" || fail "Play did not play"
sleep 1
screenshot started-again
escape() { sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' "$1" | awk '{ sub(/\r$/, ""); printf "%s\\r\\n", $0 }'; }
cat >"$work/reference.scn" <<SCN
drive demo
file KORVA.TIT "$(escape "$work/app/KORVA.TIT")"
file KORVA.DET "$(escape "$work/app/KORVA.DET")"
file KORVA.INI "$(escape "$work/app/KORVA.INI")"
start
wait 1000
click 122
wait 2000
expect field discTitle "CD: REAL RUN"
screenshot $work/reference.png
SCN
"$build/korva-scenario" "$work/reference.scn" >"$work/reference.out" || fail "the headless reference: $(cat "$work/reference.out")"
crop="171x13+$((325 + infoX))+$((210 + infoY))"
real=$(convert "$work/started-again.png" -crop "$crop" +repage -format '%#' info:)
reference=$(convert "$work/reference.png" -crop "$crop" +repage -format '%#' info:)
[[ $real == "$reference" ]] || fail "the info line differs from the headless player's with the title REAL RUN"

echo "PASS: the player's shell as native windows on $DISPLAY"
