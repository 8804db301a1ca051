#!/usr/bin/env bash
# The player on a real X desktop (a private Xvfb, under openbox or with no window
# manager): its window is an X window of its own size at the position of KORVA.INI, in the
# taskbar with its icon and class; always on top from KORVA.INI is the window manager's
# above state; a move by the window manager is what the player writes at its close; the
# taskbar title KORVA while the window has no text; the system menu (at a right click on
# the face, Shift+F10 and the Menu key; the window manager's minimise too) makes it a 36 x 36 window at the lower
# left that shows its face, and restores it where it was; a place saved off this screen
# centres it.
# Usage: player_test.sh PATH/TO/korva openbox|none
# The player's own drag by its face, its icon's click zone and its pop-up menu are added
# here where marked.
source "$(dirname "$0")/lib.sh"

player=${1:?usage: player_test.sh PATH/TO/korva openbox|none}
wm=${2:?usage: player_test.sh PATH/TO/korva openbox|none}
desktopStart "$wm" 1600x1000x24

# KORVA.INI lies beside the program, so the program and its CD audio service run from a
# directory of their own.
mkdir "$work/app"
cp "$player" "$(dirname "$player")/korva-cdd" "$work/app/" || fail "cannot copy the player"
onTop=0
[[ $wm == openbox ]] && onTop=1
printf '[Settings]\nWindowPos=300,200\nAlwaysOnTop=%s\n' "$onTop" >"$work/app/KORVA.INI"
programStart "$work/app/korva"

waitFor 20 windowWithGeometry 300 200 467 150 >/dev/null || fail "no 467 x 150 window at (300, 200): $(programWindows)"
main=$(windowWithGeometry 300 200 467 150)
[[ $(xprop -id "$main" WM_CLASS) == *'"korva"'* ]] || fail "the main window has no class name: $(xprop -id "$main" WM_CLASS)"
[[ $(xprop -id "$main" _NET_WM_ICON) == *"Icon (32 x 32)"* ]] || fail "the main window has no icon for the taskbar"
hasNetState "$main" SKIP_TASKBAR && fail "the main window is kept out of the taskbar"
# No disc plays, so the player's window text is empty: the taskbar names it KORVA.
[[ $(xprop -id "$main" WM_NAME) == *'"KORVA"'* ]] || fail "the main window's title is not KORVA: $(xprop -id "$main" WM_NAME)"
if [[ $wm == openbox ]]; then
    waitFor 10 hasNetState "$main" _NET_WM_STATE_ABOVE || fail "always on top is not the above state: $(netState "$main")"
fi
screenshot player

# Moved 30 right and 10 down: by the window manager (Alt+drag), or by the player's face.
x=300 y=200
if [[ $wm == openbox ]]; then
    xdotool mousemove 500 300 keydown alt mousedown 1
    for step in 1 2 3; do xdotool mousemove $((500 + 10 * step)) $((300 + 3 * step + (step == 3))); sleep 0.1; done
    xdotool mouseup 1 keyup alt
    x=330 y=210
    expectGeometry "$main" $x $y 467 150 "the player after the move"
    # For 400 ms after a move the layer takes pointer positions from the X server rather
    # than from events that may still be relative to the old place; a press handled late in
    # that time takes a later position (left as a known fault): let that time pass.
    sleep 0.5
fi
# Dragged by its own face (a free spot left of the track panel): 30 right and 10 down, 5
# back, let go; the outline's strips show meanwhile and go at the release.
windows=$(programWindows | wc -l)
xdotool mousemove $((x + 22)) $((y + 100)) mousedown 1
sleep 0.1
xdotool mousemove $((x + 52)) $((y + 110))
outlineShown() { (($(programWindows | wc -l) > windows)); }
waitFor 10 outlineShown || fail "no outline while the face is dragged: $(programWindows)"
xdotool mousemove $((x + 47)) $((y + 110))
sleep 0.1
xdotool mouseup 1
x=$((x + 25)) y=$((y + 10))
expectGeometry "$main" $x $y 467 150 "the player dragged by its face"
outlineGone() { (($(programWindows | wc -l) == windows)); }
waitFor 10 outlineGone || fail "the outline is left after the drag: $(programWindows)"
# A drag that leaves the face (as most do): 200 right and 120 down in steps, the pointer
# outside the window for most of them. The outline follows it to the end and the window
# goes there.
dragSteps $((x + 22)) $((y + 100)) 200 120 6
outlineAt() { programWindows | awk -v m="$main" -v x="$1" -v y="$2" '$1 != m && $2 == x && $3 == y {f = 1} END {exit !f}'; }
waitFor 10 outlineAt $((x + 200)) $((y + 120)) || fail "the outline did not follow the pointer out of the face: $(programWindows)"
xdotool mouseup 1
x=$((x + 200)) y=$((y + 120))
expectGeometry "$main" $x $y 467 150 "the player dragged out of its face"
waitFor 10 outlineGone || fail "the outline is left after the drag out of the face: $(programWindows)"

# The system menu at a right click on the face (where no control is), beside the pointer; its
# Minimize (the fifth item from the bottom): the same X window, 36 x 36 at the lower left
# of the screen, showing the face of a player without a disc. Under openbox Alt+Space is
# the window manager's own menu, as on most desktops.
menuOpen() { [[ $(programWindows | wc -l) -ge 2 ]]; }
menuAt() { programWindows | awk -v m="$main" -v x="$1" -v y="$2" '$1 != m && $2 == x && $3 == y {f = 1} END {exit !f}'; }
xdotool mousemove $((x + 22)) $((y + 100)) click 3
waitFor 10 menuAt $((x + 23)) $((y + 101)) || fail "a right click on the face did not open the system menu beside the pointer: $(programWindows)"
screenshot right-click-menu
xdotool key Up Up Up Up Up Return
expectGeometry "$main" 19 942 36 36 "the minimised player"
faceShown() { (($(colours 19 942 36 36) >= 4)); }
waitFor 10 faceShown || fail "the minimised player shows $(colours 19 942 36 36) colours, not its face"
screenshot minimised
# A click on the icon outside its button: the player's popup menu at the icon's top-right
# corner (moved up to stay on the screen); Escape closes it. (The button itself and the
# popup's commands: shell_test.sh.)
xdotool mousemove 49 947 click 1
popupAtIcon() { programWindows | awk -v main="$main" '$2 == 55 && $1 != main {f = 1} END {exit !f}'; }
waitFor 10 popupAtIcon || fail "no popup menu at the icon: $(programWindows)"
xdotool key Escape
waitForNot 10 popupAtIcon || fail "the icon's popup menu stayed open"

# Restored from its system menu's first item, opened by Shift+F10: where it was.
xdotool key shift+F10
waitFor 10 menuOpen || fail "Shift+F10 did not open the icon's system menu"
xdotool key Down Return
expectGeometry "$main" $x $y 467 150 "the restored player"

# Always on Top from the system menu opened by the Menu key and by Shift+F10: under openbox
# the player started above (KORVA.INI), so the item takes it off (the X window's state
# says so) and then puts it back.
aboveState() { [[ $(xprop -id "$main" _NET_WM_STATE 2>/dev/null) == *_NET_WM_STATE_ABOVE* ]]; }
# (The keys go where the window manager has put the focus: the restored player.)
mainFocused() { (($(xdotool getwindowfocus 2>/dev/null || echo 0) == main)); }
if [[ $wm == openbox ]]; then
    waitFor 10 mainFocused || fail "the restored player does not have the focus: $(xdotool getwindowfocus)"
    aboveState || fail "the player is not above before the menu's Always on Top"
    xdotool key Menu
    waitFor 10 menuAt $x $y || fail "the Menu key did not open the system menu: $(programWindows)"
    xdotool key t
    waitForNot 10 aboveState || fail "Always on Top from the system menu did not take the window off the top"
    waitForNot 10 menuAt $x $y || fail "the system menu stayed open"
    xdotool key shift+F10
    waitFor 10 menuAt $x $y || fail "Shift+F10 did not open the system menu: $(programWindows)"
    xdotool key t
    waitFor 10 aboveState || fail "Always on Top from the system menu did not keep the window above again"
fi

# The window manager's minimise (a taskbar button) is the player's too: the same icon.
if [[ $wm == openbox ]]; then
    xdotool windowminimize "$main"
    expectGeometry "$main" 19 942 36 36 "the player minimised by the window manager"
    waitFor 10 faceShown || fail "the player minimised by the window manager shows no face"
    xdotool key shift+F10
    waitFor 10 menuOpen || fail "Shift+F10 did not open the icon's system menu"
    xdotool key Down Return
    expectGeometry "$main" $x $y 467 150 "the player restored again"
fi

# Closed (by the window manager's close, or from its system menu): its place is written.
if [[ $wm == openbox ]]; then
    xdotool key alt+F4
else
    xdotool key alt+space
    waitFor 10 menuOpen || fail "Alt+Space did not open the system menu"
    xdotool key c
fi
programEnded 30 || fail "the player did not end after its close"
# (The profile's lines end in CR LF.)
[[ $'\n'$(tr -d '\r' <"$work/app/KORVA.INI")$'\n' == *$'\n'"WindowPos=$x,$y"$'\n'* ]] || fail "KORVA.INI does not hold WindowPos=$x,$y: $(cat "$work/app/KORVA.INI")"

# A place saved on a larger screen, wholly off this one: the player is centred on it.
printf '[Settings]\nWindowPos=3000,2000\n' >"$work/app/KORVA.INI"
programStart "$work/app/korva"
waitFor 20 windowWithGeometry $(((1600 - 467) / 2)) $(((1000 - 150) / 2)) 467 150 >/dev/null ||
    fail "the player from an off-screen place is not centred: $(programWindows)"

echo "PASS: the player as a native window on $DISPLAY ($wm)"
