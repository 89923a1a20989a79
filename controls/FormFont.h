// The font both windows are drawn in.
#pragma once

#include <QFont>

// "MS Sans Serif" at 11 pixels (8 points at 96 dots per inch); where the face is missing,
// the system puts its own sans-serif face in its place.
inline QFont formFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}
