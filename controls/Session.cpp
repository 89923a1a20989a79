/*
 * Tells from Qt's platform name and the environment whether Qt draws through Wayland, and whether
 * the session is Wayland.
 */
#include "controls/Session.h"

#include <QGuiApplication>

bool compositorPlacesWindows()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool inWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || compositorPlacesWindows();
}
