#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed player as a user with an
# empty home under a private Xvfb server: its settings and title files must appear in the
# per-user directories and nothing beside the installed program. Also checks the desktop
# entry, the icons and the manual pages, and that a disc image named on the command line
# plays for the run (and one that cannot be opened shows the no-device message) without a
# drive setting being written.
# Usage: install_test.sh BUILD-DIR
set -uo pipefail

build=${1:?usage: install_test.sh BUILD-DIR}
for tool in Xvfb xdpyinfo xdotool xwininfo xprop desktop-file-validate file; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

source "$(cd "$(dirname "$0")/../.." && pwd)/tests/lib/wait.sh"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../.." && pwd)/platform/display/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work=$(mktemp -d)
xvfb_pid=
player_pid=
cdd_pid=
cleanup() {
    set +e
    for pid in $player_pid $cdd_pid $xvfb_pid; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for f in "$work"/out "$work"/err "$work"/cdd.log; do [[ -f $f ]] && { echo "--- $f"; cat "$f"; }; done
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }

# What the install put where.
for f in bin/korva bin/korva-cdd bin/korva-cd bin/korva-titles share/applications/korva.desktop \
         share/man/man1/korva.1.gz share/man/man1/korva-cd.1.gz share/man/man1/korva-titles.1.gz \
         share/man/man1/korva-cdd.1.gz share/doc/korva/copyright share/doc/korva/changelog.gz; do
    [[ -e $prefix/$f ]] || fail "$f was not installed"
done
[[ -d $prefix/share/korva ]] || fail "share/korva was not installed"
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/korva.png
    [[ -f $icon ]] || fail "no $size px icon"
    [[ $(file -b "$icon") == "PNG image data, $size x $size, 8-bit/color RGBA, non-interlaced" ]] ||
        fail "the $size px icon is $(file -b "$icon")"
done
desktop-file-validate "$prefix/share/applications/korva.desktop" || fail "desktop-file-validate"
grep -qx 'Categories=AudioVideo;Audio;Player;' "$prefix/share/applications/korva.desktop" || fail "categories"
grep -qx 'MimeType=x-content/audio-cdda;application/x-cue;application/x-cdrdao-toc;application/x-nrg;' "$prefix/share/applications/korva.desktop" || fail "MIME types"
for page in "$prefix"/share/man/man1/*.1.gz; do
    zcat "$page" | grep -q '^\.TH ' || fail "$page is no manual page"
done

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
waitFor 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
waitFor 20 xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"

# A user with an empty home; the usual defaults for the base directories.
export HOME=$work/home
mkdir "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME WAYLAND_DISPLAY SDL_VIDEODRIVER DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=dummy
# The installed service, started here so that this script stops it by its PID.
"$prefix/bin/korva-cdd" --runtime-dir "$XDG_RUNTIME_DIR/korva" --idle-exit-ms 0 >"$work/cdd.log" 2>&1 &
cdd_pid=$!
waitFor 20 test -S "$XDG_RUNTIME_DIR/korva/cdd.sock" || fail "korva-cdd did not start"

# playerWindows: the visible windows of the player (its class), one id a line.
playerWindows() { xdotool search --onlyvisible --class '^korva$' 2>/dev/null; }
# mainWindow: the player's main window, the visible one of 467 x 150.
mainWindow() {
    local id
    for id in $(playerWindows); do
        [[ $(xwininfo -id "$id" | awk '/Width:/ {w = $NF} /Height:/ {h = $NF} END {print w "x" h}') == 467x150 ]] &&
            { echo "$id"; return 0; }
    done
    return 1
}
# startPlayer ARGS...: the installed player, until it is ready. The output file is emptied
# first: the started shell opens it only later, and until then the ready line of the player
# before would be read as this one's.
startPlayer() {
    : >"$work/out"
    (cd "$work" && exec "$prefix/bin/korva" "$@") >"$work/out" 2>"$work/err" &
    player_pid=$!
    waitFor 60 grep -qx 'korva: ready' "$work/out" || fail "the installed player never got ready"
}
# mainFocused: the main window has the keyboard focus. Keys typed before then are sent to
# the window as synthetic events (xdotool does so when the window has no focus), and SDL,
# taking the focus, lets go of every key the server does not hold down: the Alt of Alt+F4.
mainFocused() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$(mainWindow)" ]]; }
closePlayer() {
    waitFor 20 mainWindow >/dev/null || fail "no main window"
    waitFor 20 mainFocused || fail "the main window did not get the keyboard focus"
    # The key's release may find the window gone already: X says so on stderr.
    xdotool key --window "$(mainWindow)" alt+F4 2>/dev/null
    waitFor 30 bash -c "! kill -0 $player_pid 2>/dev/null" || fail "the player did not close"
    wait "$player_pid"
    player_pid=
}

config=$HOME/.config/korva
data=$HOME/.local/share/korva
startPlayer
# The first poll ticks find the demo disc (no drive here) and look it up.
waitFor 30 test -f "$data/KORVA.TIT" || fail "no title database under $data"
closePlayer
[[ -f $config/KORVA.INI ]] || fail "no KORVA.INI under $config"
grep -q '^\[Settings\]' "$config/KORVA.INI" || fail "KORVA.INI holds no settings"
[[ -f $data/KORVA.TIT && -f $data/KORVA.DET ]] || fail "no title files under $data"
[[ $(stat -c %a "$config") == 700 && $(stat -c %a "$data") == 700 ]] || fail "the per-user directories are not private"
for f in "$config/KORVA.INI" "$data/KORVA.TIT" "$data/KORVA.DET"; do
    [[ $(stat -c %a "$f") == 600 ]] || fail "$f is not private: $(stat -c %a "$f")"
done
# Installed into the user's own prefix (~/.local), the per-user data directory is the one
# the help file was installed in (0755, the file 0644): the first run makes both private.
[[ $(stat -c %a "$prefix/share/korva") == 755 ]] || fail "the install made $prefix/share/korva $(stat -c %a "$prefix/share/korva")"
XDG_DATA_HOME=$prefix/share "$prefix/bin/korva-titles" search 'NO SUCH' >/dev/null 2>&1
[[ $(stat -c %a "$prefix/share/korva") == 700 && $(stat -c %a "$prefix/share/korva/korva.hlp") == 600 ]] ||
    fail "the per-user data directory where the help file was installed is not private: $(stat -c %a "$prefix/share/korva") $(stat -c %a "$prefix/share/korva/korva.hlp")"
chmod 755 "$prefix/share/korva" && chmod 644 "$prefix/share/korva/korva.hlp"
stray=$(find "$prefix" -iname 'KORVA.INI' -o -iname 'SYSTEM.INI' -o -iname 'KORVA.TIT' -o -iname 'KORVA.DET' \
        -o -iname 'korva.tmp' -o -iname 'korva.dmp')
[[ -z $stray ]] || fail "files beside the installed program: $stray"
[[ ! -e $data/KORVA.INI && ! -e $config/KORVA.TIT ]] || fail "settings and titles in each other's places"

# A settings file already there is used and kept.
printf '[Settings]\r\nAutoplay=1\r\n' >"$config/KORVA.INI"
startPlayer
closePlayer
grep -q '^Autoplay=1' "$config/KORVA.INI" || fail "the existing setting was lost: $(cat "$config/KORVA.INI")"

# A disc image on the command line: the service plays it; SYSTEM.INI is not written.
rm -f "$config/SYSTEM.INI"
head -c $((2352 * 75 * 3)) /dev/zero >"$work/three.bin"
printf 'FILE "three.bin" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n' >"$work/three.cue"
startPlayer three.cue
# The service may still hold the demo disc of the run before (it plays on after its player
# has gone) until the player's open has chosen the image: wait for the image to be there.
imageIsTheDisc() {
    tracks=$("$prefix/bin/korva-cd" tracks 2>&1) || return 1
    [[ $tracks == *" 1   0:03.00  audio"* && $(echo "$tracks" | wc -l) == 1 ]]
}
waitFor 30 imageIsTheDisc || fail "the image is not the disc: $tracks"
closePlayer
[[ ! -e $config/SYSTEM.INI ]] || fail "the image argument was written to SYSTEM.INI"

# An image that cannot be opened: the player's own no-device message, and the reason.
startPlayer "$work/missing.cue"
errorBox() { xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -1 | grep .; }
waitFor 20 errorBox >/dev/null || fail "no message box for an image that cannot be opened: $(playerWindows)"
[[ $(xprop -id "$(errorBox)" WM_CLASS) == *'"korva"'* ]] || fail "the message box is not the player's"
grep -q 'missing.cue' "$work/err" || fail "the reason is not said: $(cat "$work/err")"
xdotool key --window "$(errorBox)" Return 2>/dev/null
closePlayer
[[ ! -e $config/SYSTEM.INI ]] || fail "the image argument was written to SYSTEM.INI"

# The help file is found among the installed files (the player is then ended as a session
# ends).
startPlayer
waitFor 20 mainWindow >/dev/null || fail "no main window"
waitFor 20 mainFocused || fail "the main window did not get the keyboard focus"
xdotool key --window "$(mainWindow)" alt+h 2>/dev/null
helpShown() { xdotool search --onlyvisible --name '^KORVA Help$' >/dev/null 2>&1; }
waitFor 20 helpShown || fail "the installed help did not open: $(cat "$work/err")"
kill "$player_pid"
wait "$player_pid"
player_pid=

echo "PASS"
