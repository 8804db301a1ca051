#!/usr/bin/env bash
# With no display to show a window on, korva-demo says so in one line, with how to run
# it anyway, and exits non-zero at once: it never runs on invisibly.
# Usage: no_display_test.sh PATH/TO/korva-demo
set -uo pipefail

demo=${1:?usage: no_display_test.sh PATH/TO/korva-demo}
# SDL's video start leaks in the D-Bus library; sanitizer builds must not count that.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../../.." && pwd)/platform/display/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A runtime directory of its own: a copy running elsewhere holds the instance lock in the
# usual one, and this copy would then not even look for a display.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

# expectRefusal LABEL REASON ENV...: runs the demo with ENV and checks its one line.
expectRefusal() {
    local label=$1 reason=$2
    shift 2
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" timeout 30 "$demo" >"$work/out" 2>"$work/err"
    local status=$?
    local expected="korva: no display found ($reason); run it on a desktop, or under a virtual one: xvfb-run -a ./run.sh"
    if ((status == 0 || status == 124)); then
        echo "FAIL ($label): exit status $status, expected a quick failure"
        return 1
    fi
    if [[ $(cat "$work/err") != "$expected" ]]; then
        echo "FAIL ($label): stderr was:"
        cat "$work/err"
        echo "expected exactly: $expected"
        return 1
    fi
    if [[ -s $work/out ]]; then
        echo "FAIL ($label): printed on stdout:"
        cat "$work/out"
        return 1
    fi
    echo "ok ($label): exit status $status"
}

# A display number nobody serves.
n=99
while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done

ok=0
expectRefusal "no DISPLAY" "DISPLAY is not set" || ok=1
expectRefusal "unreachable DISPLAY" "cannot open display :$n" DISPLAY=":$n" || ok=1
exit $ok
