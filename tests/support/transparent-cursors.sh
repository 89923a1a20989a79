#!/bin/sh
# Writes an Xcursor theme into the folder given whose every cursor is one transparent pixel,
# so that a screen capture that includes the cursor sees the pixel beneath it.
set -eu
theme=$1
mkdir -p "$theme/cursors"
printf '[Icon Theme]\nName=transparent\n' >"$theme/index.theme"

# A little-endian 32-bit word.
word() {
    for shift in 0 8 16 24; do
        printf "\\$(printf %03o $(($1 >> shift & 255)))"
    done
}

image=4294770690 # 0xfffd0002, an image chunk
{
    printf 'Xcur'
    word 16 && word 65536 && word 1         # header size, version, one chunk
    word $image && word 24 && word 28       # the chunk: type, nominal size, offset
    word 36 && word $image && word 24 && word 1 # chunk header size, type, size, version
    word 1 && word 1 && word 0 && word 0 && word 0 # 1 by 1, hot spot 0, 0, no delay
    word 0                                  # the pixel: transparent
} >"$theme/cursors/default"
for name in left_ptr arrow top_left_arrow crosshair cross tcross text xterm pointer hand1 hand2 \
    grab grabbing move fleur wait watch progress not-allowed; do
    ln -sf default "$theme/cursors/$name"
done
