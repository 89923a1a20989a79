// Where sampling reads the screen: the pointer's position and the pixel under it.
#pragma once

#include "controls/ColorValue.h"

#include <QObject>
#include <QPointF>

// The editor reads the screen through this interface only, so that a test can put a fake
// in place of the real screen.
class PixelSource {
public:
    virtual ~PixelSource();

    // The pointer on the virtual desktop, in device-independent coordinates; fractional
    // where a scaled screen puts the pointer between two of them.
    virtual QPointF cursorPosition() = 0;
    // The colour of the physical pixel at a position as cursorPosition() gives it, or
    // InvalidColor when it cannot be read.
    virtual ColorValue pixel(QPointF position) = 0;
};

// The real screen. On a scaled screen a device-independent point covers several physical
// pixels, and QCursor::pos() rounds to whole points; the exact spot comes from the latest
// mouse event a window of the program received, which Qt gives in fractions, whenever it
// agrees with QCursor::pos(). tst_picking_x11's physicalPixelOnScaledScreen pins it.
class ScreenPixels : public QObject, public PixelSource {
public:
    explicit ScreenPixels(QObject *parent = nullptr);

    QPointF cursorPosition() override;
    ColorValue pixel(QPointF position) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointF m_lastEventPosition { -1e9, -1e9 };
};
