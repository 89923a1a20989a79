// The program's own pictures, drawn in code.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRect>

#include <array>

// Nine coloured squares in three rows on black: the window icon, and the icon files written
// at build time, drawn from the same squares.
struct IconSquare {
    QRect rect;
    QColor color;
};
// The squares of the icon at `side` by `side` pixels, on whole pixels; the rest is black.
std::array<IconSquare, 9> programIconSquares(int side);
QImage programIconImage(int side);
// The window icon, at 16 and 32 pixels.
QIcon programIcon();
// Two overlapping sheets of paper; with a dark red "#" over them for the copy with "#".
QPixmap copyGlyph();
QPixmap copyWithHashGlyph();
