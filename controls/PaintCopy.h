// When a copy of what a widget painted shows the same pixels as painting it again.
#pragma once

class QWidget;

// Whether `widget` covers whole device pixels of its window, its corners on them. Where a scale
// puts an edge between two, the painter smooths it by where it falls, so a copy made elsewhere
// differs.
bool paintsAtWholeDevicePixels(const QWidget &widget);
