#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang, so that the
# fuzz targets build too) and runs every test, the bounded fuzz runs among them.
#   ./test.sh                 that build, in build-test/
#   ./test.sh --build NAME    one build of the matrix below, in build-test-NAME/ (build-test/
#                             for sanitizer), and every test of it
#   ./test.sh --all           each build of the matrix in turn; stops at the first that fails
# The matrix: sanitizer (clang, Debug, the sanitizers and the fuzz targets), gcc-debug,
# gcc-release (RelWithDebInfo) and gcc-sanitizer (RelWithDebInfo with the sanitizers).
set -euo pipefail
cd "$(dirname "$0")"

builds=(sanitizer gcc-debug gcc-release gcc-sanitizer)
usage() { echo "usage: ./test.sh [--build sanitizer|gcc-debug|gcc-release|gcc-sanitizer | --all]" >&2; exit 2; }

# configure NAME: the cmake options of that build.
configure() {
  case "$1" in
    sanitizer) echo -DCMAKE_BUILD_TYPE=Debug -DKORVA_SANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ ;;
    gcc-debug) echo -DCMAKE_BUILD_TYPE=Debug -DKORVA_SANITIZE=OFF -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ ;;
    gcc-release) echo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_SANITIZE=OFF -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ ;;
    gcc-sanitizer) echo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_SANITIZE=ON -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ ;;
    *) usage ;;
  esac
}

# run NAME: builds it and runs all its tests.
run() {
  local name=$1 dir=build-test
  [[ $name == sanitizer ]] || dir=build-test-$name
  local options
  options=$(configure "$name")
  echo "== $name ($dir)"
  # shellcheck disable=SC2086  # the options are words
  cmake -S . -B "$dir" $options >/dev/null
  cmake --build "$dir" -j"$(nproc)"
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j"$(nproc)" --timeout 600)
}

chosen=(sanitizer)
case "${1:-}" in
  "") ;;
  --build) [[ $# -eq 2 ]] || usage; configure "$2" >/dev/null; chosen=("$2") ;;
  --all) [[ $# -eq 1 ]] || usage; chosen=("${builds[@]}") ;;
  *) usage ;;
esac

scripts/setup.sh
for name in "${chosen[@]}"; do run "$name"; done
