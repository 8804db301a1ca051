#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang, so that the
# fuzz targets build too) and runs every test, the bounded fuzz runs among them.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKORVA_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure --no-tests=error -j"$(nproc)" --timeout 600
