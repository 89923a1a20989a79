#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

QPixmap squaresPicture(int cell)
{
    // Rows of three, separated and framed by black lines a quarter of a square wide.
    const std::array<QColor, 9> colours = {
        QColor(128, 0, 0),
        QColor(255, 0, 255),
        QColor(0, 128, 0),
        QColor(0, 128, 128),
        QColor(0, 0, 128),
        QColor(128, 0, 128),
        QColor(192, 192, 192),
        QColor(255, 0, 0),
        QColor(0, 255, 0),
    };
    const int line = cell / 4;
    const int side = 3 * (cell + line) + line;
    QPixmap picture(side, side);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (int index = 0; index < 9; ++index) {
        const int column = index % 3;
        const int row = index / 3;
        painter.fillRect(
            line + column * (cell + line), line + row * (cell + line), cell, cell, colours[index]);
    }
    return picture;
}

void drawSheet(QPainter &painter, const QRectF &sheet)
{
    const qreal fold = 3;
    QPainterPath outline;
    outline.moveTo(sheet.topLeft());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.bottomRight());
    outline.lineTo(sheet.bottomLeft());
    outline.closeSubpath();
    painter.setPen(QPen(QColor(64, 64, 64), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(outline);
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    for (qreal y = sheet.top() + 3.5; y < sheet.bottom() - 1; y += 2)
        painter.drawLine(QPointF(sheet.left() + 2, y), QPointF(sheet.right() - 2, y));
}

QPixmap sheetsPicture(bool withHash)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    drawSheet(painter, QRectF(0.5, 0.5, 9, 11));
    drawSheet(painter, QRectF(5.5, 4.5, 9, 11));
    if (withHash) {
        painter.setPen(QPen(QColor(128, 0, 0), 1.5));
        for (const qreal x : { 8.0, 11.5 }) // two strokes each way, like a "#"
            painter.drawLine(QPointF(x + 0.5, 5), QPointF(x - 0.5, 15));
        for (const qreal y : { 8.0, 12.0 })
            painter.drawLine(QPointF(6, y), QPointF(14.5, y));
    }
    return picture;
}

} // namespace

QIcon programIcon()
{
    QIcon icon;
    icon.addPixmap(squaresPicture(4)); // 16 by 16
    icon.addPixmap(squaresPicture(8)); // 32 by 32 (the lines scale too)
    return icon;
}

QPixmap copyGlyph()
{
    return sheetsPicture(false);
}

QPixmap copyWithHashGlyph()
{
    return sheetsPicture(true);
}
