#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's archive, if anything is missing.
# As root it runs apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

packages=(
  cmake g++ clang make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev libpng-dev libsdl2-dev
  libcdio-dev libcdio-paranoia-dev libflac-dev
  fonts-wine fonts-dejavu-core
  xvfb xauth xdotool x11-utils imagemagick
  libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
