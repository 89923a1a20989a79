// The magnifier shown while sampling, and what lay beneath it, so that no read sees it.
#include "controls/ColorContrast.h"
#include "controls/Magnifier.h"
#include "controls/ModalCapture.h"
#include "controls/Underlays.h"
#include "tests/support/EditInWindow.h"
#include "tests/support/FakePixels.h"
#include "tests/support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QtMath>

#include <algorithm>

using namespace Qt::StringLiterals;

class tst_Magnifier : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void underlaysKeepWhatLayBeneath();
    void underlaysKeepEveryStripOfManySmallMoves();
    void underlaysForgetPlacesLeftLongAgo_data();
    void underlaysForgetPlacesLeftLongAgo();
    void magnifierPlace_data();
    void magnifierPlace();
    void magnifierShowsThePixelsAroundThePointer();
    void magnifierTakesNoInputAndGoesForAModalWindow();
};

namespace {

// A screen for the underlays: what the other windows show (every pixel a colour of its own),
// and a window of ours in magenta over it, whose pixels stay where it was until repainted.
class StaleScreen {
public:
    static constexpr QRgb Ours = 0xFFFF00FF;

    StaleScreen()
        : world(60, 60, QImage::Format_RGB32)
    {
        for (int y = 0; y < world.height(); ++y)
            for (int x = 0; x < world.width(); ++x)
                world.setPixel(x, y, qRgb(x * 4, y * 4, 0x80));
        shown = world;
    }

    void cover(const QRect &area, qint64 now)
    {
        underlays.cover(area, shown.copy(area), now);
        QPainter(&shown).fillRect(area, QColor::fromRgb(Ours));
    }
    // What the windows beneath do once they have heard of it.
    void repaint(const QRect &area) { QPainter(&shown).drawImage(area, world, area); }
    QImage read(const QRect &area, qint64 now)
    {
        QImage image = shown.copy(area);
        underlays.patch(image, area, now);
        return image;
    }

    QImage world;
    QImage shown;
    Underlays underlays;
};

// A screen whose pixels around the pointer each have a colour of their own.
class PatternedPixels : public FakePixels {
public:
    static QColor at(int column, int row) { return QColor(column * 16, row * 16, 0x80); }
    QImage pixelsAround(QPointF, int radius) override
    {
        QImage around(2 * radius + 1, 2 * radius + 1, QImage::Format_RGB32);
        for (int row = 0; row < around.height(); ++row)
            for (int column = 0; column < around.width(); ++column)
                around.setPixelColor(column, row, at(column, row));
        return around;
    }
};

} // namespace

void tst_Magnifier::underlaysKeepWhatLayBeneath()
{
    StaleScreen screen;
    const QRect everything = screen.world.rect();
    const QRect first(10, 10, 20, 20);
    screen.cover(first, 0);
    QVERIFY(screen.underlays.covering());
    QCOMPARE(screen.read(everything, 1), screen.world);
    QCOMPARE(screen.read(QRect(15, 12, 1, 1), 1), screen.world.copy(15, 12, 1, 1));

    // A move by a few pixels: the new place is read where the window still shows itself.
    const QRect second = first.translated(3, 2);
    screen.cover(second, 5);
    QCOMPARE(screen.read(everything, 6), screen.world);
    // Far away, and gone: every place left shows the window still, for a while after it left.
    screen.cover(QRect(35, 35, 20, 20), 7);
    screen.underlays.leave(8);
    QVERIFY(!screen.underlays.covering());
    QCOMPARE(screen.read(everything, 5 + Underlays::KeptAfterLeaving), screen.world);
}

void tst_Magnifier::underlaysKeepEveryStripOfManySmallMoves()
{
    // A thousand moves a second, a pixel down and right each: the pointer may come back to
    // where the window was dozens of moves before, long before that has repainted.
    StaleScreen screen;
    for (int move = 0; move < 40; ++move)
        screen.cover(QRect(move, move, 12, 12), move);
    QCOMPARE(screen.read(screen.world.rect(), 40), screen.world);
    QCOMPARE(screen.read(QRect(2, 2, 1, 1), 40), screen.world.copy(2, 2, 1, 1));
}

void tst_Magnifier::underlaysForgetPlacesLeftLongAgo_data()
{
    QTest::addColumn<int>("places");
    QTest::addColumn<qint64>("readAt");
    QTest::addColumn<bool>("firstPlaceKept");

    QTest::newRow("left lately") << 2 << qint64(1 + Underlays::KeptAfterLeaving) << true;
    QTest::newRow("left long ago") << 2 << qint64(2 + Underlays::KeptAfterLeaving) << false;
    QTest::newRow("still covered, however long") << 1 << qint64(100000) << true;
    QTest::newRow("the latest places") << Underlays::MostKept << qint64(1) << true;
    QTest::newRow("one place too many") << Underlays::MostKept + 1 << qint64(1) << false;
}

void tst_Magnifier::underlaysForgetPlacesLeftLongAgo()
{
    QFETCH(int, places);
    QFETCH(qint64, readAt);
    QFETCH(bool, firstPlaceKept);

    // Each place left at 1 for the next, apart from one another.
    StaleScreen screen;
    const QRect first(0, 0, 10, 10);
    for (int place = 0; place < places; ++place)
        screen.cover(first.translated(place * 12 % 60, place * 12 / 60 * 12), place == 0 ? 0 : 1);
    // What lay beneath has repainted itself in another colour meanwhile.
    QPainter(&screen.shown).fillRect(first, Qt::cyan);
    const QImage read = screen.read(first, readAt);
    QCOMPARE(read, firstPlaceKept ? screen.world.copy(first) : screen.shown.copy(first));
}

void tst_Magnifier::magnifierPlace_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("corner");

    const QRect first(0, 0, 1280, 1024);
    const QRect second(1280, 0, 1920, 1080);
    const int side = Magnifier::Side;
    const int gap = Magnifier::Gap;
    QTest::newRow("below and right") << QPointF(640.5, 512.75) << first << QPoint(665, 537);
    QTest::newRow("top left corner") << QPointF(0, 0) << first << QPoint(25, 25);
    QTest::newRow("just fits at the right")
        << QPointF(1279 - side - gap, 10) << first << QPoint(1280 - side, 35);
    QTest::newRow("right edge: left of it")
        << QPointF(1280 - side - gap, 10) << first << QPoint(1280 - side - gap - gap - side, 35);
    QTest::newRow("bottom edge: above it")
        << QPointF(300, 1010) << first << QPoint(325, 1010 - gap - side);
    QTest::newRow("bottom right corner")
        << QPointF(1279.5, 1023.5) << first << QPoint(1279 - gap - side, 1023 - gap - side);
    QTest::newRow("second screen") << QPointF(1290.25, 5) << second << QPoint(1315, 30);
    QTest::newRow("second screen's right edge")
        << QPointF(3190, 5) << second << QPoint(3190 - gap - side, 30);
}

void tst_Magnifier::magnifierPlace()
{
    QFETCH(QPointF, pointer);
    QFETCH(QRect, screen);
    QFETCH(QPoint, corner);

    const QRect place = Magnifier::placeFor(pointer, screen, Magnifier::Side);
    QCOMPARE(place, QRect(corner, QSize(Magnifier::Side, Magnifier::Side)));
    QVERIFY(screen.contains(place));
    // Never under the pointer: Gap whole pixels between them, across or down.
    const QPoint at(qFloor(pointer.x()), qFloor(pointer.y()));
    const int across = std::max(place.left() - at.x(), at.x() - place.right()) - 1;
    const int down = std::max(place.top() - at.y(), at.y() - place.bottom()) - 1;
    QVERIFY(across >= Magnifier::Gap && down >= Magnifier::Gap);
}

void tst_Magnifier::magnifierShowsThePixelsAroundThePointer()
{
    QWidget owner;
    Magnifier magnifier(&owner);
    PatternedPixels screen;
    const QPointF pointer(100.5, 60.25);
    magnifier.follow(pointer, screen);
    QVERIFY(QTest::qWaitForWindowExposed(&magnifier));
    QCOMPARE(magnifier.geometry(),
        Magnifier::placeFor(
            pointer, QGuiApplication::primaryScreen()->geometry(), Magnifier::Side));

    const QImage shown = magnifier.grab().toImage();
    const int zoom = Magnifier::Zoom;
    QCOMPARE(shown.size(), QSize(Magnifier::Side, Magnifier::Side));
    for (int row = 0; row <= 2 * Magnifier::Radius; ++row) {
        for (int column = 0; column <= 2 * Magnifier::Radius; ++column) {
            // Each pixel a square of its colour, to its corners.
            const QRect cell(column * zoom, row * zoom, zoom, zoom);
            for (const QPoint spot : { cell.center(), cell.topLeft() + QPoint(1, 1),
                     cell.bottomRight() - QPoint(1, 1) }) {
                QCOMPARE(shown.pixelColor(spot), PatternedPixels::at(column, row));
            }
        }
    }
    // The sampled pixel outlined in what contrasts with it; its neighbours keep their edges.
    const int centre = Magnifier::Radius * zoom;
    const QColor outline = blackOrWhiteAgainst(PatternedPixels::at(7, 7));
    QCOMPARE(shown.pixelColor(centre, centre + 3), outline);
    QCOMPARE(shown.pixelColor(centre + zoom - 1, centre + 3), outline);
    QCOMPARE(shown.pixelColor(centre + 3, centre), outline);
    QCOMPARE(shown.pixelColor(centre + 3, centre + zoom - 1), outline);
    QCOMPARE(shown.pixelColor(centre - 1, centre + 3), PatternedPixels::at(6, 7));
    QCOMPARE(shown.pixelColor(centre + zoom, centre + 3), PatternedPixels::at(8, 7));
}

void tst_Magnifier::magnifierTakesNoInputAndGoesForAModalWindow()
{
    ModalCaptureGuard guard;
    QWidget owner;
    auto *edit = makeEdit(owner, 6, u"123456"_s);
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    Magnifier magnifier(&owner);
    FakePixels screen;
    magnifier.follow(QPointF(100, 100), screen);
    QVERIFY(QTest::qWaitForWindowExposed(&magnifier));
    QVERIFY(magnifier.windowFlags() & Qt::WindowTransparentForInput);
    QVERIFY(magnifier.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    QVERIFY(magnifier.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(magnifier.focusPolicy(), Qt::NoFocus);
    QCOMPARE(QApplication::activeWindow(), &owner);
    QCOMPARE(QApplication::focusWidget(), edit);

    ModalAnswerer answerer([&](QWidget *shown) {
        static_cast<QMessageBox *>(shown)->buttons().constFirst()->click();
    });
    QMessageBox::information(nullptr, QStringLiteral("Tintora"), QStringLiteral("Boom"));
    QCOMPARE(answerer.boxes().size(), 1);
    QVERIFY(!magnifier.isVisible());
}

QTEST_MAIN(tst_Magnifier)
#include "tst_magnifier.moc"
