/*
 * Reads screen pixels in physical pixels of the virtual desktop: through NativeScreen where it
 * reports a readable area, otherwise through Qt's grab of the screen holding the area.
 * ScreenPixels filters the application's events to keep the fractional pointer position from the
 * last mouse event, and maps positions to physical pixels from each screen's corner and ratio.
 * readAhead() asks a batch of areas in one exchange and queues the images, which readScreen() then
 * hands out in order. What lay beneath the own window is kept in Underlays before it is shown, and
 * read() patches it into every image.
 */
#include "controls/PixelSource.h"

#include "controls/NativeScreen.h"
#include "controls/SystemColors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <functional>
#include <optional>

namespace {

// Device-independent coordinates count from the screen's corner, which Qt keeps at its
// physical place on the virtual desktop; inside the screen they scale by the ratio.
QRect physicalGeometry(const QScreen &screen)
{
    // Example: a screen at (1920, 0), 1280 by 720 at ratio 1.5, gives (1920, 0) with 1920 by 1080.
    const QRect geometry = screen.geometry();
    const qreal ratio = screen.devicePixelRatio();
    return QRect(geometry.topLeft(),
        QSize(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio)));
}

std::optional<QPoint> physicalPixelAt(QPointF position)
{
    const QScreen *screen = screenAtPointer(position);
    if (!screen)
        return std::nullopt;
    // Example: (1930.4, 10.2) on that screen lies 10.4 and 10.2 from its corner; times 1.5 is 15.6
    // and 15.3, rounded to physical (1936, 15).
    const qreal ratio = screen->devicePixelRatio();
    const QPoint corner = screen->geometry().topLeft();
    const QPointF offset = position - QPointF(corner);
    return corner + QPoint(qRound(offset.x() * ratio), qRound(offset.y() * ratio));
}

QRect physicalDesktop()
{
    QRect desktop;
    // Union of every screen's physical rectangle; empty when Qt lists no screens.
    for (const QScreen *screen : QGuiApplication::screens())
        desktop |= physicalGeometry(*screen);
    return desktop;
}

QScreen *screenHolding(QPoint physical)
{
    // The first screen in Qt's order whose physical rectangle holds the point; null in a gap
    // between screens.
    for (QScreen *screen : QGuiApplication::screens()) {
        if (physicalGeometry(*screen).contains(physical))
            return screen;
    }
    return nullptr;
}

// The physical pixels a device-independent rectangle on `screen` covers, and one more on
// every side: Qt rounds a window's place to physical pixels its own way.
QRect physicalArea(const QRect &geometry, const QScreen &screen)
{
    const qreal ratio = screen.devicePixelRatio();
    const QPointF corner = screen.geometry().topLeft();
    // Example: geometry (1920, 0) 100 by 50 at ratio 1.5 gives from (1920, 0) and an exclusive end
    // (2070, 75); the rectangle spans 1919 to 2070 and -1 to 75, 152 by 77 pixels.
    const QPointF from = corner + (QPointF(geometry.topLeft()) - corner) * ratio;
    const QPointF to = corner + (QPointF(geometry.bottomRight() + QPoint(1, 1)) - corner) * ratio;
    return QRect(QPoint(int(std::floor(from.x())) - 1, int(std::floor(from.y())) - 1),
        QPoint(int(std::ceil(to.x())), int(std::ceil(to.y()))));
}

// `area` lies within the screen. grabWindow() takes device-independent coordinates from the
// screen's corner: grab the points holding the pixels and pick those out.
QImage grabbedByQt(QScreen &screen, const QRect &area)
{
    const qreal ratio = screen.devicePixelRatio();
    const QRect local = area.translated(-screen.geometry().topLeft());
    // Physical edges become points, rounded outward so every pixel is grabbed. Example: local (15,
    // 15) 3 by 3 at ratio 1.5 grabs points 10 to 12 on each axis, two by two.
    const int left = int(std::floor(local.left() / ratio));
    const int top = int(std::floor(local.top() / ratio));
    const int right = int(std::ceil((local.right() + 1) / ratio));
    const int bottom = int(std::ceil((local.bottom() + 1) / ratio));
    const QPixmap grabbed = screen.grabWindow(0, left, top, right - left, bottom - top);
    if (grabbed.isNull())
        return {};
    const qreal grabRatio = grabbed.devicePixelRatio();
    // Uses the grab's own ratio to place its first pixel, so the copy starts at the requested
    // physical pixel: 10 times 1.5 is 15, the copy begins at (0, 0).
    const QPoint origin(qRound(left * grabRatio), qRound(top * grabRatio));
    return grabbed.toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(QRect(local.topLeft() - origin, local.size()));
}

QImage blackImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// `area` with `part`, read of what lies within `bounds`, and black beyond them; null when
// nothing of it could be read.
QImage extended(const QRect &area, const QRect &bounds, QImage part)
{
    const QRect within = area.intersected(bounds);
    // A null part stays null, and an area wholly within bounds needs no black around it.
    if (part.isNull() || within == area)
        return part;
    QImage whole = blackImage(area.size());
    // Example: a 5 by 5 area at (-2, -2) with bounds from (0, 0) gets its 3 by 3 part drawn at (2,
    // 2).
    QPainter(&whole).drawImage(within.topLeft() - area.topLeft(), part);
    return whole;
}

// `area` as `read` gives the part of it within `bounds`, black beyond them; null when nothing
// of it can be read.
QImage readWithin(
    const QRect &area, const QRect &bounds, const std::function<QImage(const QRect &)> &read)
{
    const QRect within = area.intersected(bounds);
    // No pixel inside the bounds: null, so the caller treats the area as unreadable rather than
    // black.
    if (within.isEmpty())
        return {};
    return extended(area, bounds, read(within));
}

} // namespace

PixelSource::~PixelSource() = default;

QScreen *screenAtPointer(QPointF position)
{
    // Floors so a fractional position belongs to the point it lies in: -0.5 goes to -1, where
    // rounding would give 0.
    return QGuiApplication::screenAt(
        QPoint(int(std::floor(position.x())), int(std::floor(position.y()))));
}

ScreenPixels::ScreenPixels(QObject *parent)
    : ScreenPixels(NativeScreen::open(), parent)
{
}

ScreenPixels::ScreenPixels(std::unique_ptr<NativeScreen> native, QObject *parent)
    : QObject(parent)
    , m_native(std::move(native))
{
    // The clock stamps every change to the underlays; installed on the application, the filter
    // sees the events of every object.
    m_clock.start();
    qApp->installEventFilter(this);
}

ScreenPixels::~ScreenPixels() = default;

bool ScreenPixels::eventFilter(QObject *watched, QEvent *event)
{
    // Hiding the own window ends its underlays at this time; the event still goes on.
    if (watched == m_ownWindow.data() && event->type() == QEvent::Hide) {
        m_underlays.leave(m_clock.elapsed());
        return QObject::eventFilter(watched, event);
    }
    // The event as the window receives it from the platform; the copy a widget receives
    // has its position rounded.
    if (!watched->isWindowType())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        m_lastEventPosition = static_cast<QMouseEvent *>(event)->globalPosition();
        // A new pointer position makes any queued reads stale.
        m_readsAhead.clear();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QPointF ScreenPixels::cursorPosition()
{
    // Asking the position starts a new sampling step, so queued reads are dropped.
    m_readsAhead.clear();
    const QPointF rounded = QCursor::pos();
    const QPointF difference = m_lastEventPosition - rounded;
    // Example: QCursor gives (100, 50) and the last event (100.33, 49.67): within half a point on
    // both axes, so the fraction is used; off by more on either, the event is stale.
    if (std::abs(difference.x()) <= 0.5 && std::abs(difference.y()) <= 0.5)
        return m_lastEventPosition;
    return rounded;
}

ColorValue ScreenPixels::pixel(QPointF position)
{
    const std::optional<QPoint> physical = physicalPixelAt(position);
    if (!physical)
        return InvalidColor;
    // Through read(), so the own window is patched out of the pixel.
    const QImage image = read(QRect(*physical, QSize(1, 1)));
    if (image.isNull())
        return InvalidColor;
    const QRgb rgb = image.pixel(0, 0);
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

QImage ScreenPixels::pixelsAround(QPointF position, int radius)
{
    // Example: radius 2 gives a 5 by 5 square, black wholly when the position is off every screen
    // or unreadable.
    const QSize size(2 * radius + 1, 2 * radius + 1);
    const std::optional<QPoint> physical = physicalPixelAt(position);
    const QImage image
        = physical ? read(QRect(*physical - QPoint(radius, radius), size)) : QImage();
    return image.isNull() ? blackImage(size) : image;
}

void ScreenPixels::movePointer(QPoint step)
{
    // The native way moves by physical pixels; Qt's moves by whole device-independent points.
    if (m_native) {
        m_native->movePointer(step);
        return;
    }
    QCursor::setPos(QCursor::pos() + step);
}

void ScreenPixels::showOwnWindow(QWidget &window, const QRect &geometry)
{
    // Where the platform leaves the window out of every read itself, nothing need be kept.
    if (m_native && m_native->keepOutOfReads(window)) {
        // No underlay is kept, and the window's places are not reported.
        m_ownWindow = &window;
        window.setGeometry(geometry);
        window.show();
        return;
    }
    // Off every screen nothing is read beneath, and the window is still shown.
    if (const QScreen *screen = QGuiApplication::screenAt(geometry.center())) {
        // Read before the window comes: afterwards the screen shows the window there. Where
        // it stands already, what lies beneath is known.
        const QRect area = physicalArea(geometry, *screen);
        QImage beneath = blackImage(area.size());
        QPainter painter(&beneath);
        // Parts already covered stay black here and are not read, since the screen there may show
        // the window.
        for (const QRect &part : QRegion(area).subtracted(m_underlays.coveredArea())) {
            // Through readScreen(), so reads queued for a BeneathOwnWindow entry are taken here
            // part by part, in the order areasOf() gives.
            const QImage read = readScreen(part);
            if (!read.isNull())
                painter.drawImage(part.topLeft() - area.topLeft(), read);
        }
        painter.end();
        m_underlays.cover(area, std::move(beneath), m_clock.elapsed());
    }
    m_ownWindow = &window;
    window.setGeometry(geometry);
    window.show();
    // Reported after the window is placed and shown, so the platform knows the places it was asked
    // for.
    if (m_native && window.windowHandle())
        m_native->placedOwnWindow(*window.windowHandle());
}

QList<QRect> ScreenPixels::areasOf(const ScreenRead &read) const
{
    // Each case must give exactly the rectangles, in order, that the matching call later passes to
    // readScreen(); a mismatch clears the queue at that read.
    switch (read.kind) {
    case ScreenRead::Kind::Pixel:
        if (const std::optional<QPoint> physical = physicalPixelAt(read.position))
            return { QRect(*physical, QSize(1, 1)) };
        return {};
    case ScreenRead::Kind::PixelsAround:
        if (const std::optional<QPoint> physical = physicalPixelAt(read.position)) {
            const int radius = read.radius;
            return { QRect(
                *physical - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1)) };
        }
        return {};
    case ScreenRead::Kind::BeneathOwnWindow:
        if (const QScreen *screen = QGuiApplication::screenAt(read.geometry.center())) {
            const QRegion parts = QRegion(physicalArea(read.geometry, *screen))
                                      .subtracted(m_underlays.coveredArea());
            return QList<QRect>(parts.begin(), parts.end());
        }
        return {};
    }
    return {};
}

void ScreenPixels::readAhead(const QList<ScreenRead> &reads)
{
    m_readsAhead.clear();
    if (!m_native)
        return;
    // Without a readable native area nothing is queued, and each later read goes its own way.
    const QRect readable = m_native->readableArea(physicalDesktop());
    if (readable.isEmpty())
        return;
    QList<QRect> areas;
    QList<QRect> asked;
    for (const ScreenRead &read : reads) {
        for (const QRect &area : areasOf(read)) {
            areas.push_back(area);
            // Only parts inside the readable area are asked; areas keeps every one so the queue
            // lines up with the later reads.
            const QRect within = area.intersected(readable);
            if (!within.isEmpty())
                asked.push_back(within);
        }
    }
    const QList<QImage> images = m_native->readTogether(asked);
    qsizetype next = 0;
    for (const QRect &area : std::as_const(areas)) {
        const QRect within = area.intersected(readable);
        // next walks images in step with asked; an area outside the readable area gets a null
        // image, as readWithin() would give.
        m_readsAhead.push_back(
            { area, within.isEmpty() ? QImage() : extended(area, readable, images.value(next++)) });
    }
}

QImage ScreenPixels::readScreen(const QRect &area)
{
    if (!m_readsAhead.isEmpty()) {
        // Only the front entry can answer; the first differing area drops the rest.
        if (m_readsAhead.constFirst().area == area)
            return m_readsAhead.takeFirst().image;
        m_readsAhead.clear();
    }
    if (m_native) {
        // The native way is used whenever it reports a readable area; black fills what lies beyond
        // it.
        const QRect readable = m_native->readableArea(physicalDesktop());
        if (!readable.isEmpty()) {
            return readWithin(
                area, readable, [this](const QRect &part) { return m_native->read(part); });
        }
    }
    // Otherwise Qt grabs from the screen holding the area's centre, black beyond that screen.
    QScreen *screen = screenHolding(area.center());
    if (!screen)
        return {};
    return readWithin(area, physicalGeometry(*screen),
        [screen](const QRect &part) { return grabbedByQt(*screen, part); });
}

QImage ScreenPixels::read(const QRect &area)
{
    QImage image = readScreen(area);
    if (image.isNull())
        return image;
    // A window destroyed without being hidden has left the screen too.
    if (!m_ownWindow)
        m_underlays.leave(m_clock.elapsed());
    // Puts back what lay beneath the own window wherever it overlaps the image.
    m_underlays.patch(image, area, m_clock.elapsed());
    return image;
}
