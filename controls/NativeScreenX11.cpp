// The screen straight from the X server.
#include "controls/NativeScreen.h"

#include "controls/X11Connection.h"

#include <QSysInfo>

namespace {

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

    QImage read(const QRect &area) override
    {
        xcb_generic_error_t *error = nullptr;
        const X11Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, qint16(area.x()),
                qint16(area.y()), quint16(area.width()), quint16(area.height()), ~0u),
            &error));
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

    void movePointer(QPoint step) override
    {
        xcb_warp_pointer(
            m_connection, XCB_NONE, XCB_NONE, 0, 0, 0, 0, qint16(step.x()), qint16(step.y()));
        xcb_flush(m_connection);
    }

private:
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
