#!/usr/bin/env bash
# The player run for real: on Xvfb with a window manager, the pointer and keys from
# xdotool, the demo disc. Dragged by its face, minimised and paused from its icon's
# button, the popup menu at the Menu key and at the icon, a title typed into the disc
# editor and saved, the player closed and started again showing that title.
#
#   tests/real/shell_run.sh BUILD_DIR [OUT_DIR]
#
# Screenshots go to OUT_DIR (default: a temporary directory, removed at the end). Every
# process it starts it stops again by its PID. Exits 0 when every check held.
set -uo pipefail

build=$(cd "${1:?usage: shell_run.sh BUILD_DIR [OUT_DIR]}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/korva-run-XXXXXX")
out=${2:-$work/shots}
mkdir -p "$out"
prog=$work/prog
mkdir -p "$prog" "$work/home" "$work/run"
chmod 700 "$work/run"
cp "$build/korva" "$build/korva-cdd" "$build/korva.hlp" "$prog/"
printf '[cdaudio]\r\ndrive=demo\r\n' > "$prog/SYSTEM.INI"

pids=()
failures=0
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    # The CD audio service the player started: found by its private runtime directory.
    for pid in $(pgrep -f -- "--runtime-dir $work/run/" 2>/dev/null); do kill "$pid" 2>/dev/null; done
    sleep 0.2
    if [[ -z ${2:-} ]]; then rm -rf "$work"; fi
}
trap 'cleanup "$@"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# A free display: no socket and no lock file, and one that Xvfb could take (another run
# may have taken it in between).
display=
for n in $(seq 90 160); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
        kill -0 "$xvfb" 2>/dev/null || break
        xdpyinfo -display ":$n" >/dev/null 2>&1 && { display=$n; break; }
        sleep 0.1
    done
    [[ -n $display ]] && { pids+=($xvfb); break; }
    kill "$xvfb" 2>/dev/null
done
[[ -n $display ]] || { echo "no free display"; exit 1; }
export DISPLAY=:$display HOME=$work/home XDG_RUNTIME_DIR=$work/run SDL_AUDIODRIVER=dummy

openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

player=
# Green text on the info line whose top-left is X, Y: the player has read the disc.
infoLineLit() {  # SHOT X Y
    [[ $(convert "$out/$1.png" -crop "171x13+$2+$3" +repage -fill black +opaque '#00C000' \
        -format '%[fx:mean>0.01]' info: 2>/dev/null) == 1 ]]
}
startPlayer() {  # the info line's top-left
    : > "$work/player.log"
    (cd "$prog" && exec ./korva > "$work/player.log" 2>&1) &
    player=$!
    pids+=($player)
    waitFor 20 grep -q 'korva: ready' "$work/player.log"
    wid=$(xdotool search --sync --onlyvisible --name '^KORVA$' | head -1)
    # The demo disc is read by the poll: its title on the info line ("CD: ...").
    for _ in $(seq 100); do
        shot waiting
        infoLineLit waiting "$1" "$2" && break
        sleep 0.1
    done
}
shot() { import -window "$wid" "$out/$1.png"; }
pixel() { convert "$out/$1.png" -format "%[hex:p{$2,$3}]" info: 2>/dev/null; }
# Takes shots until the pixel has the colour, for up to ten seconds: the player answers
# each event in its own time, and a busy machine must not fail the run.
expectPixel() {  # SHOT X Y RRGGBB WHAT
    local got
    for _ in $(seq 50); do
        shot "$1"
        got=$(pixel "$1" "$2" "$3")
        [[ ${got:0:6} == "$4" ]] && { pass "$5"; return; }
        sleep 0.2
    done
    fail "$5: pixel $2,$3 of $1 is $got, not $4"
}
waitFor() {  # SECONDS COMMAND...: true once the command holds
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}
# The player's screen fills the window at one pixel a pixel: window and screen points agree.
at() { xdotool mousemove --window "$wid" "$1" "$2"; sleep 0.15; }
click() { at "$1" "$2"; xdotool click 1; sleep 0.4; }

startPlayer 559 376
# The face stands centred at 278,309 - 745,459; the desktop around it is light grey.
expectPixel start 770 400 C0C0C0 "desktop right of the window"

# Drag by the face: 30 right and 10 down, back 5 left, let go.
at 300 450
xdotool mousedown 1
sleep 0.2
at 330 460
expectPixel drag-outline 775 400 3F3F3F "the outline shows, inverting the desktop"
at 325 460
xdotool mouseup 1
expectPixel dragged 775 400 C0C0C0 "no outline left at the first place"
expectPixel dragged 770 400 C0C0C0 "no outline left at the last place"
expectPixel dragged 300 330 C0C0C0 "the window has left its old place"

# The popup menu at the Menu key (295,346 + 25,10): its top-left at the key's left bottom.
click 341 363
expectPixel popup-menu-key 321 376 FFFFFF "the popup menu opened below the Menu key"
xdotool key Escape
sleep 0.3

# Minimise with the Minimize key; the icon lies at 19,710 - 55,746.
click 341 381
expectPixel minimised 24 731 FFFFFF "the minimised face, its button raised"
# The icon's button: the stopped disc plays, then a second click pauses it.
click 27 736
expectPixel icon-play-pressed 24 731 000000 "the pressed face after starting play"
sleep 1
click 27 736
expectPixel icon-paused 24 731 000000 "the pressed play face after pausing"
expectPixel icon-paused 28 734 000000 "the pause glyph"
# Outside the button: the popup at the icon's top-right corner, kept on the screen.
click 49 715
expectPixel popup-icon 60 560 FFFFFF "the popup menu opened at the icon"
xdotool key r
expectPixel restored 24 731 C0C0C0 "the icon is gone"
expectPixel restored 300 330 C0C0C0 "restored at the dragged place, not the old one"

# The disc editor from the Reset key: type a title over the selected one and save.
click 341 346
expectPixel editor 800 146 000000 "the editor opened"
xdotool type --delay 40 'real run'
sleep 0.3
shot editor-typed
click 332 574
waitFor 10 grep -q '^REAL RUN#' "$prog/KORVA.TIT" && pass "the title was saved" || fail "KORVA.TIT: $(cat "$prog/KORVA.TIT" 2>/dev/null)"

# Close with the Close key; the settings keep the dragged place.
click 341 399
waitFor 10 eval '! kill -0 "$player" 2>/dev/null' && pass "the player ended" || fail "the player did not end"
grep -q 'WindowPos=303,319' "$prog/KORVA.INI" && pass "the dragged position was saved" ||
    fail "KORVA.INI: $(tr '\r\n' '  ' < "$prog/KORVA.INI")"

# Started again: at the saved place, and playing, with the saved title on the info line
# (584,386 - 755,399): the same pixels as the headless player shows with the same files.
startPlayer 584 386
expectPixel started-again 300 330 C0C0C0 "started again at the saved place"
click 606 346
sleep 2
shot started-again
escape() { sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' "$1" | awk '{ sub(/\r$/, ""); printf "%s\\r\\n", $0 }'; }
cat > "$work/reference.scn" <<SCN
drive demo
file KORVA.TIT "$(escape "$prog/KORVA.TIT")"
file KORVA.DET "$(escape "$prog/KORVA.DET")"
file KORVA.INI "$(escape "$prog/KORVA.INI")"
start
wait 1000
click 122
wait 2000
expect field discTitle "CD: REAL RUN"
screenshot $out/reference.png
SCN
if "$build/korva-scenario" "$work/reference.scn" >/dev/null; then
    real=$(convert "$out/started-again.png" -crop 171x13+584+386 +repage -format '%#' info:)
    reference=$(convert "$out/reference.png" -crop 171x13+584+386 +repage -format '%#' info:)
    [[ $real == "$reference" ]] && pass "the info line shows the saved title" ||
        fail "the info line differs from the headless player's with the same title"
else
    fail "the headless reference run did not find the saved title"
fi
xdotool key alt+F4 2>/dev/null
sleep 0.5

echo "$failures failed"
[[ $failures -eq 0 ]]
