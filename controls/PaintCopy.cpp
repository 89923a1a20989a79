/*
 * Decides when copying a widget's painting matches painting it again: by the style's name, and by
 * whether its edges scale onto whole device pixels.
 */
#include "controls/PaintCopy.h"

#include <QStyle>
#include <QWidget>

#include <cmath>

namespace {

bool whole(qreal value)
{
    // Example: 1.5 gives false, 2.0 gives true.
    return value == std::round(value);
}

} // namespace

bool copiesMatch(const QStyle &style)
{
    return style.name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

bool paintsAtWholeDevicePixels(const QWidget &widget)
{
    const qreal ratio = widget.devicePixelRatioF();
    const QPoint corner = widget.mapTo(widget.window(), QPoint(0, 0));
    return whole(corner.x() * ratio) && whole(corner.y() * ratio) && whole(widget.width() * ratio)
        && whole(widget.height() * ratio);
}
