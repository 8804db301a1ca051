#!/usr/bin/env bash
# Checks that docs/ARCHITECTURE.md names only what is in the tree, and names every folder
# of sources. Each `quoted` name of the document is one of:
#   a path (it has a / or a source file's extension: app/state.h, cue_sheet.cpp,
#     app/state.*, platform/user/): it must exist, as written from the root or, without a
#     folder, as a file of that name somewhere in the tree;
#   a function, written with its parentheses (pollTick(), display::setInputSink()): a
#     source outside the tests must declare, define or call it, and each namespace named
#     must be one;
#   any other name (WM_TIMER, korva_mpris, korva-cdd, gdi::setWindowSurfaces): it must
#     appear in a source, a CMake file, a resource script or a script of the tree.
# Names with spaces or other signs ([cdaudio] drive, $XDG_RUNTIME_DIR/korva) are prose.
# Every folder that holds sources of the programs (outside tests/, bench/ and corpus/)
# must be named as a path too, so that a new folder reaches the document, and so must
# every such file that starts a thread.
# Usage: check_architecture.sh [ROOT [DOCUMENT]]; exits 1 and lists each name that is not
# in the tree, by the document's line.
set -uo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2
doc="${2:-docs/ARCHITECTURE.md}"
[ -f "$doc" ] || { echo "$doc: no such document"; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree's files, without version control and builds (build*/, and any folder that
# holds a CMakeCache.txt).
find . \( -path './build*' -o -path './.git' \) -prune -o -type f -print | sed 's|^\./||' | sort >"$work/all"
find . -path ./.git -prune -o -name CMakeCache.txt -printf '%h/\n' | sed 's|^\./||' >"$work/builds"
if [ -s "$work/builds" ]; then
  awk 'NR == FNR { build[++n] = $0; next }
       { for (i = 1; i <= n; i++) if (index($0, build[i]) == 1) next; print }' \
    "$work/builds" "$work/all" >"$work/files"
else
  cp "$work/all" "$work/files"
fi
grep -E '\.(cpp|h|c)$' "$work/files" >"$work/sources"
# Every text a name may appear in: sources, CMake files, resource scripts, scripts.
grep -E '\.(cpp|h|c|cmake|rc|sh|scn)$|CMakeLists\.txt$' "$work/files" | xargs cat >"$work/texts"
# Every name followed by "(" in a source outside the tests, comments left out.
grep -vE '(^|/)tests/' "$work/sources" | xargs sed 's|//.*||' |
  grep -ohE '[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(' | sed -E 's/[[:space:]]*\($//' | sort -u >"$work/functions"

failed=0
checked=0
report() {  # LINE NAME what is wrong
  echo "$doc:$1: \`$2\` $3"
  failed=1
}

path_exists() {  # PATH
  local p=${1%/}
  if [[ $p == */* || $1 == */ ]]; then
    # shellcheck disable=SC2086
    compgen -G "$p" >/dev/null
  else
    grep -qE "(^|/)$(sed 's/[.]/[.]/g; s/[*]/[^\/]*/g' <<<"$p")$" "$work/files"
  fi
}

while IFS=: read -r line text; do
  while read -r name; do
    [ -n "$name" ] || continue
    checked=$((checked + 1))
    if [[ $name =~ ^[A-Za-z0-9_.*/-]+$ && ( $name == */* || $name =~ \.(cpp|h|c|md|sh|txt|rc|hlp|scn|cmake|supp)$ ) ]]; then
      path_exists "$name" || report "$line" "$name" "names a path that is not in the tree"
    elif [[ $name =~ ^[A-Za-z_][A-Za-z0-9_:]*\(\)$ ]]; then
      function=${name%()}
      function=${function##*::}
      grep -qxF "$function" "$work/functions" ||
        report "$line" "$name" "names a function that no source declares, defines or calls"
      qualifier=${name%()}
      qualifier=${qualifier%"$function"}
      for space in ${qualifier//::/ }; do
        grep -qE "namespace ([A-Za-z_]+::)*$space\b|\b$space::" "$work/texts" ||
          report "$line" "$name" "names a namespace, $space, that no source has"
      done
    elif [[ $name =~ ^[A-Za-z_][A-Za-z0-9_:.-]*$ ]]; then
      grep -qF -- "$name" "$work/texts" || report "$line" "$name" "names something that appears in no source"
    else
      checked=$((checked - 1))
    fi
  done < <(grep -oE '`[^`]+`' <<<"$text" | sed -E 's/^`|`$//g')
done < <(grep -n '`' "$doc")

# The folders of sources, each named.
named=$(grep -oE '`[^`]+`' "$doc" | sed -E 's/^`|`$//g; s|/$||')
while IFS= read -r folder; do
  grep -qxF "$folder" <<<"$named" || report 0 "$folder/" "is a folder of sources that the document does not name"
done < <(grep -vE '(^|/)(tests|bench|corpus)/|^tests/' "$work/sources" | xargs -n1 dirname | sort -u | grep -v '^\.$')

# The files that start a thread (their own, the sound server's loop, SDL's audio
# callback), each named, so that the map of the threads stays whole.
while IFS= read -r file; do
  grep -qxF "$file" <<<"$named" || grep -qxF "$(basename "$file")" <<<"$named" ||
    report 0 "$file" "starts a thread, and the document does not name it"
done < <(grep -vE '(^|/)(tests|bench)/|^tests/' "$work/sources" |
         xargs grep -lE 'std::thread[[:space:]]*\(|std::thread\(\[|= std::thread|pa_threaded_mainloop_start|SDL_OpenAudioDevice')

if [ "$failed" -eq 0 ]; then
  echo "$doc: $checked names, each in the tree; every folder of sources and every file that starts a thread named"
else
  echo "$doc describes what is not in the tree: mend the document (or the tree) above"
fi
exit "$failed"
