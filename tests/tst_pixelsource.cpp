// The screen as sampling reads it, over a platform's own way to it: the reads a step
// announces are asked for together and answer the reads that follow, as reading each alone.
#include "controls/NativeScreen.h"
#include "controls/PixelSource.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// A screen whose every pixel names its place, and a record of how it was read.
class RecordingScreen : public NativeScreen {
public:
    struct Log {
        QList<QList<QRect>> together;
        QList<QRect> single;
        // Added to every pixel: the screen changing under the reads.
        QRgb shift = 0;
    };

    explicit RecordingScreen(Log &log)
        : m_log(log)
    {
    }

    static QRgb at(QPoint pixel, QRgb shift)
    {
        return 0xFF000000u | ((quint32(pixel.x()) << 12 | quint32(pixel.y())) + shift);
    }
    static ColorValue valueAt(QPoint pixel, QRgb shift)
    {
        const QRgb rgb = at(pixel, shift);
        return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
    }

    QRect readableArea(const QRect &desktop) override { return desktop; }
    QImage read(const QRect &area) override
    {
        m_log.single << area;
        return image(area);
    }
    QList<QImage> readTogether(const QList<QRect> &areas) override
    {
        m_log.together << areas;
        QList<QImage> images;
        for (const QRect &area : areas)
            images << image(area);
        return images;
    }
    void movePointer(QPoint) override { }

private:
    QImage image(const QRect &area) const
    {
        QImage image(area.size(), QImage::Format_RGB32);
        for (int row = 0; row < area.height(); ++row)
            for (int column = 0; column < area.width(); ++column)
                image.setPixel(column, row, at(area.topLeft() + QPoint(column, row), m_log.shift));
        return image;
    }

    Log &m_log;
};

// What a sampling step reads: its answers, and the areas of the screen read for them.
struct StepResult {
    QList<ColorValue> pixels;
    QList<QImage> around;
    QList<QRect> areas;
};

} // namespace

class tst_PixelSource : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAheadAnswerAsReadsAlone_data();
    void readsAheadAnswerAsReadsAlone();
    void aReadNotAnnouncedReadsAnew_data();
    void aReadNotAnnouncedReadsAnew();
    void readsAheadNeverSeeTheOwnWindow();

private:
    // Shows `window` at `first`, then makes `reads` (announced ahead or not) with the window
    // coming to `second` last.
    static StepResult step(bool ahead, RecordingScreen::Log &log, QPointF pointer,
        const QRect &first, const QRect &second);
};

StepResult tst_PixelSource::step(
    bool ahead, RecordingScreen::Log &log, QPointF pointer, const QRect &first, const QRect &second)
{
    ScreenPixels pixels(std::make_unique<RecordingScreen>(log), nullptr);
    QWidget window(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    pixels.showOwnWindow(window, first);
    log.together.clear();
    log.single.clear();
    if (ahead) {
        pixels.readAhead({ ScreenRead::pixel(pointer), ScreenRead::pixel(pointer),
            ScreenRead::pixelsAround(pointer, 7), ScreenRead::beneathOwnWindow(second) });
    }
    StepResult result;
    result.pixels << pixels.pixel(pointer) << pixels.pixel(pointer);
    result.around << pixels.pixelsAround(pointer, 7);
    pixels.showOwnWindow(window, second);
    // What lies beneath the window now, as later reads see it.
    result.around << pixels.pixelsAround(QPointF(second.center()), 7);
    for (const QList<QRect> &together : std::as_const(log.together))
        result.areas << together;
    result.areas << log.single;
    return result;
}

void tst_PixelSource::readsAheadAnswerAsReadsAlone_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QRect>("first");
    QTest::addColumn<QRect>("second");

    QTest::newRow("a few pixels on")
        << QPointF(100.5, 60.25) << QRect(125, 85, 120, 120) << QRect(127, 86, 120, 120);
    QTest::newRow("far away") << QPointF(400, 300) << QRect(20, 20, 120, 120)
                              << QRect(425, 325, 120, 120);
    QTest::newRow("at the screen's corner")
        << QPointF(0, 0) << QRect(30, 30, 120, 120) << QRect(25, 25, 120, 120);
}

void tst_PixelSource::readsAheadAnswerAsReadsAlone()
{
    QFETCH(QPointF, pointer);
    QFETCH(QRect, first);
    QFETCH(QRect, second);

    RecordingScreen::Log alone;
    const StepResult one = step(false, alone, pointer, first, second);
    RecordingScreen::Log together;
    const StepResult other = step(true, together, pointer, first, second);
    QCOMPARE(other.pixels, one.pixels);
    QCOMPARE(other.around, one.around);
    // The same areas, in the same order, asked for at once: all but the last read, which
    // comes after the window moved.
    QCOMPARE(other.areas, one.areas);
    QCOMPARE(together.together.size(), 1);
    QCOMPARE(together.single.size(), 1);
    QVERIFY(alone.together.isEmpty());
}

void tst_PixelSource::aReadNotAnnouncedReadsAnew_data()
{
    QTest::addColumn<QString>("between");
    QTest::newRow("another pixel first") << "pixel elsewhere";
    QTest::newRow("the pointer read again") << "pointer";
    QTest::newRow("a mouse move") << "mouse move";
}

void tst_PixelSource::aReadNotAnnouncedReadsAnew()
{
    QFETCH(QString, between);

    RecordingScreen::Log log;
    ScreenPixels pixels(std::make_unique<RecordingScreen>(log), nullptr);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPointF spot(50, 40);
    pixels.readAhead({ ScreenRead::pixel(spot), ScreenRead::pixelsAround(spot, 7) });
    // The screen changes after the reads ahead: what they hold is not given any more once
    // the reads went otherwise.
    log.shift = 1;
    if (between == u"pixel elsewhere")
        QCOMPARE(pixels.pixel(QPointF(60, 40)), RecordingScreen::valueAt(QPoint(60, 40), 1));
    else if (between == u"pointer")
        (void)pixels.cursorPosition();
    else
        QTest::mouseMove(window.windowHandle(), QPoint(5, 5));
    QCOMPARE(pixels.pixel(spot), RecordingScreen::valueAt(QPoint(50, 40), 1));
    const QImage around = pixels.pixelsAround(spot, 7);
    QCOMPARE(around.pixel(7, 7), RecordingScreen::at(QPoint(50, 40), 1));
}

void tst_PixelSource::readsAheadNeverSeeTheOwnWindow()
{
    // Announced while the window still stands where the next place overlaps it: the part of
    // the new place it covers is never asked of the screen, which shows the window there.
    RecordingScreen::Log log;
    ScreenPixels pixels(std::make_unique<RecordingScreen>(log), nullptr);
    QWidget window(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    const QRect first(200, 200, 120, 120);
    pixels.showOwnWindow(window, first);
    const QRect covered = log.single.isEmpty() ? QRect() : log.single.constFirst();
    log.single.clear();
    const QRect second = first.translated(40, 30);
    pixels.readAhead({ ScreenRead::beneathOwnWindow(second),
        ScreenRead::pixelsAround(QPointF(second.topLeft() + QPoint(5, 5)), 7) });
    QCOMPARE(log.together.size(), 1);
    const QList<QRect> strip
        = log.together.constFirst().mid(0, log.together.constFirst().size() - 1);
    QVERIFY(!strip.isEmpty());
    for (const QRect &area : strip)
        QVERIFY(!area.intersects(covered));
    pixels.showOwnWindow(window, second);
    // Where the window stood, what was beneath it: the block read ahead is patched as well.
    const QImage around = pixels.pixelsAround(QPointF(second.topLeft() + QPoint(5, 5)), 7);
    const QPoint corner = second.topLeft() + QPoint(5, 5) - QPoint(7, 7);
    QCOMPARE(around.pixel(0, 0), RecordingScreen::at(corner, 0));
    QVERIFY(log.single.isEmpty());
}

QTEST_MAIN(tst_PixelSource)
#include "tst_pixelsource.moc"
