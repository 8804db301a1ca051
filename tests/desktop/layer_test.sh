#!/usr/bin/env bash
# The layer's top-level windows as native X windows, with korva-demo on a private Xvfb
# desktop, under openbox or with no window manager: the main window at its place, keys and
# clicks, a scroll bar's thumb dragged out of the window, a message box as its own window
# over its owner (a click on the owner beeps and changes nothing), a dialog dragged by its
# caption (and beyond its own edge), the outline of a keyboard move, a pop-up menu closed
# by a click on the desktop, always on top, the icon, and a close from the window manager.
# Usage: layer_test.sh PATH/TO/korva-demo openbox|none
source "$(dirname "$0")/lib.sh"

demo=${1:?usage: layer_test.sh PATH/TO/korva-demo openbox|none}
wm=${2:?usage: layer_test.sh PATH/TO/korva-demo openbox|none}
desktopStart "$wm" 1600x1000x24
captureSound
programStart "$demo"

# The demo's window is 800 x 600 at (112, 84); its square is client (40, 40)-(440, 300).
main=$(windowNamed '^KORVA demo$')
[[ -n $main ]] || fail "no visible window named 'KORVA demo'"
expectGeometry "$main" 112 84 800 600 "the main window"
[[ $(xprop -id "$main" WM_CLASS) == *'"korva-demo"'* ]] || fail "the main window has no class name: $(xprop -id "$main" WM_CLASS)"
hasNetState "$main" SKIP_TASKBAR && fail "the main window is kept out of the taskbar"
expectPixel 300 240 0,0,192 "the square before the click"
expectPixel 700 200 192,192,192 "the window's grey face"
expectPixel 1300 500 0,0,0 "the desktop beside the window: the layer's own desktop is not shown"

xdotool mousemove 300 240 click 1
expectReported 'click 300 240'
expectPixel 300 240 192,0,0 "the square after the click"
xdotool key a ctrl+b Return
for line in 'key 65' 'char 97' 'char 2' 'key 13' 'char 13'; do expectReported "$line"; done

# The scroll bar along the window's right edge (screen x 888-911, its thumb at the top,
# y 101-117): the thumb, taken out of the window sideways and then down past the window's
# end in steps, follows the pointer to the end of the bar; the release leaves it there.
xdotool mousemove 900 109 mousedown 1
for step in 1 2 3 4 5 6; do
    sleep 0.1
    xdotool mousemove 950 $((109 + 110 * (step - 1)))
done
expectReported 'scroll track 100'
xdotool mouseup 1
expectReported 'scroll end 100'

# A message box: its own window, transient for the main window, above it, not in the
# taskbar; the main window takes no clicks meanwhile and beeps.
xdotool type m
expectReported 'message box open'
box=$(windowNamed '^Demo message$')
[[ -n $box ]] || fail "no window for the message box"
read -r bx by bw bh <<<"$(geometry "$box")"
((bx > 112 && by > 84 && bx + bw < 912 && by + bh < 684)) || fail "the message box at $bx $by is not over its owner"
[[ $(xprop -id "$box" WM_TRANSIENT_FOR) == *"$(printf '0x%x' "$main")"* ]] ||
    fail "the message box is not transient for the main window: $(xprop -id "$box" WM_TRANSIENT_FOR)"
hasNetState "$box" SKIP_TASKBAR || fail "the message box is in the taskbar: $(netState "$box")"
if [[ $wm == openbox ]]; then
    boxAbove() { stacking | tr -d ',' | awk -v m="$(printf '0x%x' "$main")" -v b="$(printf '0x%x' "$box")" \
        '{for (i = 1; i <= NF; i++) {if ($i == m) mi = i; if ($i == b) bi = i}} END {exit !(mi && bi > mi)}'; }
    waitFor 10 boxAbove || fail "the message box is not stacked above the main window: $(stacking)"
fi
screenshot message-box
xdotool mousemove 200 500 click 1
waitFor 10 soundCaptured || fail "a click on the disabled main window did not beep"
reported 'click 200 500' && fail "the main window took a click while the message box was up"
expectPixel 300 240 192,0,0 "the square after a click under the message box"

# Dragged by its caption 30 right and 10 down, in steps as a hand does.
xdotool mousemove $((bx + 100)) $((by + 10)) mousedown 1
for step in 1 2 3; do xdotool mousemove $((bx + 100 + 10 * step)) $((by + 10 + 3 * step + (step == 3))); sleep 0.1; done
xdotool mouseup 1
expectGeometry "$box" $((bx + 30)) $((by + 10)) "$bw" "$bh" "the message box after the drag"
bx=$((bx + 30)) by=$((by + 10))
# And by much more than its own size, the pointer outside the box for most of the way.
dragSteps $((bx + 100)) $((by + 10)) $((-bw - 40)) $((bh + 30)) 6
xdotool mouseup 1
expectGeometry "$box" $((bx - bw - 40)) $((by + bh + 30)) "$bw" "$bh" "the message box dragged beyond its edge"
bx=$((bx - bw - 40)) by=$((by + bh + 30))

# Its system menu's Move: the outline follows the arrow keys, shown by thin windows of its
# own on the desktop, and goes when Return puts the box there.
xdotool mousemove $((bx + 8)) $((by + 10)) click 1
sysMenuOpen() { [[ $(programWindows | wc -l) -ge 3 ]]; }
waitFor 10 sysMenuOpen || fail "the system menu did not open"
xdotool key m
xdotool key Right Right Down
outlineAt() { windowWithGeometry "$1" "$2" "$bw" 2 >/dev/null; }
waitFor 10 outlineAt $((bx + 16)) $((by + 8)) || fail "no outline at $((bx + 16)) $((by + 8)) during the move"
screenshot outline
xdotool key Return
expectGeometry "$box" $((bx + 16)) $((by + 8)) "$bw" "$bh" "the message box after the move"
waitForNot 10 outlineAt $((bx + 16)) $((by + 8)) ||
    fail "the outline is still shown after the move"
# Its OK button, in the middle of its bottom part.
xdotool mousemove $((bx + 16 + bw / 2)) $((by + 8 + bh - 28)) click 1
expectReported 'message box closed 1'
waitForNot 10 xdotool search --onlyvisible --name '^Demo message$' || fail "the message box is still shown"

# A pop-up menu at its screen position, closed by a click on the desktop.
xdotool mousemove 300 240 type p
expectReported 'popup open'
popupShown() { programWindows | awk '$2 == 600 && $3 == 300 {found = 1} END {exit !found}'; }
waitFor 10 popupShown || fail "no pop-up menu window at (600, 300)"
screenshot popup
xdotool mousemove 1400 900 click 1
expectReported 'popup closed'
waitForNot 10 popupShown ||
    fail "the pop-up menu is still shown"
reported 'command 101' && fail "a click outside the menu chose an item"

# Always on top is the window manager's above state. The click on the desktop that closed
# the menu may have taken the keyboard focus along: give it back before typing.
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool type t
expectReported 'topmost 1'
if [[ $wm == openbox ]]; then
    waitFor 10 hasNetState "$main" _NET_WM_STATE_ABOVE || fail "always on top is not the above state: $(netState "$main")"
fi

# The icon: the same window, 36 x 36 at the lower left of the screen, showing the icon.
xdotool type i
expectReported 'minimised'
expectGeometry "$main" 19 942 36 36 "the icon"
iconShows() { (($(colours 19 942 36 36) >= 2)); }
waitFor 10 iconShows || fail "the icon window shows nothing but one colour"
screenshot icon

# The window manager's close reaches the program as WM_CLOSE.
if [[ $wm == openbox ]]; then
    xdotool windowactivate --sync "$main" 2>/dev/null
    xdotool key alt+F4
    expectReported close
    programEnded 20 || fail "the demo did not end after its close"
fi

echo "PASS: the layer's windows as native windows on $DISPLAY ($wm)"
