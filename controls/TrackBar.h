// A slider that notifies every user scroll action once, and code changes only when they move it.
#pragma once

#include "controls/ModalCapture.h"

#include <QImage>
#include <QSlider>
#include <QStyleOptionSlider>

// changed() comes once for each user action (track click, arrow and page keys, wheel, each
// move of a dragged thumb and the end of the drag) even when the position stays, and once
// for each setPosition() that moves the slider. QSlider's valueChanged alone misses the
// unchanged user steps, and QSlider reports no action for a drag that stays in place.
// It looks like QSlider; the tick marks, the same at every position, are drawn once and
// copied after, until what they are drawn from changes (in a style whose looks can be copied,
// copiesMatch).
class TrackBar : public QSlider, public ModalInterruptible {
    Q_OBJECT
public:
    explicit TrackBar(QWidget *parent = nullptr);

    int position() const { return value(); }
    // Clamps to the range; notifies only when the position changes.
    void setPosition(int position) { setValue(position); }

    // A modal window took over: its release will not come here, so let go of what the mouse
    // started (a thumb drag, the paging of a held press on the track) now.
    void cancelDrag();
    void interruptedByModal() override { cancelDrag(); }

Q_SIGNALS:
    void changed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onUserAction();
    // Ends the press as its release would: no repeat, no thumb held.
    void letGo();

    int m_userActions = 0;
    // A modal window appeared since the current press began.
    bool m_interrupted = false;

    // The tick marks as the style draws them from `option`, at `ratio`.
    const QImage &tickMarks(const QStyleOptionSlider &option, qreal ratio);
    struct TickLook {
        QStyleOptionSlider option;
        const QStyle *style = nullptr;
        qreal ratio = 0;
    };
    static bool sameTicks(const TickLook &one, const TickLook &other);
    QImage m_ticks;
    TickLook m_ticksLook;
};
