#include "controls/PixelSource.h"

#include "controls/SystemColors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

#include <cmath>

PixelSource::~PixelSource() = default;

ScreenPixels::ScreenPixels(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool ScreenPixels::eventFilter(QObject *watched, QEvent *event)
{
    // The event as the window receives it from the platform; the copy a widget receives
    // has its position rounded.
    if (!watched->isWindowType())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        m_lastEventPosition = static_cast<QMouseEvent *>(event)->globalPosition();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QPointF ScreenPixels::cursorPosition()
{
    const QPointF rounded = QCursor::pos();
    const QPointF difference = m_lastEventPosition - rounded;
    if (std::abs(difference.x()) <= 0.5 && std::abs(difference.y()) <= 0.5)
        return m_lastEventPosition;
    return rounded;
}

ColorValue ScreenPixels::pixel(QPointF position)
{
    const QPoint whole(int(std::floor(position.x())), int(std::floor(position.y())));
    QScreen *screen = QGuiApplication::screenAt(whole);
    if (!screen)
        return InvalidColor;
    // Device-independent coordinates count from the screen's corner, which Qt keeps at
    // its physical place on the virtual desktop; inside the screen they scale by the ratio.
    const qreal ratio = screen->devicePixelRatio();
    const QPointF offset = position - QPointF(screen->geometry().topLeft());
    const QPoint physical(qRound(offset.x() * ratio), qRound(offset.y() * ratio));
    // grabWindow() takes device-independent coordinates; grab the point holding the
    // physical pixel (and the next one, where the ratio is fractional) and pick it out.
    const QPoint point(
        int(std::floor(physical.x() / ratio)), int(std::floor(physical.y() / ratio)));
    const int extent = ratio == std::floor(ratio) ? 1 : 2;
    const QPixmap grabbed = screen->grabWindow(0, point.x(), point.y(), extent, extent);
    const qreal grabRatio = grabbed.devicePixelRatio();
    const QPoint origin(qRound(point.x() * grabRatio), qRound(point.y() * grabRatio));
    const QPoint inGrab = physical - origin;
    const QImage image = grabbed.toImage();
    if (!image.valid(inGrab))
        return InvalidColor;
    const QRgb rgb = image.pixel(inGrab);
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}
