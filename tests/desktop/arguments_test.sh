#!/usr/bin/env bash
# The player's command line: each mistake is refused in one line on standard error with the
# usage, exit status 2, before any window (there is no display here to open one); "--" ends
# the options, so that `korva -- -x` opens the disc "-x" (on a private Xvfb: the player
# names the file it could not open).
# --help and --version print on standard output and exit 0, also with no display.
# Usage: arguments_test.sh PATH/TO/korva VERSION
source "$(dirname "$0")/lib.sh"

player=${1:?usage: arguments_test.sh PATH/TO/korva VERSION}
version=${2:?usage: arguments_test.sh PATH/TO/korva VERSION}
usage='usage: korva [--help | --version] [--] [DISC]'

# Arguments, then the first line said on standard output (split at ";").
printing=(
    "--help;$usage"
    "-h;$usage"
    "--version;korva $version"
    "--version;a.cue;korva $version"
)
for c in "${printing[@]}"; do
    IFS=';' read -r -a parts <<<"$c"
    expected=${parts[-1]}
    args=("${parts[@]:0:${#parts[@]}-1}")
    env -u DISPLAY -u WAYLAND_DISPLAY "$player" "${args[@]}" >"$work/out" 2>"$work/err"
    rc=$?
    ((rc == 0)) || fail "korva ${args[*]}: exit status $rc, expected 0"
    [[ $(sed -n 1p "$work/out") == "$expected" ]] || fail "korva ${args[*]}: printed '$(sed -n 1p "$work/out")', expected '$expected'"
    [[ ! -s $work/err ]] || fail "korva ${args[*]}: wrote to standard error: $(cat "$work/err")"
done
also="a disc is a file (a path or a file:// URI) or an audio CD (cdda://)"
# Arguments (one a line, split at "|") and the line said for them.
cases=(
    "-x|korva: unknown option '-x' (a disc whose name begins with '-' goes after '--')"
    "--volume=3|korva: unknown option '--volume=3' (a disc whose name begins with '-' goes after '--')"
    "a.cue|b.cue|korva: one disc at a time: 'b.cue' is one too many"
    "--|a.cue|-x|korva: one disc at a time: '-x' is one too many"
    "http://example.test/x.cue|korva: 'http://example.test/x.cue': a http: address cannot be opened; $also"
    "file://otherhost/discs/x.cue|korva: 'file://otherhost/discs/x.cue' is a file of another machine (otherhost): only this machine's files can be opened"
    "|korva: an empty name is no disc"
)
for c in "${cases[@]}"; do
    IFS='|' read -r -a parts <<<"$c"
    expected=${parts[-1]}
    args=("${parts[@]:0:${#parts[@]}-1}")
    ((${#args[@]})) || args=("")
    env -u DISPLAY -u WAYLAND_DISPLAY "$player" "${args[@]}" >"$work/out" 2>"$work/err"
    rc=$?
    ((rc == 2)) || fail "korva ${args[*]}: exit status $rc, expected 2"
    [[ $(sed -n 1p "$work/err") == "$expected" ]] || fail "korva ${args[*]}: said '$(sed -n 1p "$work/err")', expected '$expected'"
    [[ $(sed -n 2p "$work/err") == "$usage" ]] || fail "korva ${args[*]}: no usage after the mistake"
    [[ ! -s $work/out ]] || fail "korva ${args[*]}: wrote to standard output"
done

# "--" ends the options: the disc is "-x" of the working directory (absent here).
desktopStart none 1280x1024x24
mkdir "$work/app" "$work/cwd"
cp "$player" "$(dirname "$player")/korva-cdd" "$work/app/" || fail "cannot copy the player"
cd "$work/cwd" || fail "no working directory"
programStart "$work/app/korva" -- -x
waitFor 20 grep -qF "\"$work/cwd/-x\"" "$work/err" || fail "korva -- -x did not try to open $work/cwd/-x"
grep -qF -- "$work/cwd/--" "$work/err" && fail "korva -- -x took '--' for a disc"
kill -TERM "$program_pid"
programEnded 30 || fail "the player did not end at SIGTERM"
echo PASS
