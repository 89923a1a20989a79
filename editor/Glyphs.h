// The program's own pictures, drawn in code.
#pragma once

#include <QIcon>
#include <QPixmap>

// Nine coloured squares in three rows on black.
QIcon programIcon();
// Two overlapping sheets of paper; with a dark red "#" over them for the copy with "#".
QPixmap copyGlyph();
QPixmap copyWithHashGlyph();
