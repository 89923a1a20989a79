#!/usr/bin/env bash
# Takes pictures of the real Windows program under Wine on Xvfb, with openbox for the frames,
# into docs/: windows-main-window.png (a colour set) and windows-base-window.png (the colour
# base). The program is the portable zip of a Windows build folder, unpacked into a folder
# and a Wine prefix of its own (scripts/windows.sh makes the zip).
#   scripts/screenshots-wine.sh [build-windows-i686]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-windows-i686}
if [[ -z "${TINTORA_SCREENSHOT_SESSION:-}" ]]; then
    scripts/setup.sh --screenshots
    TINTORA_SCREENSHOT_SESSION=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$0" "$@"
fi

zip=$(ls "$build"/tintora-*.zip | head -n 1)
case "$zip" in
*-win32.zip) wine=wine arch=win32 ;;
*-win64.zip) wine=$(command -v wine64 || echo /usr/lib/wine/wine64) arch=win64 ;;
*) echo "screenshots-wine: no portable zip in $build" >&2; exit 1 ;;
esac

work=$(mktemp -d)
pids=()
finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    WINEPREFIX=$work/prefix wineserver -k 2> /dev/null || true
    rm -rf "$work"
}
trap finish EXIT
export WINEPREFIX=$work/prefix WINEARCH=$arch WINEDEBUG=-all
export WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d
(cd "$work" && unzip -q "$OLDPWD/$zip")
folder=$(dirname "$(ls "$work"/tintora-*/tintora.exe)")
printf '%s\r\n' FF0000 FF8000 FFD700 2E8B57 1E90FF 8A2BE2 > "$folder/base.txt"
"$wine" wineboot.exe --init > /dev/null 2>&1
"$wine" winecfg.exe /v win10 > /dev/null 2>&1
wineserver --wait

openbox & pids+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; do sleep 0.1; done
xsetroot -solid '#3A6EA5'

window() { LC_ALL=C.UTF-8 xdotool search --all --sync --onlyvisible --name "$1" | head -n 1; }
outline() {
    local left right top bottom
    IFS=', ' read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | cut -d= -f2)
    xwininfo -id "$1" | awk -v l="$left" -v r="$right" -v t="$top" -v b="$bottom" '
        /Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /Width/ {w = $2} /Height/ {h = $2}
        END {print x - l, y - t, w + l + r, h + t + b}'
}
grab() { import -window root -crop "$3x$4+$1+$2" +repage -strip -depth 8 "$5"; }
settle() { sleep 2; }

(cd "$folder" && exec "$wine" tintora.exe) & pids+=($!)
main=$(window '^Tintora 1\.6$')
xdotool windowactivate --sync "$main"
settle
xdotool type --delay 60 2e8b57
settle
grab $(outline "$main") docs/windows-main-window.png

xdotool key ctrl+f
base=$(window '^База цветов$')
xdotool windowactivate --sync "$base"
settle
grab $(outline "$base") docs/windows-base-window.png
xdotool key Escape
settle
xdotool windowactivate --sync "$main"
xdotool key F2
wait "${pids[-1]}" || true
echo "Wrote docs/windows-main-window.png and docs/windows-base-window.png"
