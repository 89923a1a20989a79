// The screen straight from the X server.
#include "controls/NativeScreen.h"

#include "controls/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QSysInfo>
#include <QWindow>

#include <algorithm>
#include <deque>

namespace {

// Qt answers every ConfigureNotify of a top-level window with round trips of its own: where the
// window is (it does not trust the event), then its frame, looked for up the window tree. For
// the program's own window that follows the pointer, the places it just set come back the
// same way and Qt holds them already, so those are not handed on; every other change
// (another place, another size, another window, one sent by a client) is.
class OwnPlacesEcho final : public QAbstractNativeEventFilter {
public:
    OwnPlacesEcho() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~OwnPlacesEcho() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }

    // `place` in the X server's pixels, as Qt asked the server for it.
    void placed(const QWindow &window, const QRect &place)
    {
        const auto id = xcb_window_t(window.winId());
        if (id != m_window) {
            m_window = id;
            m_qtWindow = const_cast<QWindow *>(&window);
            m_pending.clear();
        }
        // Qt asks nothing of the server for a place that stays: one entry holds it.
        if (!m_pending.empty() && m_pending.back() == place)
            return;
        m_pending.push_back(place);
        if (m_pending.size() > MostPending)
            m_pending.pop_front();
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t" || m_window == XCB_WINDOW_NONE)
            return false;
        // The top bit set tells an event another client sent: that goes on.
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (event->response_type != XCB_CONFIGURE_NOTIFY)
            return false;
        const auto *configure = static_cast<const xcb_configure_notify_event_t *>(message);
        if (configure->window != m_window || configure->event != m_window)
            return false;
        const QRect place(configure->x, configure->y, configure->width, configure->height);
        // The server reports the places in the order they were set: the ones before this
        // one will not come any more.
        const auto echoed = std::find(m_pending.begin(), m_pending.end(), place);
        if (echoed != m_pending.end()) {
            m_pending.erase(m_pending.begin(), echoed + 1);
            return true;
        }
        tellWidgetLater();
        return false;
    }

private:
    // Moves whose news has not come back yet; a few are in flight at most.
    static constexpr size_t MostPending = 8;

    // Qt moves and resizes the widget only where the window's new place differs from the
    // last one it heard of, which the echoes kept from it leave behind; once Qt holds the
    // window's new place, the widget hears of it all the same.
    void tellWidgetLater() const
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window = m_qtWindow] {
                if (!window)
                    return;
                QMoveEvent move(window->position(), window->position());
                QCoreApplication::sendEvent(window, &move);
                QResizeEvent resize(window->size(), window->size());
                QCoreApplication::sendEvent(window, &resize);
            },
            Qt::QueuedConnection);
    }

    xcb_window_t m_window = XCB_WINDOW_NONE;
    QPointer<QWindow> m_qtWindow;
    std::deque<QRect> m_pending;
};

// The place Qt gives the X server for a top-level window: scaled from the corner of its
// screen, which keeps its place on the virtual desktop.
QRect serverGeometry(const QWindow &window)
{
    const QRect geometry = window.geometry();
    const QScreen *screen = window.screen();
    if (!screen)
        return geometry;
    const qreal ratio = screen->devicePixelRatio();
    const QPoint corner = screen->geometry().topLeft();
    return QRect(corner + (geometry.topLeft() - corner) * ratio, geometry.size() * ratio);
}

// The X server's root window: the pointer is warped there by physical pixels, and its pixels
// are read in one round trip where Qt's grab of the screen takes several. Reading needs a root
// of 32-bit true-colour pixels, 8 bits a component, in the host's byte order (every X server
// of today's desktops); Qt's grab serves the others.
class RootWindow final : public NativeScreen {
public:
    RootWindow(xcb_connection_t *connection, const xcb_screen_t &screen)
        : m_connection(connection)
        , m_root(screen.root)
        , m_readable(readable(xcb_get_setup(connection), screen))
    {
    }

    // Its size in physical pixels, asked of the server again only when the screens, which
    // Qt gives in device-independent pixels, have changed.
    QRect readableArea(const QRect &desktop) override
    {
        if (!m_readable)
            return {};
        if (desktop != m_desktop) {
            m_desktop = desktop;
            const X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(
                m_connection, xcb_get_geometry(m_connection, m_root), nullptr));
            m_bounds = geometry ? QRect(0, 0, geometry->width, geometry->height) : QRect();
        }
        return m_bounds;
    }

    QImage read(const QRect &area) override { return imageOf(area, ask(area)); }

    // Every request sent before the first reply is awaited: one round trip for all.
    QList<QImage> readTogether(const QList<QRect> &areas) override
    {
        QList<xcb_get_image_cookie_t> cookies;
        cookies.reserve(areas.size());
        for (const QRect &area : areas)
            cookies.push_back(ask(area));
        QList<QImage> images;
        images.reserve(areas.size());
        for (qsizetype index = 0; index < areas.size(); ++index)
            images.push_back(imageOf(areas[index], cookies[index]));
        return images;
    }

    void movePointer(QPoint step) override
    {
        xcb_warp_pointer(
            m_connection, XCB_NONE, XCB_NONE, 0, 0, 0, 0, qint16(step.x()), qint16(step.y()));
        xcb_flush(m_connection);
    }

    void placedOwnWindow(const QWindow &window) override
    {
        m_echo.placed(window, serverGeometry(window));
    }

private:
    xcb_get_image_cookie_t ask(const QRect &area) const
    {
        return xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, qint16(area.x()),
            qint16(area.y()), quint16(area.width()), quint16(area.height()), ~0u);
    }

    QImage imageOf(const QRect &area, xcb_get_image_cookie_t cookie) const
    {
        xcb_generic_error_t *error = nullptr;
        const X11Reply<xcb_get_image_reply_t> reply(
            xcb_get_image_reply(m_connection, cookie, &error));
        const X11Reply<xcb_generic_error_t> refused(error);
        if (!reply || xcb_get_image_data_length(reply.get()) < area.width() * area.height() * 4)
            return {};
        QImage image(area.size(), QImage::Format_RGB32);
        const auto *data = reinterpret_cast<const quint32 *>(xcb_get_image_data(reply.get()));
        for (int row = 0; row < area.height(); ++row) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
            for (int column = 0; column < area.width(); ++column)
                line[column] = 0xFF000000u | data[row * area.width() + column];
        }
        return image;
    }

    static bool readable(const xcb_setup_t *setup, const xcb_screen_t &screen)
    {
        const auto hostOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian
            ? XCB_IMAGE_ORDER_LSB_FIRST
            : XCB_IMAGE_ORDER_MSB_FIRST;
        bool fourBytes = false;
        for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
             xcb_format_next(&format)) {
            if (format.data->depth == screen.root_depth)
                fourBytes = format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
        }
        const xcb_visualtype_t *visual = nullptr;
        for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
             xcb_depth_next(&depth)) {
            for (auto each = xcb_depth_visuals_iterator(depth.data); each.rem;
                 xcb_visualtype_next(&each)) {
                if (each.data->visual_id == screen.root_visual)
                    visual = each.data;
            }
        }
        return setup->image_byte_order == hostOrder && fourBytes && visual
            && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xFF0000
            && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    }

    OwnPlacesEcho m_echo;
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    bool m_readable;
    QRect m_desktop;
    QRect m_bounds;
};

} // namespace

std::unique_ptr<NativeScreen> NativeScreen::open()
{
    xcb_connection_t *connection = qtX11Connection();
    if (!connection)
        return nullptr;
    const xcb_screen_t *screen = firstX11Screen(connection);
    if (!screen)
        return nullptr;
    return std::make_unique<RootWindow>(connection, *screen);
}
