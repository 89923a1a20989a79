#!/usr/bin/env bash
# Takes the README's pictures of the real program under Xvfb, with a window manager for the
# frames, into docs/: main-window.png (a colour set), base-window.png (the colour base with
# its swatches) and picking.png (a right-drag from the preview over a colour field, in
# progress). The metainfo names these files.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${TINTORA_SCREENSHOT_SESSION:-}" ]]; then
    scripts/setup.sh --screenshots
    cmake --preset run
    cmake --build --preset run
    TINTORA_SCREENSHOT_SESSION=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$0"
fi

work=$(mktemp -d)
pids=()
finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap finish EXIT

# The program in a folder of its own, with a few codes in its colour base.
cp build/tintora "$work/"
printf '%s\r\n' FF0000 FF8000 FFD700 2E8B57 1E90FF 8A2BE2 > "$work/base.txt"

# A field of every hue, light at the top and dark at the bottom, as the desktop to pick from.
convert -size 768x1024 gradient:white-black -rotate 90 "$work/hue.png"
convert -size 1024x768 xc:'gray(75%)' "$work/saturation.png"
convert -size 1024x768 gradient:'gray(80%)'-'gray(25%)' "$work/lightness.png"
convert "$work/hue.png" "$work/saturation.png" "$work/lightness.png" -set colorspace HSL \
    -combine -colorspace sRGB "$work/field.png"

openbox & pids+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; do sleep 0.1; done
# After the window manager, which clears it. display sets it but exits with 1 all the same.
display -window root "$work/field.png" || true

# A window of the program, by its caption (a regular expression, matched in UTF-8).
window() { LC_ALL=C.UTF-8 xdotool search --all --sync --onlyvisible --pid "$1" --name "$2" | head -n 1; }
# Left, top, width and height on the screen of a window with the frame the window manager put
# around it.
outline() {
    local left right top bottom
    IFS=', ' read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | cut -d= -f2)
    xwininfo -id "$1" | awk -v l="$left" -v r="$right" -v t="$top" -v b="$bottom" '
        /Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /Width/ {w = $2} /Height/ {h = $2}
        END {print x - l, y - t, w + l + r, h + t + b}'
}
# Part of the screen into a PNG: left top width height file. Taken from the screen, since the
# frame that import -frame finds is not always the one shown.
grab() { import -window root -crop "$3x$4+$1+$2" +repage -strip -depth 8 "$5"; }
# Waits until the pending events are drawn.
settle() { sleep 1; }

QT_QPA_PLATFORM=xcb "$work/tintora" & program=$!
pids+=("$program")
main=$(window "$program" '^Tintora 1\.6$')
xdotool windowfocus --sync "$main"
xdotool mousemove 10 10
xdotool type --delay 30 2e8b57
settle
grab $(outline "$main") docs/main-window.png

xdotool key ctrl+f
base=$(window "$program" '^База цветов$')
xdotool windowactivate --sync "$base"
settle
grab $(outline "$base") docs/base-window.png
xdotool key Escape
settle

# From the middle of the preview (118, 18 in the client area, 111 by 45 pixels) to a point of
# the field right of the window, in a few steps, the right button held.
eval "$(xdotool getwindowgeometry --shell "$main")"
from_x=$((X + 173)) from_y=$((Y + 40)) to_x=$((X + 360)) to_y=$((Y + 60))
xdotool mousemove "$from_x" "$from_y" mousedown 3
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((from_x + (to_x - from_x) * step / 8)) $((from_y + (to_y - from_y) * step / 8))
    sleep 0.05
done
settle
# The window with the field and the magnifier around it; a screen grab has no pointer, so a
# cross marks it.
read -r left top width height < <(outline "$main")
left=$((left - 40)) top=$((top - 40))
grab "$left" "$top" $((width + 330)) $((height + 80)) "$work/picking.png"
x=$((to_x - left)) y=$((to_y - top))
convert "$work/picking.png" -fill none \
    -stroke white -strokewidth 3 -draw "line $((x - 9)),$y $((x + 9)),$y" -draw "line $x,$((y - 9)) $x,$((y + 9))" \
    -stroke black -strokewidth 1 -draw "line $((x - 8)),$y $((x + 8)),$y" -draw "line $x,$((y - 8)) $x,$((y + 8))" \
    -strip -depth 8 docs/picking.png
xdotool mouseup 3

xdotool key F2
wait "$program"
echo "Wrote docs/main-window.png, docs/base-window.png and docs/picking.png"
