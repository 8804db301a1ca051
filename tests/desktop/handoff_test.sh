#!/usr/bin/env bash
# One player, many discs, under openbox with its default key bindings and a private
# session bus: a second `korva DISC`, the media-player interface's OpenUri and a file
# dropped on the window (by the X drag-and-drop protocol, from a drag source of the test's
# own) each switch the running player to that image for the run: `korva-cd tracks` lists
# the image's tracks, the player's title line names the disc (its texts, read by the
# player's new-disc path), only one player runs and it comes over another program's
# window as the active one. A disc that cannot be opened is refused: the second start says
# why and exits 2, OpenUri answers an error, a drop shows the error box; the disc plays on.
# A second start without a disc brings the player to the front; another user's hand-off
# is refused (the socket is owner-only, and the player checks the peer's uid).
# Usage: handoff_test.sh BUILD_DIR PATH/TO/xdnd_drop
source "$(dirname "$0")/lib.sh"

build=${1:?usage: handoff_test.sh BUILD_DIR XDND_DROP}
xdnd_drop=${2:?usage: handoff_test.sh BUILD_DIR XDND_DROP}
command -v dbus-daemon >/dev/null && command -v busctl >/dev/null || fail "dbus-daemon and busctl are needed (scripts/setup.sh)"
desktopStart openbox 1600x1000x24

bus_pid= other_pid=
handoffCleanup() {
    [[ -n $other_pid ]] && kill "$other_pid" 2>/dev/null
    [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null
    desktopCleanup
}
trap handoffCleanup EXIT
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus_pid; } < <(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
[[ -n $DBUS_SESSION_BUS_ADDRESS && -n $bus_pid ]] || fail "no private session bus"
export DBUS_SESSION_BUS_ADDRESS
export SDL_AUDIODRIVER=dummy

mkdir "$work/app" "$work/discs"
cp "$build/korva" "$build/korva-cdd" "$build/korva-cd" "$work/app/" || fail "cannot copy the player"
printf '[cdaudio]\r\ndrive=demo\r\n' >"$work/app/SYSTEM.INI"
printf '[Settings]\r\nWindowPos=300,200\r\nAutoplay=1\r\n' >"$work/app/KORVA.INI"

# disc NAME TITLE TRACKS: an image of TRACKS silent tracks of a minute (a sparse BIN) whose
# disc text names it TITLE.
disc() {
    local name=$1 title=$2 tracks=$3 t
    truncate -s $((tracks * 60 * 75 * 2352)) "$work/discs/$name.bin"
    {
        printf 'TITLE "%s"\r\nFILE "%s.bin" BINARY\r\n' "$title" "$name"
        for ((t = 1; t <= tracks; t++)); do
            printf '  TRACK %02d AUDIO\r\n    INDEX 01 %02d:00:00\r\n' "$t" $((t - 1))
        done
    } >"$work/discs/$name.cue"
}
disc one "FIRST DISC" 1
disc two "SECOND DISC" 2
disc three "THIRD DISC" 3
disc four "FOURTH DISC" 4

cd "$work/discs" || fail "no discs"
programStart "$work/app/korva" one.cue
waitFor 20 windowWithGeometry 300 200 467 150 >/dev/null || fail "no player window at (300, 200): $(programWindows)"
main=$(windowWithGeometry 300 200 467 150)
onBus() { busctl --user status org.mpris.MediaPlayer2.korva >/dev/null 2>&1; }
waitFor 20 onBus || fail "the player is not on the session bus"

# The disc the service has (its tracks) and the one the player shows (its title line, as
# the media-player interface reads it from the player).
tracksListed() { "$work/app/korva-cd" tracks 2>&1 | grep -vc '^disc: '; }
album() {
    busctl --user get-property org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 \
        org.mpris.MediaPlayer2.Player Metadata 2>/dev/null | grep -o '"xesam:album" s "[^"]*"' | cut -d'"' -f4
}
isTheDisc() { [[ $(tracksListed) == "$1" && $(album) == "$2" ]]; }
expectDisc() {
    waitFor 30 isTheDisc "$1" "$2" ||
        fail "$3: the disc is not '$2' of $1 tracks: korva-cd lists $(tracksListed) tracks, the player shows '$(album)'"
}
players() { programWindows | awk '$4 == 467 && $5 == 150' | wc -l; }
expectDisc 1 "FIRST DISC" "korva one.cue"

# Another program's window over the player, active.
display -size 1200x900 -geometry +100+50 xc:gray50 >/dev/null 2>&1 &
other_pid=$!
decimal() { printf '%d' "$1"; }
topmost() { stacking | sed 's/.*# //; s/,/ /g' | xargs -n1 printf '%d\n' 2>/dev/null | tail -1; }
active() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed 's/.*# //; s/,.*//'; }
playerOnTop() { [[ $(topmost) == "$(decimal "$main")" && $(decimal "$(active)") == "$(decimal "$main")" ]]; }
otherOnTop() { [[ $(topmost) != "$(decimal "$main")" && -n $(topmost) ]]; }
waitFor 20 otherOnTop || fail "the other window did not come over the player: $(stacking)"
other=$(topmost)

# A second start with a relative name (from its own working directory): handed over.
timeout 60 "$work/app/korva" two.cue >"$work/second.out" 2>"$work/second.err"
rc=$?
((rc == 0)) || fail "the second korva two.cue: exit status $rc: $(cat "$work/second.err")"
expectDisc 2 "SECOND DISC" "a second korva two.cue"
waitFor 20 playerOnTop || fail "the player did not come to the front: top $(topmost), active $(active), player $(decimal "$main")"
(($(players) == 1)) || fail "$(players) players run: $(programWindows)"
[[ ! -s $work/second.out ]] || fail "the second start printed: $(cat "$work/second.out")"
grep -q 'drive=' "$work/app/SYSTEM.INI" && ! grep -q 'two' "$work/app/SYSTEM.INI" || fail "SYSTEM.INI was changed: $(cat "$work/app/SYSTEM.INI")"
# The new disc's own path in the player: autoplay starts it.
playbackStatus() {
    busctl --user get-property org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player PlaybackStatus 2>/dev/null
}
playing() { [[ $(playbackStatus) == 's "Playing"' ]]; }
waitFor 20 playing || fail "the new disc does not play (autoplay): $(playbackStatus)"
screenshot second-start

# One that cannot be opened: said by the second start, nothing handed over.
timeout 60 "$work/app/korva" gone.cue >"$work/second.out" 2>"$work/second.err"
rc=$?
((rc == 2)) || fail "korva gone.cue as a second start: exit status $rc, expected 2"
grep -qF "$work/discs/gone.cue" "$work/second.err" || fail "the second start did not say why: $(cat "$work/second.err")"
isTheDisc 2 "SECOND DISC" || fail "a refused disc changed the disc"

# OpenUri: a file:// URI of an image, with an escape; other schemes are refused.
mv "$work/discs/three.cue" "$work/discs/three disc.cue"
busctl --user call org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player \
    OpenUri s "file://$work/discs/three%20disc.cue" || fail "OpenUri of an image failed"
expectDisc 3 "THIRD DISC" "OpenUri"
if busctl --user call org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player \
    OpenUri s "http://example.test/x.cue" 2>"$work/uri.err"; then
    fail "OpenUri took an http: URI"
fi
grep -q 'file://' "$work/uri.err" || fail "the refusal does not say what is taken: $(cat "$work/uri.err")"
schemes=$(busctl --user get-property org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2 SupportedUriSchemes)
[[ $schemes == 'as 2 "file" "cdda"' ]] || fail "SupportedUriSchemes: $schemes"
isTheDisc 3 "THIRD DISC" || fail "a refused URI changed the disc"

# A file dropped on the face.
"$xdnd_drop" "$main" 330 230 "file://$work/discs/four.cue" || fail "the player did not take the dropped file"
expectDisc 4 "FOURTH DISC" "a drop"
(($(players) == 1)) || fail "$(players) players run: $(programWindows)"
waitFor 20 playing || fail "the dropped disc does not play (autoplay): $(playbackStatus)"
screenshot dropped

# A dropped file that is no disc: the error box, and the disc plays on.
echo "not a disc" >"$work/discs/notes.txt"
"$xdnd_drop" "$main" 330 230 "file://$work/discs/notes.txt" || fail "the drop of a text file was not taken"
errorBox() { xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -1 | grep .; }
waitFor 20 errorBox >/dev/null || fail "no error box for a dropped file that is no disc: $(programWindows)"
screenshot drop-refused
xdotool key --window "$(errorBox)" Return 2>/dev/null
isTheDisc 4 "FOURTH DISC" || fail "a refused drop changed the disc"

# A second start without a disc only brings the player to the front.
xdotool windowactivate "$other" 2>/dev/null
waitFor 20 otherOnTop || fail "the other window did not come over the player again: $(stacking)"
timeout 60 "$work/app/korva" >"$work/second.out" 2>"$work/second.err"
rc=$?
((rc == 0)) || fail "a second korva: exit status $rc: $(cat "$work/second.err")"
waitFor 20 playerOnTop || fail "a second start did not bring the player to the front: top $(topmost), active $(active)"
isTheDisc 4 "FOURTH DISC" || fail "a second start without a disc changed the disc"
(($(players) == 1)) || fail "$(players) players run: $(programWindows)"

# Another user is refused by the player even where the socket's folder and mode would let
# them in (opened here for the test): the peer's uid is checked. Needs root to be another.
if ((EUID == 0)) && command -v setpriv >/dev/null && [[ -x /usr/bin/python3 ]]; then
    socket=$XDG_RUNTIME_DIR/korva.disc
    [[ -S $socket && $(stat -c %a "$socket") == 600 ]] || fail "the hand-off socket is not owner-only: $(stat -c %a "$socket" 2>&1)"
    chmod 711 "$work" "$XDG_RUNTIME_DIR" && chmod 666 "$socket"
    answer=$(setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(20)
s.connect(sys.argv[1])
try:
    s.sendall(b"disc\0" + sys.argv[2].encode() + b"\0/\0")
    s.shutdown(socket.SHUT_WR)
    print(repr(s.recv(100)))
except (ConnectionResetError, BrokenPipeError):
    print("closed")' "$socket" "$work/discs/one.cue" 2>&1)
    chmod 700 "$work" "$XDG_RUNTIME_DIR" && chmod 600 "$socket"
    # Closed unanswered (the request may still have been unread: a reset).
    [[ $answer == "b''" || $answer == closed ]] || fail "another user's hand-off was answered: $answer"
    waitFor 10 grep -q 'refused a hand-off' "$work/err" || fail "the refusal is not said"
    isTheDisc 4 "FOURTH DISC" || fail "another user's hand-off changed the disc"
fi
echo PASS
