// Placing a window by its frame under X11: the window manager is asked for the frame it will
// draw, which Qt cannot tell before the window is mapped.
#include "controls/WindowFrameNative.h"

#include "controls/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QMargins>
#include <QThread>
#include <QWidget>

#include <iterator>
#include <optional>

namespace {

// A window manager that answers _NET_REQUEST_FRAME_EXTENTS does so at once; one that takes
// longer is not waited for.
constexpr int FrameAnswerMs = 100;

class X11 {
public:
    explicit X11(xcb_connection_t *connection)
        : m_connection(connection)
        , m_root(firstX11Screen(connection)->root)
    {
        // All the names in one round trip: the requests go out together, then the replies
        // are read, where asking for each in turn would wait for the server four times.
        const char *const names[] = { "_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS",
            "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED" };
        xcb_atom_t *const atoms[] = { &m_extents, &m_request, &m_check, &m_supported };
        xcb_intern_atom_cookie_t cookies[std::size(names)];
        for (std::size_t i = 0; i < std::size(names); ++i)
            cookies[i] = xcb_intern_atom(m_connection, false, quint16(qstrlen(names[i])), names[i]);
        for (std::size_t i = 0; i < std::size(names); ++i) {
            const X11Reply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(m_connection, cookies[i], nullptr));
            *atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
    }

    xcb_atom_t extentsAtom() const { return m_extents; }
    xcb_atom_t requestAtom() const { return m_request; }

    // A running window manager names its check window on the root and on the window itself;
    // a name left on the root by one that has ended points nowhere.
    bool windowManagerRuns() const
    {
        const auto onRoot = windowProperty(m_root, m_check);
        return onRoot && windowProperty(*onRoot, m_check) == onRoot;
    }

    bool supports(xcb_atom_t feature) const
    {
        const auto supported = property(m_root, m_supported, XCB_ATOM_ATOM, 1024);
        for (const quint32 each : supported)
            if (each == feature)
                return true;
        return false;
    }

    std::optional<QMargins> frameExtents(xcb_window_t window) const
    {
        const auto values = property(window, m_extents, XCB_ATOM_CARDINAL, 4);
        if (values.size() != 4)
            return std::nullopt;
        // left, right, top, bottom
        return QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
    }

    // Asks for the frame the window manager will draw around `window`, not yet mapped.
    std::optional<QMargins> requestFrameExtents(xcb_window_t window) const
    {
        // A value left from an earlier showing would pass for the answer.
        xcb_delete_property(m_connection, window, m_extents);
        xcb_client_message_event_t request {};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window;
        request.type = m_request;
        xcb_send_event(m_connection, false, m_root,
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char *>(&request));
        xcb_flush(m_connection);
        const QDeadlineTimer deadline(FrameAnswerMs);
        do {
            if (const auto extents = frameExtents(window))
                return extents;
            QThread::msleep(1);
        } while (!deadline.hasExpired());
        return std::nullopt;
    }

private:
    QList<quint32> property(
        xcb_window_t window, xcb_atom_t name, xcb_atom_t type, quint32 length) const
    {
        const auto cookie = xcb_get_property(m_connection, false, window, name, type, 0, length);
        const X11Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr));
        if (!reply || reply->type != type || reply->format != 32)
            return {};
        const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
        return QList<quint32>(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }

    std::optional<xcb_window_t> windowProperty(xcb_window_t window, xcb_atom_t name) const
    {
        const auto values = property(window, name, XCB_ATOM_WINDOW, 1);
        if (values.size() != 1)
            return std::nullopt;
        return values.constFirst();
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_extents = XCB_ATOM_NONE;
    xcb_atom_t m_request = XCB_ATOM_NONE;
    xcb_atom_t m_check = XCB_ATOM_NONE;
    xcb_atom_t m_supported = XCB_ATOM_NONE;
};

// Waits for the frame of a window placed before its frame was known, and places the window
// again once, by the real frame. Window managers set it while they take the window on,
// before the user could have moved it.
class LateFrame : public QObject, public QAbstractNativeEventFilter {
public:
    LateFrame(QWidget &window, const X11 &x11, const FramePlace &place)
        : QObject(&window)
        , m_window(window)
        , m_x11(x11)
        , m_place(place)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~LateFrame() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->window == m_window.winId() && notify->atom == m_x11.extentsAtom()
            && notify->state == XCB_PROPERTY_NEW_VALUE)
            QMetaObject::invokeMethod(this, &LateFrame::placeAgain, Qt::QueuedConnection);
        return false;
    }

private:
    void placeAgain()
    {
        const auto frame = m_x11.frameExtents(xcb_window_t(m_window.winId()));
        if (frame && !frame->isNull())
            m_window.setGeometry(clientForFrame(m_window, *frame, m_place));
        deleteLater();
    }

    QWidget &m_window;
    X11 m_x11;
    FramePlace m_place;
};

} // namespace

// A window manager that cannot tell the frame in advance has the window placed as if
// unframed, then once again.
bool placeFrameNatively(QWidget &window, const FramePlace &place)
{
    xcb_connection_t *connection = qtX11Connection();
    if (!connection)
        return false;
    const X11 x11(connection);
    // Without a window manager there is no frame.
    const bool managed = x11.windowManagerRuns();
    std::optional<QMargins> frame;
    if (managed && x11.supports(x11.requestAtom()))
        frame = x11.requestFrameExtents(xcb_window_t(window.winId()));
    window.setGeometry(clientForFrame(window, frame.value_or(QMargins()), place));
    if (managed && !frame && x11.supports(x11.extentsAtom()))
        new LateFrame(window, x11, place);
    return true;
}
