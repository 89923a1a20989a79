// When a copy of what a widget painted shows the same pixels as painting it again.
#pragma once

class QStyle;
class QWidget;

// Whether `style` draws the same for the same look every time, so that a copy stays right: Qt's
// Fusion, the style of desktops that name none. Others may animate a change over several
// paints, or be set up once for the application, which a second instance of them is not.
bool copiesMatch(const QStyle &style);

// Whether `widget` covers whole device pixels of its window, its corners on them. Where a scale
// puts an edge between two, the painter smooths it by where it falls, so a copy made elsewhere
// differs.
bool paintsAtWholeDevicePixels(const QWidget &widget);
