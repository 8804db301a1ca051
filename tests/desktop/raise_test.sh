#!/usr/bin/env bash
# Raise from the desktop's media controls (MPRIS, on a private session bus) while the disc
# editor is open over the player's disabled main window, under openbox, with another
# program's window over both: the editor comes to the top of the stack and is the active
# window, the main window just below it; the main window never comes over its own editor.
# Usage: raise_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

build=${1:?usage: raise_test.sh BUILD_DIR}
command -v dbus-daemon >/dev/null && command -v busctl >/dev/null || fail "dbus-daemon and busctl are needed (scripts/setup.sh)"
desktopStart openbox 1600x1000x24

bus_pid= other_pid=
raiseCleanup() {
    [[ -n $other_pid ]] && kill "$other_pid" 2>/dev/null
    [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null
    desktopCleanup
}
trap raiseCleanup EXIT
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus_pid; } < <(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
[[ -n $DBUS_SESSION_BUS_ADDRESS && -n $bus_pid ]] || fail "no private session bus"
export DBUS_SESSION_BUS_ADDRESS

mkdir "$work/app"
cp "$build/korva" "$build/korva-cdd" "$work/app/" || fail "cannot copy the player"
printf '[cdaudio]\r\ndrive=demo\r\n' >"$work/app/SYSTEM.INI"
printf '[Settings]\r\nWindowPos=300,200\r\n' >"$work/app/KORVA.INI"
programStart "$work/app/korva"
waitFor 20 windowWithGeometry 300 200 467 150 >/dev/null || fail "no player window at (300, 200): $(programWindows)"
main=$(windowWithGeometry 300 200 467 150)
onBus() { busctl --user status org.mpris.MediaPlayer2.korva >/dev/null 2>&1; }
waitFor 20 onBus || fail "the player is not on the session bus"

# The disc editor, from the Reset key.
xdotool mousemove 338 227 sleep 0.1 click 1
editorShown() { [[ -n $(programWindows | awk -v m="$main" '$1 != m {print $1}') ]]; }
waitFor 10 editorShown || fail "the editor did not open: $(programWindows)"
editor=$(programWindows | awk -v m="$main" '$1 != m {print $1; exit}')

# Another program's window over both, active.
display -size 1200x900 -geometry +100+50 xc:gray50 >/dev/null 2>&1 &
other_pid=$!
otherOnTop() { [[ $(topmost) != "$(decimal "$main")" && $(topmost) != "$(decimal "$editor")" ]]; }
decimal() { printf '%d' "$1"; }
# The window ids of the stack, bottom first, in decimal.
stack() { stacking | sed 's/.*# //; s/,/ /g' | xargs -n1 printf '%d\n' 2>/dev/null; }
topmost() { stack | tail -1; }
place() { stack | grep -nx "$(decimal "$1")" | cut -d: -f1; }
waitFor 20 otherOnTop || fail "the other window did not come over the player: $(stacking)"

busctl --user call org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2 Raise ||
    fail "Raise failed"
editorOnTop() { [[ $(topmost) == "$(decimal "$editor")" ]]; }
waitFor 10 editorOnTop || fail "Raise did not bring the editor to the top: stack $(stack | tr '\n' ' '), editor $(decimal "$editor"), main $(decimal "$main")"
(($(place "$main") < $(place "$editor"))) || fail "the main window is over its editor: $(stacking)"
active() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed 's/.*# //; s/,.*//'; }
editorActive() { [[ $(decimal "$(active)") == "$(decimal "$editor")" ]]; }
waitFor 10 editorActive || fail "the editor is not the active window after Raise: $(active)"
screenshot raised
echo PASS
