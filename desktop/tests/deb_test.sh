#!/usr/bin/env bash
# Makes the Debian package from the build (cpack -G DEB), lists it, checks that it names
# the libraries' packages and that lintian finds no error in it (its gzipped manual pages,
# its copyright file and changelog, its version the About box's), unpacks it into a
# throw-away root and runs the unpacked korva-cd --help and korva --version.
# Usage: deb_test.sh BUILD-DIR VERSION
set -uo pipefail

build=${1:?usage: deb_test.sh BUILD-DIR VERSION}
version=${2:?usage: deb_test.sh BUILD-DIR VERSION}
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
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
         ./usr/share/icons/hicolor/16x16/apps/korva.png ./usr/share/man/man1/korva-cd.1.gz ./usr/share/korva/ \
         ./usr/share/doc/korva/copyright ./usr/share/doc/korva/changelog.gz; do
    grep -q " $f\$" "$work/list" || { cat "$work/list"; fail "the package lacks $f"; }
done

# The libraries the programs link come in as dependencies, found by dpkg-shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libcdio libflac libfreetype libpng libsystemd libc6; do
    [[ $depends == *"$lib"* ]] || fail "Depends does not name $lib: $depends"
done

[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is $(dpkg-deb -f "$deb" Version), not $version"

# lintian: no error (warnings and notes are told, not counted).
lintian --no-tag-display-limit "$deb" >"$work/lintian" 2>&1
if grep -q '^E: ' "$work/lintian"; then
    cat "$work/lintian"
    fail "lintian reports errors"
fi

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x"
help=$("$root/usr/bin/korva-cd" --help) || fail "korva-cd --help failed"
[[ $help == "Usage: korva-cd"* ]] || fail "korva-cd --help said: $help"
said=$(env -u DISPLAY "$root/usr/bin/korva" --version) || fail "korva --version failed"
[[ $said == "korva $version" ]] || fail "korva --version said: $said"
echo "PASS"
