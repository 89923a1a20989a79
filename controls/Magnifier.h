// A small window beside the pointer showing the pixels around it enlarged, while the screen is
// sampled.
#pragma once

#include "controls/ModalCapture.h"
#include "controls/PixelSource.h"

#include <QImage>
#include <QWidget>

// The physical pixels around the pointer, Radius on each side, each shown as Zoom by Zoom
// physical pixels of the screen (Side in all), the one under the pointer outlined by one
// physical pixel in black or white, whichever contrasts with it. It has no frame, shows no text,
// takes no input and no focus, and stays above other windows; a modal window dismisses it.
// Reads of the screen never see it: it comes to the screen through
// PixelSource::showOwnWindow(). Where the compositor places every window (Wayland) it never
// shows, since it could not stay beside the pointer.
class Magnifier : public QWidget, public ModalInterruptible {
    Q_OBJECT
public:
    static constexpr int Radius = 7;
    static constexpr int Zoom = 8;
    static constexpr int Side = (2 * Radius + 1) * Zoom;
    // Pixels between the pointer and the nearest edge of the window, at least.
    static constexpr int Gap = 24;

    explicit Magnifier(QWidget *owner);

    // Beside `pointer` (device-independent), showing what `screen` reads around it; shown if
    // it was not, hidden while the pointer is on no screen.
    void follow(QPointF pointer, PixelSource &screen);
    // The reads of the screen that follow() makes for `pointer`, in their order.
    static QList<ScreenRead> readsToFollow(QPointF pointer);
    // What it shows: 2 * Radius + 1 pixels square.
    const QImage &pixels() const { return m_pixels; }

    // Its place, `side` device-independent pixels square, for `pointer` on a screen of
    // `screenGeometry`: below and right of it, flipped to the other side of it where it would
    // cross the screen's right or bottom edge.
    static QRect placeFor(QPointF pointer, const QRect &screenGeometry, int side);
    // Side physical pixels in device-independent ones on a screen of `ratio`, rounded up.
    static int sideOn(qreal ratio);

    void interruptedByModal() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // `pixels` as the window shows them, Side physical pixels square.
    static QImage enlarged(const QImage &pixels);

    QImage m_pixels;
    QImage m_shown;
};
