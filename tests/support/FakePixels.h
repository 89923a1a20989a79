// A screen for the tests that have none of their own: one colour everywhere, a pointer that
// is where the test puts it, and a record of what the program asked of it.
#pragma once

#include "controls/PixelSource.h"

#include <QList>
#include <QWidget>

class FakePixels : public PixelSource {
public:
    QPointF cursorPosition() override
    {
        ++cursorReads;
        return cursor;
    }
    ColorValue pixel(QPointF position) override
    {
        pixelReads << position;
        reads << ScreenRead::pixel(position);
        return value;
    }
    QImage pixelsAround(QPointF position, int radius) override
    {
        reads << ScreenRead::pixelsAround(position, radius);
        QImage around(2 * radius + 1, 2 * radius + 1, QImage::Format_RGB32);
        around.fill(toQColor(value));
        return around;
    }
    void movePointer(QPoint step) override
    {
        steps << step;
        cursor += step;
    }
    void showOwnWindow(QWidget &window, const QRect &geometry) override
    {
        reads << ScreenRead::beneathOwnWindow(geometry);
        window.setGeometry(geometry);
        window.show();
    }
    void readAhead(const QList<ScreenRead> &announced) override
    {
        readsAhead << announced;
        readsBeforeAhead << reads.size();
    }

    // The reads that followed the latest announcement, as many as it announced.
    QList<ScreenRead> readsAfterLatestAnnouncement() const
    {
        if (readsAhead.isEmpty())
            return {};
        return reads.mid(readsBeforeAhead.constLast(), readsAhead.constLast().size());
    }

    // Far from the preview, and off every screen.
    QPointF cursor { 1500.5, -20.25 };
    ColorValue value = RGB(0, 0, 0);
    int cursorReads = 0;
    QList<QPointF> pixelReads;
    QList<QPoint> steps;
    // Every read made, and every announcement of reads ahead with the number of reads made
    // before it.
    QList<ScreenRead> reads;
    QList<QList<ScreenRead>> readsAhead;
    QList<qsizetype> readsBeforeAhead;
};
