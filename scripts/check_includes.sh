#!/usr/bin/env bash
# Checks the include lines across the boundary between the player and the platform: a
# player file (app/ playback/ status/ program/ skin/ titles/) includes of the platform only
# platform/win16.h (and none of the libraries under it: SDL, libcdio, FreeType, FLAC,
# libpng), and a platform file includes nothing of the player. Tests, and the test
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
  report "$hit" "a player file includes the platform other than through platform/win16.h"
done < <(sources "${player_dirs[@]}" | xargs -r grep -HnE '^\s*#\s*include\s*["<]([^">]*/)?platform/' |
         grep -vE '#\s*include\s*"platform/win16\.h"')

# The libraries under the platform are the platform's too.
while IFS= read -r hit; do
  report "$hit" "a player file includes a library of the platform's"
done < <(sources "${player_dirs[@]}" | xargs -r grep -HnE '^\s*#\s*include\s*<(SDL|cdio/|ft2build|freetype|FLAC|png)')

player_pattern=$(IFS='|'; echo "${player_dirs[*]}|resources")
platform_files=$(sources platform | grep -v '^platform/testing/')
# Between the platform's layers a file includes headers of its own layer and those below
# only: the link check catches a call upward, not a header used upward (its inline code,
# types or constants). The layers from the bottom up, and the layer each header of the
# Win16 surface (platform/win16/) belongs to: the codes and types every layer shares are
# the kernel's; platform/win16.h is the whole surface, so mmsystem's.
layer_order=(kernel display gdi user mmsystem entry)
declare -A surface_layer=([types]=kernel [keys]=kernel [kernel]=kernel [gdi]=gdi [user]=user
                          [controls]=user [dialogs]=user [mmsystem]=mmsystem)
layer_rank() {  # a path under platform/ (a file or an include's target): its layer's rank, or nothing
  local path=$1 layer i
  case "$path" in
    platform/win16.h) layer=mmsystem ;;
    platform/win16/*) layer=${path#platform/win16/}; layer=${surface_layer[${layer%.h}]:-} ;;
    platform/*/*) layer=${path#platform/}; layer=${layer%%/*} ;;
  esac
  for i in "${!layer_order[@]}"; do
    [ "${layer_order[$i]}" = "${layer:-}" ] && echo "$i" && return
  done
}
while IFS= read -r file; do
  own=$(layer_rank "$file")
  [ -n "$own" ] || continue
  while IFS= read -r hit; do
    target=$(sed -E 's/^[0-9]+:\s*#\s*include\s*"([^"]*)".*/\1/' <<<"$hit")
    rank=$(layer_rank "$target")
    if [ -n "$rank" ] && [ "$rank" -gt "$own" ]; then
      report "$file:$hit" "a platform layer includes a header of a layer above it"
    fi
  done < <(grep -nE '^\s*#\s*include\s*"platform/' "$file")
done < <(echo "$platform_files" | sort)

while IFS= read -r hit; do
  report "$hit" "a platform file includes the player"
done < <(echo "$platform_files" | xargs -r grep -HnE "^\s*#\s*include\s*[\"<]([^\">]*/)?($player_pattern)/")

if [ "$failed" -eq 0 ]; then echo "include lines: player and platform apart"; fi
exit "$failed"
