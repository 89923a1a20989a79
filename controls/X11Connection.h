// What the X11 backends share: Qt's own connection to the X server and the server's replies.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Qt's connection to the X server; null where Qt runs on another platform.
xcb_connection_t *qtX11Connection();

// The first screen of the connection, whose root window holds every monitor.
const xcb_screen_t *firstX11Screen(xcb_connection_t *connection);

// A reply (or error) of the X server, which xcb hands over to be freed with free().
struct X11Free {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply> using X11Reply = std::unique_ptr<Reply, X11Free>;
