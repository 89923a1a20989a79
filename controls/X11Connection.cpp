/*
 * Reaches Qt's own X server connection through its native interface, null off X11, and takes the
 * first screen from the server's setup.
 */
#include "controls/X11Connection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

xcb_connection_t *qtX11Connection()
{
    const auto *native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

const xcb_screen_t *firstX11Screen(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}
