#!/usr/bin/env bash
# Makes the Debian package from the build (cpack -G DEB), lists it, checks that it names
# the libraries' packages, unpacks it into a throw-away root and runs the unpacked
# korva-cd --help.
# Usage: deb_test.sh BUILD-DIR
set -uo pipefail

build=${1:?usage: deb_test.sh BUILD-DIR}
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    [[ -f $work/cpack.log ]] && { echo "--- cpack"; tail -40 "$work/cpack.log"; }
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || fail "cpack -G DEB"
debs=("$work"/out/korva_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "no single korva_*.deb: $(ls "$work/out")"
deb=${debs[0]}

dpkg-deb -c "$deb" >"$work/list" || fail "dpkg-deb -c"
for f in ./usr/bin/korva ./usr/bin/korva-cdd ./usr/bin/korva-cd ./usr/bin/korva-titles \
         ./usr/share/applications/korva.desktop ./usr/share/icons/hicolor/256x256/apps/korva.png \
         ./usr/share/icons/hicolor/16x16/apps/korva.png ./usr/share/man/man1/korva-cd.1 ./usr/share/korva/; do
    grep -q " $f\$" "$work/list" || { cat "$work/list"; fail "the package lacks $f"; }
done

# The libraries the programs link come in as dependencies, found by dpkg-shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libcdio libflac libfreetype libpng libsystemd libc6; do
    [[ $depends == *"$lib"* ]] || fail "Depends does not name $lib: $depends"
done

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x"
help=$("$root/usr/bin/korva-cd" --help) || fail "korva-cd --help failed"
[[ $help == "Usage: korva-cd"* ]] || fail "korva-cd --help said: $help"
echo "PASS"
