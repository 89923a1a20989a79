/*
 * Turns a place for a window's frame into its client geometry. The platform's own placement goes
 * first, and where it declines, the frame Qt reports is used instead. standOver makes a dialog
 * transient for its owner's top-level window, but only where a compositor places windows.
 */
#include "controls/WindowFrame.h"

#include "controls/Session.h"
#include "controls/WindowFrameNative.h"

#include <QRect>
#include <QWidget>
#include <QWindow>

namespace {

// What Qt knows of the frame: exact where the platform decorates the window itself, none
// without a window manager.
QMargins knownFrame(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
        frame.right() - client.right(), frame.bottom() - client.bottom());
}

} // namespace

QRect clientForFrame(const QWidget &window, const QMargins &frame, const FramePlace &place)
{
    const QPoint corner = place(window.size().grownBy(frame));
    // The client's top left is the frame corner moved by the left and top margins: for example,
    // corner (100,50) with left 4 and top 30 gives (104,80).
    return QRect(corner + QPoint(frame.left(), frame.top()), window.size());
}

void placeFrame(QWidget &window, const FramePlace &place)
{
    if (placeFrameNatively(window, place))
        return;
    window.setGeometry(clientForFrame(window, knownFrame(window), place));
}

void standOver(QWidget &dialog, const QWidget *owner)
{
    if (!owner || !owner->windowHandle() || !compositorPlacesWindows())
        return;
    // winId creates the native window, so windowHandle below is not null.
    dialog.winId();
    dialog.windowHandle()->setTransientParent(owner->window()->windowHandle());
}
