#!/usr/bin/env bash
# Builds the program and starts it on this display.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target korva korva-cdd
exec build/korva "$@"
