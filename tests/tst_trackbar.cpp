// The slider that notifies every user step, and only real changes made by code.
#include "controls/TrackBar.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

class tst_TrackBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void trackBarSetPositionClampsAndNotifiesOnChange_data();
    void trackBarSetPositionClampsAndNotifiesOnChange();
    void trackBarUserStepsAlwaysNotifyOnce_data();
    void trackBarUserStepsAlwaysNotifyOnce();
    void trackBarHandlerSeesNewPosition();
    void trackBarTrackClickAndWheelNotify_data();
    void trackBarTrackClickAndWheelNotify();
    void trackBarDragNotifiesEvenInPlace();
    void trackBarLetsGoOfAPressAModalWindowInterrupts();
};

void tst_TrackBar::trackBarSetPositionClampsAndNotifiesOnChange_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("notifications");

    // Each row gives the start, the position set by code, where it ends after clamping to 0..255,
    // and how many change notifications follow.
    QTest::newRow("moves") << 0 << 200 << 200 << 1;
    QTest::newRow("same position") << 200 << 200 << 200 << 0;
    QTest::newRow("above range") << 0 << 300 << 255 << 1;
    // 999 clamps to 255, which is where the bar already is, so no change and no notification.
    QTest::newRow("above range at the end") << 255 << 999 << 255 << 0;
    QTest::newRow("below range") << 10 << -5 << 0 << 1;
}

void tst_TrackBar::trackBarSetPositionClampsAndNotifiesOnChange()
{
    QFETCH(int, start);
    QFETCH(int, set);
    QFETCH(int, expected);
    QFETCH(int, notifications);

    TrackBar bar;
    bar.setRange(0, 255);
    bar.setPosition(start);
    QSignalSpy changed(&bar, &TrackBar::changed);
    QSignalSpy actions(&bar, &QAbstractSlider::actionTriggered);
    // Records the position from inside the handler, showing the new position is already in place
    // when the notification is sent.
    int seenInside = -1;
    connect(&bar, &TrackBar::changed, this, [&] { seenInside = bar.position(); });

    bar.setPosition(set);
    QCOMPARE(bar.position(), expected);
    QCOMPARE(changed.size(), notifications);
    if (notifications)
        QCOMPARE(seenInside, expected);
    QCOMPARE(actions.size(), 0); // no scroll notification from code
}

void tst_TrackBar::trackBarUserStepsAlwaysNotifyOnce_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    // With a page step of 2, PageUp from 10 gives 12; at either end the position stays but a user
    // step still notifies.
    QTest::newRow("arrow up a step") << 10 << int(Qt::Key_Right) << 11;
    QTest::newRow("arrow down a step") << 10 << int(Qt::Key_Left) << 9;
    QTest::newRow("page up") << 10 << int(Qt::Key_PageUp) << 12;
    QTest::newRow("page down") << 10 << int(Qt::Key_PageDown) << 8;
    QTest::newRow("arrow at the top end") << 255 << int(Qt::Key_Right) << 255;
    QTest::newRow("page at the bottom end") << 0 << int(Qt::Key_PageDown) << 0;
}

void tst_TrackBar::trackBarUserStepsAlwaysNotifyOnce()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);

    TrackBar bar;
    bar.setRange(0, 255);
    bar.setPageStep(2);
    bar.setPosition(start);
    bar.show();
    QSignalSpy changed(&bar, &TrackBar::changed);
    QTest::keyClick(&bar, Qt::Key(key));
    QCOMPARE(bar.position(), expected);
    // Exactly one notification for each key, even at the ends where the position does not move.
    QCOMPARE(changed.size(), 1);
}

void tst_TrackBar::trackBarHandlerSeesNewPosition()
{
    TrackBar bar;
    bar.setRange(0, 255);
    bar.setPosition(100);
    bar.show();
    QList<int> seen;
    connect(&bar, &TrackBar::changed, this, [&] {
        seen << bar.position();
        // A set to the same position sends nothing, as the "same position" row shows, so the
        // handler runs once and sees only 101.
        bar.setPosition(bar.position()); // what the editor's chain does: nothing may follow
    });
    QTest::keyClick(&bar, Qt::Key_Right);
    QCOMPARE(seen, QList<int>({ 101 }));
}

void tst_TrackBar::trackBarTrackClickAndWheelNotify_data()
{
    QTest::addColumn<int>("y");
    // One click lower on the groove, one on the tick marks below it; both must page the same.
    QTest::newRow("on the groove") << 5;
    QTest::newRow("on the tick marks") << 20;
}

void tst_TrackBar::trackBarTrackClickAndWheelNotify()
{
    QFETCH(int, y);
    TrackBar bar;
    bar.setRange(0, 255);
    bar.setPageStep(2);
    bar.setTickPosition(QSlider::TicksBelow);
    bar.setTickInterval(5);
    // At this width, x = 150 lies well right of the thumb, which starts at position 0, so the
    // click pages once: 0 + 2 = 2.
    bar.resize(166, 25);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy changed(&bar, &TrackBar::changed);

    // A click on the track far right of the thumb pages by 2.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(150, y));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(150, y));
    QCOMPARE(bar.position(), 2);
    QCOMPARE(changed.size(), 1);

    // One wheel notch (angle delta 120) over the middle of the bar must notify once more and move
    // the bar from 2.
    QWheelEvent wheel(QPointF(80, 12), bar.mapToGlobal(QPointF(80, 12)), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&bar, &wheel);
    QCOMPARE(changed.size(), 2);
    QVERIFY(bar.position() != 2);
}

void tst_TrackBar::trackBarDragNotifiesEvenInPlace()
{
    TrackBar bar;
    bar.setRange(0, 255);
    bar.setTickPosition(QSlider::TicksBelow);
    bar.resize(166, 25);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy changed(&bar, &TrackBar::changed);

    // The thumb sits at the left end; a move within the same position still notifies.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(4, 6));
    QVERIFY(bar.isSliderDown());
    // A one-pixel move keeps position 0, yet the drag still sends a notification.
    QTest::mouseMove(&bar, QPoint(4, 7));
    QCOMPARE(bar.position(), 0);
    QCOMPARE(changed.size(), 1);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(4, 7));
    QCOMPARE(changed.size(), 2); // the end of the drag
    QVERIFY(!bar.isSliderDown());

    // A drag that a modal window cut short ends without its release.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(4, 6));
    // Ends the drag with no release, as a modal window would; the later release must add no
    // notification.
    bar.cancelDrag();
    QVERIFY(!bar.isSliderDown());
    const qsizetype before = changed.size();
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(4, 6));
    QCOMPARE(changed.size(), before);
}

void tst_TrackBar::trackBarLetsGoOfAPressAModalWindowInterrupts()
{
    TrackBar bar;
    bar.setRange(0, 255);
    bar.setPageStep(2);
    bar.resize(166, 25);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The first step shows a modal window, which cancels the press as the editor's hook does.
    int steps = 0;
    connect(&bar, &TrackBar::changed, this, [&] {
        if (++steps == 1)
            bar.cancelDrag();
    });

    // The button stays down past the page repeat's delay: no step follows the first.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(150, 5));
    // 700 ms is past the page repeat's delay, so a press left active would have paged again; one
    // step and position 2 show it stopped.
    QTest::qWait(700);
    QCOMPARE(steps, 1);
    QCOMPARE(bar.position(), 2);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(150, 5));

    // Without a modal window the held press pages on.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(150, 5));
    QTest::qWait(700);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(150, 5));
    QVERIFY(steps > 2);
}

QTEST_MAIN(tst_TrackBar)
#include "tst_trackbar.moc"
