#!/usr/bin/env bash
# Checks the include lines across the boundary between the player and the platform: a
# player file (app/ playback/ status/ program/ skin/ titles/) includes of the platform only
# platform/win16.h and platform/kernel/status.h, the one error form (a plain record with
# no calls behind it), and none of the libraries under it (SDL, libcdio, FreeType, FLAC,
# libpng); a platform file includes nothing of the player. Tests, and the test
# harness in platform/testing, may look at both and are not checked.
# Usage: check_includes.sh [ROOT]; exits 1 and lists each offending line.
set -uo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2

player_dirs=(app playback status program skin titles)
sources() {
  local d
  for d in "$@"; do
    [ -d "$d" ] && find "$d" -path '*/tests' -prune -o -type f \
      \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print
  done
}

failed=0
report() {  # file:line:text, what is wrong
  echo "$1: $2"
  failed=1
}

while IFS= read -r hit; do
  report "$hit" "a player file includes the platform other than through platform/win16.h and its error form"
done < <(sources "${player_dirs[@]}" | xargs -r grep -HnE '^\s*#\s*include\s*["<]([^">]*/)?platform/' |
         grep -vE '#\s*include\s*"platform/(win16|kernel/status)\.h"')

# The libraries under the platform are the platform's too.
while IFS= read -r hit; do
  report "$hit" "a player file includes a library of the platform's"
done < <(sources "${player_dirs[@]}" | xargs -r grep -HnE '^\s*#\s*include\s*<(SDL|cdio/|ft2build|freetype|FLAC|png)')

player_pattern=$(IFS='|'; echo "${player_dirs[*]}|resources")
platform_files=$(sources platform | grep -v '^platform/testing/')
while IFS= read -r hit; do
  report "$hit" "a platform file includes the player"
done < <(echo "$platform_files" | xargs -r grep -HnE "^\s*#\s*include\s*[\"<]([^\">]*/)?($player_pattern)/")

if [ "$failed" -eq 0 ]; then echo "include lines: player and platform apart"; fi
exit "$failed"
