// Where sampling reads the screen: the pointer's position, the pixels under and around it, and
// the pointer moved by whole pixels.
#pragma once

#include "controls/ColorValue.h"
#include "controls/Underlays.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>

#include <memory>

class QWidget;

// One read of the screen that a sampling step is about to make (PixelSource::readAhead).
struct ScreenRead {
    enum class Kind {
        Pixel,            // pixel(position)
        PixelsAround,     // pixelsAround(position, radius)
        BeneathOwnWindow, // what showOwnWindow() reads before the window comes to `geometry`
    };
    Kind kind = Kind::Pixel;
    QPointF position;
    int radius = 0;
    QRect geometry;

    static ScreenRead pixel(QPointF position) { return { Kind::Pixel, position, 0, {} }; }
    static ScreenRead pixelsAround(QPointF position, int radius)
    {
        return { Kind::PixelsAround, position, radius, {} };
    }
    static ScreenRead beneathOwnWindow(const QRect &geometry)
    {
        return { Kind::BeneathOwnWindow, {}, 0, geometry };
    }
    friend bool operator==(const ScreenRead &, const ScreenRead &) = default;
};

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
    // The physical pixels around the one pixel() reads at `position`, `radius` of them on
    // each side of it (RGB32, 2 * radius + 1 square); what cannot be read is black.
    virtual QImage pixelsAround(QPointF position, int radius) = 0;
    // Moves the pointer by `step` physical pixels, as the mouse would: the program receives
    // an ordinary pointer move.
    virtual void movePointer(QPoint step) = 0;
    // Shows a window of the program's own that shows screen pixels at `geometry`
    // (device-independent); no read ever sees it, wherever it goes.
    virtual void showOwnWindow(QWidget &window, const QRect &geometry) = 0;
    // The reads the caller is about to make, in this order. A source may make them all at
    // once, as one exchange with the platform, and each then gives what the screen showed
    // now; the caller moves none of its windows before the last of them.
    virtual void readAhead(const QList<ScreenRead> &reads) = 0;
};

class NativeScreen;
class QScreen;

// The screen that holds a pointer position as cursorPosition() gives it; null off every screen.
QScreen *screenAtPointer(QPointF position);

// The real screen. On a scaled screen a device-independent point covers several physical
// pixels, and QCursor::pos() rounds to whole points; the exact spot comes from the latest
// mouse event a window of the program received, which Qt gives in fractions, whenever it
// agrees with QCursor::pos(). tst_picking_x11's physicalPixelOnScaledScreen pins it.
// Where the platform has a way to the screen of its own (NativeScreen), the pixels are read
// and the pointer is moved there, by physical pixels; elsewhere through Qt's screen grab, and
// by whole device-independent points. Reads ahead are read together there, and kept for the
// reads that follow them in their order; the first read that differs, a new pointer
// position asked for, or the next mouse event forgets what is left of them.
class ScreenPixels : public QObject, public PixelSource {
public:
    explicit ScreenPixels(QObject *parent = nullptr);
    // With `native` in place of the platform's own way (null: Qt's grab).
    ScreenPixels(std::unique_ptr<NativeScreen> native, QObject *parent);
    ~ScreenPixels() override;

    QPointF cursorPosition() override;
    ColorValue pixel(QPointF position) override;
    QImage pixelsAround(QPointF position, int radius) override;
    void movePointer(QPoint step) override;
    void showOwnWindow(QWidget &window, const QRect &geometry) override;
    void readAhead(const QList<ScreenRead> &reads) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // `area` (physical pixels of the virtual desktop) as the screen holding its centre shows
    // it, black outside that screen; null when nothing of it can be read.
    QImage readScreen(const QRect &area);
    // The same with the own window left out.
    QImage read(const QRect &area);
    // The areas readScreen() is asked for by a read, in order.
    QList<QRect> areasOf(const ScreenRead &read) const;

    struct ReadAhead {
        QRect area;
        QImage image;
    };

    QPointF m_lastEventPosition { -1e9, -1e9 };
    QList<ReadAhead> m_readsAhead; // the next first
    std::unique_ptr<NativeScreen> m_native;
    Underlays m_underlays;
    QPointer<QWidget> m_ownWindow;
    QElapsedTimer m_clock;
};
