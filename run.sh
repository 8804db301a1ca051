#!/usr/bin/env bash
# Builds the program, its service and the console tools (korva-cd, korva-titles, beside
# the program in build/) and starts the program on this display.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target korva korva-cdd korva-cd korva-titles
exec build/korva "$@"
