/*
 * Keeps a borderless window beside the pointer showing the pixels around it enlarged. follow()
 * reads a square of 2 * Radius + 1 pixels from the PixelSource, rebuilds the enlarged image only
 * when those pixels differ, sizes the window to Side physical pixels on the pointer's screen and
 * has the source show it at placeFor(). readsToFollow() repeats follow()'s checks and placement,
 * so its list matches the reads follow() makes. paintEvent() only copies the prepared image.
 */
#include "controls/Magnifier.h"

#include "controls/ColorContrast.h"
#include "controls/PixelSource.h"
#include "controls/Session.h"

#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>

Magnifier::Magnifier(QWidget *owner)
    : QWidget(owner,
        Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    // Showing it neither activates it nor lets it take the mouse; WA_OpaquePaintEvent holds
    // because every paint fills each pixel.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void Magnifier::follow(QPointF pointer, PixelSource &screen)
{
    if (compositorPlacesWindows())
        return;
    const QScreen *holder = screenAtPointer(pointer);
    if (!holder) {
        hide();
        return;
    }
    QImage pixels = screen.pixelsAround(pointer, Radius);
    // The same pixels elsewhere: the window moves with what it shows.
    const bool changed = m_shown.isNull() || pixels != m_pixels;
    if (changed) {
        m_pixels = std::move(pixels);
        m_shown = enlarged(m_pixels);
    }
    const int side = sideOn(holder->devicePixelRatio());
    setFixedSize(side, side);
    screen.showOwnWindow(*this, placeFor(pointer, holder->geometry(), side));
    // A move alone needs no repaint: the content moves with the window.
    if (changed)
        update();
}

QList<ScreenRead> Magnifier::readsToFollow(QPointF pointer)
{
    if (compositorPlacesWindows())
        return {};
    const QScreen *holder = screenAtPointer(pointer);
    if (!holder)
        return {};
    const int side = sideOn(holder->devicePixelRatio());
    return { ScreenRead::pixelsAround(pointer, Radius),
        ScreenRead::beneathOwnWindow(placeFor(pointer, holder->geometry(), side)) };
}

QRect Magnifier::placeFor(QPointF pointer, const QRect &screenGeometry, int side)
{
    // floor, not truncation, so on a screen left of or above the primary one -0.5 goes to pixel
    // -1.
    const int x = int(std::floor(pointer.x()));
    const int y = int(std::floor(pointer.y()));
    int left = x + Gap + 1;
    // Pointer at x 1850 on a screen whose right edge is 1919, side 120: 1874 + 120 - 1 passes the
    // edge, so left becomes 1706 and the window ends at 1825, again 24 pixels from the pointer.
    if (left + side - 1 > screenGeometry.right())
        left = x - Gap - side;
    int top = y + Gap + 1;
    if (top + side - 1 > screenGeometry.bottom())
        top = y - Gap - side;
    return QRect(left, top, side, side);
}

int Magnifier::sideOn(qreal ratio)
{
    // Side is 120; at ratio 1.25 the window is 96 device-independent pixels square, at 1.5 it is
    // 80.
    return int(std::ceil(Side / ratio));
}

void Magnifier::interruptedByModal()
{
    hide();
}

void Magnifier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // In physical pixels from here on.
    const qreal ratio = devicePixelRatioF();
    // Painting in physical pixels lets m_shown land one to one, each source pixel exactly Zoom by
    // Zoom.
    painter.scale(1 / ratio, 1 / ratio);
    const QRectF window(0, 0, width() * ratio, height() * ratio);
    // Where the ratio does not divide Side, a row and a column are left beyond the pixels.
    if (m_shown.isNull() || window.width() > Side || window.height() > Side)
        painter.fillRect(window, Qt::black);
    if (!m_shown.isNull())
        painter.drawImage(QPoint(0, 0), m_shown);
}

QImage Magnifier::enlarged(const QImage &pixels)
{
    // Each pixel a square of its own colour, copied rather than scaled by the painter: a
    // scaled draw of this many rows goes through Qt's thread pool.
    const QSize size(2 * Radius + 1, 2 * Radius + 1);
    QImage source = pixels.convertToFormat(QImage::Format_RGB32);
    if (source.size() != size)
        source = source.scaled(size);
    QImage shown(Side, Side, QImage::Format_RGB32);
    const auto rowBytes = size_t(Side) * sizeof(QRgb);
    for (int row = 0; row <= 2 * Radius; ++row) {
        const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(row));
        // The first physical row of each square row is filled pixel by pixel; the other Zoom - 1
        // rows are copies of it, 480 bytes each.
        auto *first = reinterpret_cast<QRgb *>(shown.scanLine(row * Zoom));
        for (int column = 0; column <= 2 * Radius; ++column)
            std::fill_n(first + column * Zoom, Zoom, from[column]);
        for (int copy = 1; copy < Zoom; ++copy)
            std::memcpy(shown.scanLine(row * Zoom + copy), first, rowBytes);
    }
    // The pixel under the pointer outlined inside its square, one physical pixel wide.
    const QRgb outline = blackOrWhiteAgainst(source.pixelColor(Radius, Radius)).rgb();
    // With Radius 7 and Zoom 8 the outlined square spans physical pixels 56 to 63 in both
    // directions.
    const int edge = Radius * Zoom;
    for (int row = edge; row < edge + Zoom; ++row) {
        auto *line = reinterpret_cast<QRgb *>(shown.scanLine(row)) + edge;
        if (row == edge || row == edge + Zoom - 1) {
            std::fill_n(line, Zoom, outline);
        } else {
            line[0] = outline;
            line[Zoom - 1] = outline;
        }
    }
    return shown;
}
