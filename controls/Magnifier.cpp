#include "controls/Magnifier.h"

#include "controls/ColorContrast.h"
#include "controls/PixelSource.h"
#include "controls/Session.h"

#include <QPainter>
#include <QScreen>

#include <cmath>

Magnifier::Magnifier(QWidget *owner)
    : QWidget(owner,
        Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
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
    m_pixels = screen.pixelsAround(pointer, Radius);
    const int side = sideOn(holder->devicePixelRatio());
    setFixedSize(side, side);
    screen.showOwnWindow(*this, placeFor(pointer, holder->geometry(), side));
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
    const int x = int(std::floor(pointer.x()));
    const int y = int(std::floor(pointer.y()));
    int left = x + Gap + 1;
    if (left + side - 1 > screenGeometry.right())
        left = x - Gap - side;
    int top = y + Gap + 1;
    if (top + side - 1 > screenGeometry.bottom())
        top = y - Gap - side;
    return QRect(left, top, side, side);
}

int Magnifier::sideOn(qreal ratio)
{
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
    painter.scale(1 / ratio, 1 / ratio);
    const QRectF window(0, 0, width() * ratio, height() * ratio);
    // Where the ratio does not divide Side, a row and a column are left beyond the pixels.
    if (m_pixels.isNull() || window.width() > Side || window.height() > Side)
        painter.fillRect(window, Qt::black);
    if (m_pixels.isNull())
        return;
    // Each pixel a square of its own colour: no smoothing.
    painter.drawImage(QRect(0, 0, Side, Side), m_pixels);
    const QRect centre(Radius * Zoom, Radius * Zoom, Zoom, Zoom);
    const QColor outline = blackOrWhiteAgainst(m_pixels.pixelColor(Radius, Radius));
    painter.fillRect(centre.left(), centre.top(), Zoom, 1, outline);
    painter.fillRect(centre.left(), centre.bottom(), Zoom, 1, outline);
    painter.fillRect(centre.left(), centre.top(), 1, Zoom, outline);
    painter.fillRect(centre.right(), centre.top(), 1, Zoom, outline);
}
