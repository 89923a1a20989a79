// What the screen showed beneath a window of the program's own that shows screen pixels (the
// magnifier), so that reads of the screen never see that window. No widgets: images and
// rectangles in device pixels of the virtual desktop, and times in milliseconds.
#pragma once

#include <QImage>
#include <QRect>

#include <vector>

// A window that moves away leaves its pixels on the screen until what lay beneath repaints,
// which another program does only once the X server has told it (tst_picking_x11's
// magnifierIsNeverSampled pins it). So what lies beneath is kept while the window covers it,
// and each strip the window leaves for KeptAfterLeaving after it left; where it comes again,
// what it covers now replaces what was kept. MostKept bounds the memory: a move of a few
// pixels leaves one or two strips, so at a thousand moves a second it still keeps longer than
// KeptAfterLeaving.
class Underlays {
public:
    static constexpr qint64 KeptAfterLeaving = 100;
    static constexpr int MostKept = 256;

    // The window comes to `area`, where the screen, read just before, showed `beneath`
    // (RGB32, the area's size); what is kept of the places before overrides it there.
    void cover(const QRect &area, QImage beneath, qint64 now);
    // The window has left the screen.
    void leave(qint64 now);
    // Whether the window covers a place now, and which.
    bool covering() const;
    QRect coveredArea() const;

    // `read` (RGB32) shows `area` of the screen as read at `now`; where a kept place overlaps
    // it, it becomes what lay beneath.
    void patch(QImage &read, const QRect &area, qint64 now);

private:
    struct Underlay {
        QRect area;
        QImage pixels;
        qint64 leftAt = -1; // still covered while negative
    };

    void forgetExpired(qint64 now);

    std::vector<Underlay> m_kept; // oldest first
};
