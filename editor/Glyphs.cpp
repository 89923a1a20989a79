#include "editor/Glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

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
    // The lines of text on the sheet, every second pixel row.
    for (int row = 0; sheet.top() + 3.5 + 2 * row < sheet.bottom() - 1; ++row) {
        const qreal y = sheet.top() + 3.5 + 2 * row;
        painter.drawLine(QPointF(sheet.left() + 2, y), QPointF(sheet.right() - 2, y));
    }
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

std::array<IconSquare, 9> programIconSquares(int side)
{
    // Maroon, fuchsia, green; teal, navy, purple; silver, red, lime.
    static constexpr std::array<QRgb, 9> colors = {
        0x800000,
        0xff00ff,
        0x008000,
        0x008080,
        0x000080,
        0x800080,
        0xc0c0c0,
        0xff0000,
        0x00ff00,
    };
    // Black lines a quarter of a square wide separate and frame the rows of three; the pixels
    // that do not divide evenly widen the outer frame, so every edge stays sharp.
    const int line = std::max(side / 16, 1);
    const int cell = (side - 4 * line) / 3;
    const int frame = line + (side - 3 * cell - 4 * line) / 2;
    std::array<IconSquare, 9> squares;
    for (int index = 0; index < 9; ++index) {
        const int column = index % 3;
        const int row = index / 3;
        squares[index]
            = { QRect(frame + column * (cell + line), frame + row * (cell + line), cell, cell),
                  QColor::fromRgb(colors[index]) };
    }
    return squares;
}

QImage programIconImage(int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (const IconSquare &square : programIconSquares(side))
        painter.fillRect(square.rect, square.color);
    return picture;
}

QIcon programIcon()
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(programIconImage(16)));
    icon.addPixmap(QPixmap::fromImage(programIconImage(32)));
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
