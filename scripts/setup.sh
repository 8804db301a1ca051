#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's archive, if anything is missing.
# As root it runs apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

packages=(
  # compilers and build tools; clang's runtimes for the sanitizers and libFuzzer
  cmake g++ clang make pkg-config libclang-rt-14-dev
  # test and benchmark libraries
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the layer links
  libfreetype-dev libpng-dev libsdl2-dev
  libcdio-dev libcdio-cdda-dev libcdio-paranoia-dev libflac-dev libpulse-dev
  # the disc IDs of the online title services, and their HTTP client
  libdiscid-dev libcurl4-openssl-dev
  # the fonts GDI loads
  fonts-wine fonts-dejavu-core
  # the sound output's tests through sound servers of their own (a null sink's monitor):
  # PulseAudio, and PipeWire's pulse server with its session manager
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber
  # the real-window tests: Xvfb, xdpyinfo, xdotool, ImageMagick's import and convert;
  # xauth for xvfb-run
  xvfb x11-utils xdotool imagemagick xauth
  # ss, to see a request waiting unread in a stopped service's socket
  iproute2
  # the desktop: sd-bus for the media-player interface, a private session bus and a real
  # client for its tests, the desktop entry's checker, the Debian package's tools and its
  # checker
  libsystemd-dev dbus-daemon playerctl desktop-file-utils dpkg-dev file lintian
  # a light window manager for the native-window tests (xwininfo and xprop come with x11-utils)
  openbox
  # Xlib for the desktop tests' own drag source (a file dropped on the player)
  libx11-dev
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
# A freshly booted machine may be running its own package updates: wait for dpkg's lock
# rather than fail at once.
apt=(apt-get -q -o DPkg::Lock::Timeout=600)
"${apt[@]}" update >/dev/null
"${apt[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null
