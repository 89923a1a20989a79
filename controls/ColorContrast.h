// Contrast between colours as WCAG 2 measures it, and fixed text colours kept readable on
// dark backgrounds. No widgets: plain colour arithmetic.
#pragma once

#include <QColor>

// The least contrast a text needs against what it is drawn on (WCAG 2, level AA).
inline constexpr double ReadableContrast = 4.5;

// Relative luminance of an sRGB colour: 0 for black up to 1 for white.
double relativeLuminance(const QColor &color);

// (lighter + 0.05) / (darker + 0.05) of the two luminances: 1 for equal colours, 21 for
// black on white.
double contrastRatio(const QColor &first, const QColor &second);

// Whether white stands out more on `background` than black does.
bool isDarkBackground(const QColor &background);

// A text colour chosen for light backgrounds, as it is to be drawn on `background`. On a
// light background it stays exactly as it is. On a dark one it keeps its hue and
// saturation, its lightness mirrored (dark text becomes light text) and then raised until
// it reaches ReadableContrast, or white where nothing of its hue does.
QColor textColorOn(const QColor &designed, const QColor &background);

// Black or white, whichever stands out more against `colour`.
QColor blackOrWhiteAgainst(const QColor &color);
