#!/usr/bin/env bash
# Takes a screenshot of every window of the player on the headless screen, exact to the
# pixel: the main window in its states, its menus, the minimised icon, the dialogs, the
# message boxes and the help viewer (the scripts of tests/screenshots/, run by the build's
# korva-scenario). Run it before and after a change that should not alter the pictures,
# then compare the two directories:
#   scripts/screenshots.sh BUILD-DIRECTORY OUTPUT-DIRECTORY
#   scripts/screenshots.sh --compare BEFORE-DIRECTORY AFTER-DIRECTORY
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)

if [[ ${1:-} == --compare ]]; then
    before=${2:?usage: screenshots.sh --compare BEFORE AFTER}
    after=${3:?usage: screenshots.sh --compare BEFORE AFTER}
    status=0
    count=0
    for shot in "$before"/*.png; do
        name=$(basename "$shot")
        count=$((count + 1))
        if [[ ! -f $after/$name ]]; then
            echo "$name: missing from $after"; status=1; continue
        fi
        # compare prints the number of differing pixels on stderr and exits 1 when any.
        differ=$(compare -metric AE "$shot" "$after/$name" null: 2>&1) || true
        if [[ $differ != 0 ]]; then echo "$name: $differ pixels differ"; status=1; fi
    done
    for shot in "$after"/*.png; do
        [[ -f $before/$(basename "$shot") ]] || { echo "$(basename "$shot"): new in $after"; status=1; }
    done
    [[ $status == 0 ]] && echo "$count screenshots, 0 pixels differ"
    exit $status
fi

build=$(cd "${1:?usage: screenshots.sh BUILD-DIRECTORY OUTPUT-DIRECTORY}" && pwd)
output=${2:?usage: screenshots.sh BUILD-DIRECTORY OUTPUT-DIRECTORY}
[[ -x $build/korva-scenario ]] || { echo "no korva-scenario in $build (build it first)" >&2; exit 1; }
mkdir -p "$output"
output=$(cd "$output" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The help viewer needs the user's guide in the program's directory: a script that writes
# the build's copy (with the version in it) there (as a scenario's text, escaped), then opens it.
{
    echo '# The help viewer on the user'"'"'s guide: its first topic, then the next page.'
    printf 'file korva.hlp "'
    sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' -e 's/\t/\\t/g' -e 's/\r$//' "$build/korva.hlp" |
        awk '{ printf "%s\\n", $0 }'
    echo '"'
    echo 'start'
    echo 'wait 1000'
    echo 'key alt+h'
    echo 'wait 500'
    echo 'screenshot help-viewer.png'
    echo 'key pgdn'
    echo 'wait 500'
    echo 'screenshot help-viewer-next-page.png'
} >"$work/help.scn"

# The pictures the scripts take, by name; only those are replaced in the directory.
cat "$source"/tests/screenshots/*.scn "$work/help.scn" | sed -n 's/^screenshot \([^ ]*\).*/\1/p' >"$work/names"
(cd "$output" && xargs rm -f <"$work/names")
cd "$output"
"$build/korva-scenario" "$source"/tests/screenshots/*.scn "$work/help.scn"
missing=$(xargs -r ls 2>&1 >/dev/null <"$work/names" | wc -l)
if [[ $missing != 0 ]]; then
    echo "$missing of the screenshots were not written in $output" >&2
    exit 1
fi
echo "$(wc -l <"$work/names") screenshots in $output"
