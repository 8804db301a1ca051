#!/usr/bin/env bash
# The end of the session for a player in its real window (a private Xvfb, no window
# manager), on the demo disc:
# - SIGTERM ends a player that cannot save its settings (its settings directory read-only,
#   or XDG_CONFIG_HOME naming a file): what could not be saved is said on standard error,
#   no box waits, the process leaves and KORVA.INI stays byte for byte;
# - a second SIGTERM ends it at once while the first one's way out is held (the X server
#   stopped, so that the player's last calls to it never return);
# - SIGTERM while the start-up message box is up keeps the settings the player had not yet
#   read (ContinuousPlay=1, the window's place);
# - the X server gone ends the session as SIGTERM does: the settings are saved.
# As root the player runs as nobody, for whom a directory of root's cannot be written.
# Usage: session_end_test.sh PATH/TO/korva
source "$(dirname "$0")/lib.sh"

player=${1:?usage: session_end_test.sh PATH/TO/korva}
desktopStart none 1280x1024x24
chmod 755 "$work"
asPlayer=()
if (($(id -u) == 0)); then
    asPlayer=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chown nobody:nogroup "$HOME" "$XDG_RUNTIME_DIR"
fi
printf '[Settings]\r\nContinuousPlay=1\r\nWindowPos=300,200\r\n' >"$work/KORVA.INI.before"

# A program directory of its own (read-only for the player, so that it counts as installed
# and keeps its settings in XDG_CONFIG_HOME/korva), with the demo disc chosen.
newProgram() {
    rm -rf "$work/app" "$HOME/.config" "$HOME/.local"
    mkdir -p "$work/app" "$HOME/.config/korva"
    cp "$player" "$(dirname "$player")/korva-cdd" "$work/app/" || fail "cannot copy the player"
    printf '[cdaudio]\r\ndrive=%s\r\n' "$1" >"$HOME/.config/korva/SYSTEM.INI"
    cp "$work/KORVA.INI.before" "$HOME/.config/korva/KORVA.INI"
    chmod 755 "$work/app"
    if ((${#asPlayer[@]})); then
        chown -R nobody:nogroup "$HOME/.config"
        chown root:root "$HOME/.config/korva"  # the player cannot write there
    else
        chmod 555 "$HOME/.config/korva"
    fi
}
stopService() {
    local service
    service=$(cat "$XDG_RUNTIME_DIR/korva/cdd.lock" 2>/dev/null)
    [[ $service =~ ^[0-9]+$ ]] || return 0
    kill "$service" 2>/dev/null
    waitForNot 20 kill -0 "$service" 2>/dev/null
}
startPlayer() {
    programStart "${asPlayer[@]}" "$work/app/korva" "$@"
    program_class=korva
}
mainShown() { windowWithGeometry 300 200 467 150 >/dev/null; }
said() { grep -qF "$1" "$work/err"; }
expectEndedWith() {
    programEnded 30 || fail "$2: the player did not end"
    ((program_rc == $1)) || fail "$2: the player ended with status $program_rc, expected $1"
}

# Cannot save, for each way of not being able to: SIGTERM ends it; the failure is said.
for place in read-only-directory config-home-a-file; do
    newProgram demo
    if [[ $place == config-home-a-file ]]; then
        printf 'not a directory\n' >"$work/config-file"
        export XDG_CONFIG_HOME=$work/config-file
        startPlayer
        unset XDG_CONFIG_HOME
    else
        startPlayer
    fi
    # The window shows once the settings are read: at their place, or centred without them.
    if [[ $place == config-home-a-file ]]; then waitFor 20 windowWithGeometry 406 437 467 150 >/dev/null
    else waitFor 20 mainShown; fi || fail "$place: the main window is not shown: $(programWindows)"
    kill -TERM "$program_pid"
    expectEndedWith 0 "$place"
    said 'korva: the session ends (SIGTERM)' || fail "$place: the end of the session is not said"
    said 'korva: Error: Unable to save the settings in KORVA.INI' || fail "$place: the failed save is not said"
    cmp "$work/KORVA.INI.before" "$HOME/.config/korva/KORVA.INI" || fail "$place: KORVA.INI changed"
    [[ $place != config-home-a-file || $(cat "$work/config-file") == 'not a directory' ]] ||
        fail "$place: the file named by XDG_CONFIG_HOME changed"
    stopService
done

# A second SIGTERM while the first one's way out is held: the X server stopped after the
# first, so that the player's next round trip to it never returns. The second ends it at
# once, by the signal.
newProgram demo
chmod 777 "$HOME/.config/korva"
startPlayer
waitFor 20 mainShown || fail "the main window is not shown: $(programWindows)"
kill -STOP "$xvfb_pid"
kill -TERM "$program_pid"
waitFor 20 said 'korva: the session ends (SIGTERM)' || { kill -CONT "$xvfb_pid"; fail "the first SIGTERM is not taken"; }
kill -TERM "$program_pid"
programEnded 30 || { kill -CONT "$xvfb_pid"; fail "the second SIGTERM did not end the player"; }
kill -CONT "$xvfb_pid"
((program_rc == 128 + 15)) || fail "after a second SIGTERM the player ended with status $program_rc, not by the signal"
said 'korva: ended at once by a second signal (SIGTERM)' || fail "the second signal's end is not said"
stopService

# SIGTERM while the start-up box is up (the drive named in SYSTEM.INI cannot be opened): the
# settings were never read, so none are saved and KORVA.INI stays as it was.
newProgram /nonexistent/disc.cue
chmod 777 "$HOME/.config/korva"
startPlayer
# (The box is as wide as its second line, the reason: the setting names an image that is
# not there.)
waitFor 20 windowWithGeometry 281 445 718 133 >/dev/null || fail "no start-up box: $(programWindows)"
kill -TERM "$program_pid"
expectEndedWith 0 "SIGTERM at the start-up box"
cmp "$work/KORVA.INI.before" "$HOME/.config/korva/KORVA.INI" || fail "KORVA.INI changed: $(cat -A "$HOME/.config/korva/KORVA.INI")"
stopService

# The X server gone (last: it ends this test's display) ends the session too: the settings
# are saved (the switches it had not stored are written) before Xlib ends the program.
newProgram demo
chmod 777 "$HOME/.config/korva"
startPlayer
waitFor 20 mainShown || fail "the main window is not shown: $(programWindows)"
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
expectEndedWith 1 "the X server gone"
said 'korva: the display is gone' || fail "the lost display is not said"
printf '[Settings]\r\nContinuousPlay=1\r\nWindowPos=300,200\r\nAutoplay=0\r\nAlwaysOnTop=0\r\nRandem=0\r\n' >"$work/KORVA.INI.saved"
cmp "$work/KORVA.INI.saved" "$HOME/.config/korva/KORVA.INI" ||
    fail "the settings were not saved as the X server went: $(cat -A "$HOME/.config/korva/KORVA.INI")"
stopService
echo "PASS"
