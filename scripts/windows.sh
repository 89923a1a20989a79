#!/usr/bin/env bash
# Builds Tintora for Windows, 32-bit (i686) and 64-bit (x86_64), with Debian's mingw-w64, and
# runs the Windows suites under Wine. Installs what is missing (Debian 12, sudo when not
# root), gets Qt for Windows into the cache (scripts/windows-qt.sh: unpacked or built once),
# builds build-windows-<arch>/ with the preset windows-<arch>, runs CTest there, with Wine
# on an X server of its own, and makes the portable zip beside the MSI.
#   scripts/windows.sh [i686|x86_64]...     both when none is named
# TINTORA_WINDOWS_CACHE: the cache of Qt for Windows, by default
# ${XDG_CACHE_HOME:-~/.cache}/tintora/windows. Each build folder has its Wine prefix (wine/).
set -euo pipefail
cd "$(dirname "$0")/.."

arches=("$@")
[[ ${#arches[@]} -gt 0 ]] || arches=(i686 x86_64)
for arch in "${arches[@]}"; do
    if [[ $arch != i686 && $arch != x86_64 ]]; then
        echo "usage: scripts/windows.sh [i686|x86_64]..." >&2
        exit 2
    fi
done

scripts/setup.sh --windows
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
export TINTORA_WINDOWS_CACHE=${TINTORA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/tintora/windows}
jobs=$(nproc)

# Wine draws on an X server even for the offscreen suites' hidden windows; this one is ours, so
# that nothing appears on the desktop and no display of another run is taken.
work=$(mktemp -d)
x_server=
wine_prefixes=()
cleanup() {
    for prefix in "${wine_prefixes[@]}"; do
        WINEPREFIX=$prefix wineserver -k 2> /dev/null || true
    done
    [[ -z $x_server ]] || kill "$x_server" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
x_server=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
unset WAYLAND_DISPLAY

for arch in "${arches[@]}"; do
    echo "== Windows $arch"
    prefix=$(scripts/windows-qt.sh "$arch")
    build=build-windows-$arch
    # The build's prefix, and the one of the suites that run at 150%.
    wine_prefixes+=("$PWD/$build/wine" "$PWD/$build/wine-dpi144")
    # A build folder made with another Qt keeps that Qt's packages in its cache: start it anew.
    fresh=()
    if [[ -f $build/CMakeCache.txt ]] && ! grep -qx "CMAKE_PREFIX_PATH:[A-Z]*=$prefix" "$build/CMakeCache.txt"; then
        fresh=(--fresh)
    fi
    cmake --preset "windows-$arch" "${fresh[@]}" -DCMAKE_PREFIX_PATH="$prefix"
    cmake --build --preset "windows-$arch" -j "$jobs"
    ctest --preset "windows-$arch" -j "$jobs"
    # The portable zip, stripped, beside the MSI the build made.
    (cd "$build" && cpack -G ZIP > /dev/null)
    echo "$build/$(cd "$build" && ls tintora-*.zip tintora-*.msi | tr '\n' ' ')"
done
