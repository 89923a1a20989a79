#include "controls/Magnifier.h"

#include "controls/ColorContrast.h"
#include "controls/PixelSource.h"
#include "controls/WindowFrame.h"

#include <QGuiApplication>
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
    setFixedSize(Side, Side);
}

void Magnifier::follow(QPointF pointer, PixelSource &screen)
{
    if (compositorPlacesWindows())
        return;
    const QScreen *holder = QGuiApplication::screenAt(
        QPoint(int(std::floor(pointer.x())), int(std::floor(pointer.y()))));
    if (!holder)
        return;
    m_pixels = screen.pixelsAround(pointer, Radius);
    screen.showOwnWindow(*this, placeFor(pointer, holder->geometry()));
    update();
}

QRect Magnifier::placeFor(QPointF pointer, const QRect &screenGeometry)
{
    const int x = int(std::floor(pointer.x()));
    const int y = int(std::floor(pointer.y()));
    int left = x + Gap + 1;
    if (left + Side - 1 > screenGeometry.right())
        left = x - Gap - Side;
    int top = y + Gap + 1;
    if (top + Side - 1 > screenGeometry.bottom())
        top = y - Gap - Side;
    return QRect(left, top, Side, Side);
}

void Magnifier::interruptedByModal()
{
    hide();
}

void Magnifier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_pixels.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Each pixel a square of its own colour: no smoothing.
    painter.drawImage(rect(), m_pixels);
    const QRect centre(Radius * Zoom, Radius * Zoom, Zoom, Zoom);
    const QColor outline = blackOrWhiteAgainst(m_pixels.pixelColor(Radius, Radius));
    painter.fillRect(centre.left(), centre.top(), Zoom, 1, outline);
    painter.fillRect(centre.left(), centre.bottom(), Zoom, 1, outline);
    painter.fillRect(centre.left(), centre.top(), 1, Zoom, outline);
    painter.fillRect(centre.right(), centre.top(), 1, Zoom, outline);
}
