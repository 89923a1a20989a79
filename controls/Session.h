// What kind of desktop session the program runs in.
#pragma once

// Qt draws the windows through a Wayland compositor, which places every window: no client can
// place its own, nor read the screen.
bool compositorPlacesWindows();

// A Wayland session, whatever platform Qt itself runs on (XWayland included).
bool inWaylandSession();
