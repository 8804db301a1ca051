#!/usr/bin/env bash
# The service stopped (SIGSTOP, as a debugger or a hung call would stop it) while the player
# plays the demo disc in its real window: the player's Minimize key (Alt+M) still minimises
# it while the service stays stopped, and a service that stays stopped is replaced by a new
# one; that one stopped in turn, Alt+F4 closes the player while it stays stopped. A stopped
# service is continued at the end whatever happens.
# Usage: service_stopped_test.sh KORVA KORVA-CDD KORVA-CD DEMO_AUDIO
# Exit 77 (skipped) only when Xvfb is not installed.
set -uo pipefail

korva=${1:?usage: service_stopped_test.sh KORVA KORVA-CDD KORVA-CD DEMO_AUDIO}
cdd=${2:?}
cd_tool=${3:?}
demo_audio=${4:?}
source "$(dirname "$0")/player_lib.sh"

stopped=
resume_stopped() { [[ -n $stopped ]] && kill -CONT "$stopped" 2>/dev/null; cleanup; }
trap resume_stopped EXIT

command -v ss >/dev/null || fail "ss is missing (scripts/setup.sh installs it)"
start_xvfb
capture_sound "$work/capture.raw"
start_player

size() { xdotool getwindowgeometry "$wid" 2>/dev/null | awk '/Geometry:/ {print $2}'; }
sized() { [[ $(size) == "$1" ]]; }
waitFor 30 sized 467x150 || fail "the player is $(size), not 467x150"
# The disc read: the info line (centred text) shows more than one colour.
has_text() {
    import -window "$wid" "$work/face.png" 2>/dev/null &&
        convert "$work/face.png" -crop 168x10+282+69 +repage "rgb:$work/info" &&
        [[ $(od -An -v -tx1 -w3 "$work/info" | sort -u | wc -l) -gt 1 ]]
}
waitFor 30 has_text || fail "the info line never showed the disc"
click play
sounding() { [[ $(stat -c %s "$work/capture.raw" 2>/dev/null || echo 0) -ge $((2 * 44100 * 4)) ]]; }
waitFor 30 sounding || fail "Play did not play"

stopped=$(service_pid)
[[ -n $stopped ]] && kill -0 "$stopped" 2>/dev/null || fail "no service running (lock file: '$stopped')"
service_pids+=("$stopped")
kill -STOP "$stopped"
isStopped() { [[ $(awk '{print $3}' "/proc/$stopped/stat" 2>/dev/null) == T ]]; }
waitFor 10 isStopped || fail "the service $stopped did not stop"
# The player's poll has asked the stopped service: a request waits unread in its socket.
asked() { ss -xnH 2>/dev/null | awk -v p="$XDG_RUNTIME_DIR/korva/cdd.sock" '$5 == p && $3 > 0 {f = 1} END {exit !f}'; }
waitFor 10 asked || fail "no request of the player's reached the stopped service"

# The Minimize key, with the pointer over the window (no window manager: the focus follows it).
xdotool mousemove --window "$wid" 200 100
xdotool key alt+m
waitFor 10 sized 36x36 || fail "Alt+M did not minimise the player while its service was stopped (it is $(size))"
isStopped || fail "the service was no longer stopped when the player minimised: the check proves nothing"
kill -0 "$player_pid" 2>/dev/null || fail "the player ended"

# Stopped for good, it is replaced by a new service.
new_service() { local p; p=$(service_pid); [[ -n $p && $p != "$stopped" ]] && kill -0 "$p" 2>/dev/null; }
waitFor 60 new_service || fail "the stopped service $stopped was never replaced"
note_service
gone() { ! kill -0 "$stopped" 2>/dev/null || [[ $(awk '{print $3}' "/proc/$stopped/stat" 2>/dev/null) == Z ]]; }
waitFor 10 gone || fail "the stopped service $stopped was left behind"
kill -0 "$player_pid" 2>/dev/null || fail "the player ended"

# The new service stopped in turn: Alt+F4 closes the player, whose process ends.
stopped=$(service_pid)
kill -STOP "$stopped"
waitFor 10 isStopped || fail "the service $stopped did not stop"
waitFor 10 asked || fail "no request of the player's reached the stopped service"
xdotool mousemove --window "$wid" 18 18
xdotool key alt+F4
playerEnded() { ! kill -0 "$player_pid" 2>/dev/null; }
waitFor 10 playerEnded || fail "Alt+F4 did not close the player while its service was stopped"
isStopped || fail "the service was no longer stopped when the player ended: the check proves nothing"
wait "$player_pid"
echo "player exit status $?"
player_pid=
echo "PASS: the player on $DISPLAY minimised and closed while its service was stopped; the service was replaced"
