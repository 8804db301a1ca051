#!/usr/bin/env bash
# A disc the title database does not know, carrying its own texts: the player on a CUE
# image with TITLE and PERFORMER, an empty database, in its real window on a private Xvfb
# server with the CD audio service and a session bus of its own. The disc's texts become
# an entry of KORVA.TIT and KORVA.DET, the info line shows the disc's and the tracks'
# titles, and the media-player bridge carries them.
# Usage: disc_text_test.sh KORVA KORVA-CDD KORVA-CD DEMO_AUDIO [SCREENSHOT-DIR]
# Exit 77 (skipped) only when Xvfb is not installed.
set -uo pipefail

korva=${1:?usage: disc_text_test.sh KORVA KORVA-CDD KORVA-CD DEMO_AUDIO [SCREENSHOT-DIR]}
cdd=${2:?}
cd_tool=${3:?}
shots=${5:-}
source "$(dirname "$0")/player_lib.sh"
for tool in dbus-daemon playerctl; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

bus_pid=
end_bus() { [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null; cleanup; }
trap end_bus EXIT

# Three tracks of 5 s in one BIN; the sheet in UTF-8, as rippers write it today.
head -c $((3 * 5 * 75 * 2352)) /dev/zero >"$work/disc.bin"
cat >"$work/disc.cue" <<'CUE'
PERFORMER "Kåre & The Tides"
TITLE "Songs of the Harbour"
FILE "disc.bin" BINARY
  TRACK 01 AUDIO
    TITLE "Café Noir"
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    TITLE "Ebb #2"
    PERFORMER "Guest Band"
    INDEX 01 00:05:00
  TRACK 03 AUDIO
    TITLE "Night Bus"
    INDEX 01 00:10:00
CUE
printf '[cdaudio]\r\ndrive=%s\r\n' "$work/disc.cue" >"$work/prog/SYSTEM.INI"
[[ ! -e $work/prog/KORVA.TIT && ! -e $work/prog/KORVA.DET ]] || fail "the database is not empty"

{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus_pid; } < <(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS
[[ -n $bus_pid ]] || fail "dbus-daemon did not start"

start_xvfb
export SDL_AUDIODRIVER=dummy
start_player
note_service
settle 2
shot stopped

# The entry as the editor's save writes it: CR LF, the title in capitals, no '#' in a
# field, the tracks' lengths, code page 1252 (é is E9, å E5).
expected_tit=$'SONGS OF THE HARBOUR#3\r\n'
expected_det=$'SONGS OF THE HARBOUR#Caf\xe9 Noir#K\xe5re & The Tides#5\r\n'
expected_det+=$'SONGS OF THE HARBOUR#Ebb 2#Guest Band#5\r\n'
expected_det+=$'SONGS OF THE HARBOUR#Night Bus#K\xe5re & The Tides#5\r\n'
waitFor 10 test -s "$work/prog/KORVA.DET" || fail "no entry was written"
cmp -s <(printf '%s' "$expected_tit") "$work/prog/KORVA.TIT" || fail "KORVA.TIT: $(od -c "$work/prog/KORVA.TIT" | head)"
cmp -s <(printf '%s' "$expected_det") "$work/prog/KORVA.DET" || fail "KORVA.DET: $(od -c "$work/prog/KORVA.DET" | head)"

metadata() { playerctl -p korva metadata --format '{{xesam:album}}|{{xesam:title}}|{{xesam:artist}}|{{xesam:trackNumber}}' 2>&1; }
click play
waitFor 10 test "$(metadata)" = "SONGS OF THE HARBOUR|Café Noir|Kåre & The Tides|1" ||
    fail "MPRIS metadata: $(metadata)"
settle 1.5
shot disc-title
# A click on the info line while the disc plays shows the track's title, then its artist.
click infoline; settle 1
shot track-title
click next
waitFor 10 test "$(metadata)" = "SONGS OF THE HARBOUR|Ebb 2|Guest Band|2" || fail "MPRIS metadata: $(metadata)"
settle 1.5
shot next-track
click infoline; settle 1
shot artist
kill -0 "$player_pid" 2>/dev/null || fail "the player ended during the run"

if [[ -n $shots ]]; then
    mkdir -p "$shots"
    for s in stopped disc-title track-title next-track artist; do
        convert "$work/$s.png" -crop 467x150+0+0 +repage "$shots/disc-text-$s.png"
    done
fi
echo "PASS: the disc's own texts stored and shown"
