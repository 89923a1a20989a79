// Placing a top-level window by its frame, the title bar and borders the window manager
// draws around it, before the window appears, so that it shows in place and never jumps.
#pragma once

#include <QPoint>
#include <QSize>

#include <functional>

class QWidget;

// Where the frame's top left corner goes on the screen, given the frame's size.
using FramePlace = std::function<QPoint(const QSize &frame)>;

// Moves `window`, a top-level widget created but not yet on the screen (call it from its
// show event, or before showing it), so that its frame lands where `place` says. Under X11
// the window manager is asked for the frame it will draw (EWMH _NET_REQUEST_FRAME_EXTENTS);
// if it cannot tell in time, the window is placed as if it had no frame and moved once when
// the frame becomes known. Elsewhere the frame Qt knows is used.
void placeFrame(QWidget &window, const FramePlace &place);

// Where a compositor places the windows, a dialog without a parent window is a
// window of its own that the main window may come over; there it is made a child of `owner`
// (nothing when `owner` is null or has no window yet). Elsewhere nothing changes.
void standOver(QWidget &dialog, const QWidget *owner);
