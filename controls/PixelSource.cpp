#include "controls/PixelSource.h"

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

#ifdef TINTORA_X11
#include <QSysInfo>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

#ifdef TINTORA_X11

// The X server's root window: the pointer is warped there by physical pixels, and its pixels
// are read in one round trip where Qt's grab of the screen takes several. Reading needs a root
// of 32-bit true-colour pixels, 8 bits a component, in the host's byte order (every X server
// of today's desktops); Qt's grab serves the others.
class RootWindow {
public:
    static std::unique_ptr<RootWindow> open()
    {
        const auto *native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!native || !native->connection())
            return nullptr;
        xcb_connection_t *connection = native->connection();
        const xcb_setup_t *setup = xcb_get_setup(connection);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
        if (!screen)
            return nullptr;
        const auto hostOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian
            ? XCB_IMAGE_ORDER_LSB_FIRST
            : XCB_IMAGE_ORDER_MSB_FIRST;
        bool fourBytes = false;
        for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
             xcb_format_next(&format)) {
            if (format.data->depth == screen->root_depth)
                fourBytes = format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
        }
        const xcb_visualtype_t *visual = nullptr;
        for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
             xcb_depth_next(&depth)) {
            for (auto each = xcb_depth_visuals_iterator(depth.data); each.rem;
                 xcb_visualtype_next(&each)) {
                if (each.data->visual_id == screen->root_visual)
                    visual = each.data;
            }
        }
        const bool readable = setup->image_byte_order == hostOrder && fourBytes && visual
            && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xFF0000
            && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
        return std::unique_ptr<RootWindow>(new RootWindow(connection, screen->root, readable));
    }

    bool readable() const { return m_readable; }

    // Its size in physical pixels, asked of the server again only when the screens, which
    // Qt gives in device-independent pixels, have changed.
    QRect bounds(const QRect &desktop)
    {
        if (desktop != m_desktop) {
            m_desktop = desktop;
            const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(
                    m_connection, xcb_get_geometry(m_connection, m_root), nullptr),
                &std::free);
            m_bounds = geometry ? QRect(0, 0, geometry->width, geometry->height) : QRect();
        }
        return m_bounds;
    }

    // `area` lies within the root window; null when the server refuses it.
    QImage read(const QRect &area) const
    {
        xcb_generic_error_t *error = nullptr;
        xcb_get_image_reply_t *reply = xcb_get_image_reply(m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, qint16(area.x()),
                qint16(area.y()), quint16(area.width()), quint16(area.height()), ~0u),
            &error);
        std::free(error);
        if (!reply)
            return {};
        QImage image;
        const auto *data = reinterpret_cast<const quint32 *>(xcb_get_image_data(reply));
        if (xcb_get_image_data_length(reply) >= area.width() * area.height() * 4) {
            image = QImage(area.size(), QImage::Format_RGB32);
            for (int row = 0; row < area.height(); ++row) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
                for (int column = 0; column < area.width(); ++column)
                    line[column] = 0xFF000000u | data[row * area.width() + column];
            }
        }
        std::free(reply);
        return image;
    }

    void warpPointer(QPoint step) const
    {
        xcb_warp_pointer(
            m_connection, XCB_NONE, XCB_NONE, 0, 0, 0, 0, qint16(step.x()), qint16(step.y()));
        xcb_flush(m_connection);
    }

private:
    RootWindow(xcb_connection_t *connection, xcb_window_t root, bool readable)
        : m_connection(connection)
        , m_root(root)
        , m_readable(readable)
    {
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    bool m_readable;
    QRect m_desktop;
    QRect m_bounds;
};

#else

class RootWindow { };

#endif

namespace {

// Device-independent coordinates count from the screen's corner, which Qt keeps at its
// physical place on the virtual desktop; inside the screen they scale by the ratio.
QRect physicalGeometry(const QScreen &screen)
{
    const QRect geometry = screen.geometry();
    const qreal ratio = screen.devicePixelRatio();
    return QRect(geometry.topLeft(),
        QSize(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio)));
}

std::optional<QPoint> physicalPixelAt(QPointF position)
{
    const QScreen *screen = QGuiApplication::screenAt(
        QPoint(int(std::floor(position.x())), int(std::floor(position.y()))));
    if (!screen)
        return std::nullopt;
    const qreal ratio = screen->devicePixelRatio();
    const QPoint corner = screen->geometry().topLeft();
    const QPointF offset = position - QPointF(corner);
    return corner + QPoint(qRound(offset.x() * ratio), qRound(offset.y() * ratio));
}

#ifdef TINTORA_X11
QRect physicalDesktop()
{
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens())
        desktop |= physicalGeometry(*screen);
    return desktop;
}
#endif

QScreen *screenHolding(QPoint physical)
{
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
    const int left = int(std::floor(local.left() / ratio));
    const int top = int(std::floor(local.top() / ratio));
    const int right = int(std::ceil((local.right() + 1) / ratio));
    const int bottom = int(std::ceil((local.bottom() + 1) / ratio));
    const QPixmap grabbed = screen.grabWindow(0, left, top, right - left, bottom - top);
    if (grabbed.isNull())
        return {};
    const qreal grabRatio = grabbed.devicePixelRatio();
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

// `area` as `read` gives the part of it within `bounds`, black beyond them; null when nothing
// of it can be read.
QImage readWithin(
    const QRect &area, const QRect &bounds, const std::function<QImage(const QRect &)> &read)
{
    const QRect within = area.intersected(bounds);
    if (within.isEmpty())
        return {};
    const QImage part = read(within);
    if (part.isNull() || within == area)
        return part;
    QImage whole = blackImage(area.size());
    QPainter(&whole).drawImage(within.topLeft() - area.topLeft(), part);
    return whole;
}

} // namespace

PixelSource::~PixelSource() = default;

ScreenPixels::ScreenPixels(QObject *parent)
    : QObject(parent)
{
#ifdef TINTORA_X11
    m_root = RootWindow::open();
#endif
    m_clock.start();
    qApp->installEventFilter(this);
}

ScreenPixels::~ScreenPixels() = default;

bool ScreenPixels::eventFilter(QObject *watched, QEvent *event)
{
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
    const std::optional<QPoint> physical = physicalPixelAt(position);
    if (!physical)
        return InvalidColor;
    const QImage image = read(QRect(*physical, QSize(1, 1)));
    if (image.isNull())
        return InvalidColor;
    const QRgb rgb = image.pixel(0, 0);
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

QImage ScreenPixels::pixelsAround(QPointF position, int radius)
{
    const QSize size(2 * radius + 1, 2 * radius + 1);
    const std::optional<QPoint> physical = physicalPixelAt(position);
    const QImage image
        = physical ? read(QRect(*physical - QPoint(radius, radius), size)) : QImage();
    return image.isNull() ? blackImage(size) : image;
}

void ScreenPixels::movePointer(QPoint step)
{
#ifdef TINTORA_X11
    if (m_root) {
        m_root->warpPointer(step);
        return;
    }
#endif
    QCursor::setPos(QCursor::pos() + step);
}

void ScreenPixels::showOwnWindow(QWidget &window, const QRect &geometry)
{
    if (const QScreen *screen = QGuiApplication::screenAt(geometry.center())) {
        // Read before the window comes: afterwards the screen shows the window there. Where
        // it stands already, what lies beneath is known.
        const QRect area = physicalArea(geometry, *screen);
        QImage beneath = blackImage(area.size());
        QPainter painter(&beneath);
        for (const QRect &part : QRegion(area).subtracted(m_underlays.coveredArea())) {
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
}

QImage ScreenPixels::readScreen(const QRect &area)
{
#ifdef TINTORA_X11
    // The root window holds every screen, in physical pixels.
    if (m_root && m_root->readable()) {
        return readWithin(area, m_root->bounds(physicalDesktop()),
            [this](const QRect &part) { return m_root->read(part); });
    }
#endif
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
    m_underlays.patch(image, area, m_clock.elapsed());
    return image;
}
