#!/usr/bin/env bash
# Times the Windows program's start under Wine, as docs/benchmarks.md gives it: the portable
# zip of a Windows build folder unpacked into a folder of its own, a Wine prefix of its own
# made and warmed up by one start, then bench/startup_probe (built by the dev preset) from
# the process start to the mapping of the main window, on an Xvfb of its own.
#   scripts/wine-startup.sh <build-windows-arch> [runs]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?a Windows build folder, e.g. build-windows-i686}
runs=${2:-9}
probe=build/startup_probe
[[ -x $probe ]] || { echo "wine-startup: build $probe first (cmake --build --preset dev)" >&2; exit 1; }
zip=$(ls "$build"/tintora-*.zip | head -n 1)
case "$zip" in
*-win32.zip) wine=wine arch=win32 ;;
*-win64.zip) wine=$(command -v wine64 || echo /usr/lib/wine/wine64) arch=win64 ;;
*) echo "wine-startup: no portable zip in $build (scripts/windows.sh makes it)" >&2; exit 1 ;;
esac

work=$(mktemp -d)
x_server=
finish() {
    WINEPREFIX=$work/prefix wineserver -k 2> /dev/null || true
    [[ -z $x_server ]] || kill "$x_server" 2> /dev/null || true
    rm -rf "$work"
}
trap finish EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$work/display" 2> /dev/null &
x_server=$!
until [[ -s $work/display ]]; do sleep 0.1; done
export DISPLAY=:$(cat "$work/display") WINEPREFIX=$work/prefix WINEARCH=$arch WINEDEBUG=-all
export WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d
unset WAYLAND_DISPLAY

(cd "$work" && unzip -q "$OLDPWD/$zip")
program=$(ls "$work"/tintora-*/tintora.exe)
"$wine" wineboot.exe --init > /dev/null 2>&1
"$wine" winecfg.exe /v win10 > /dev/null 2>&1
wineserver --wait
echo "zip: $(du -k "$zip" | cut -f1) KiB; unpacked: $(du -sk "$(dirname "$program")" | cut -f1) KiB"
# The first start after a new prefix is slower: one to warm up, then the runs, with the
# wineserver kept running between them as on a desktop that has Wine programs open.
"$probe" 1 "Tintora 1.6" "$wine" "$program" > /dev/null
"$probe" "$runs" "Tintora 1.6" "$wine" "$program"
