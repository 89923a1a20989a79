// Sampling the real screen under X: a right-drag from the preview with real pointer events.
#include "controls/ColorContrast.h"
#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "controls/Magnifier.h"
#include "controls/PixelSource.h"
#include "controls/TrackBar.h"
#include "editor/Unit1.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/PatternWindow.h"
#include "tests/support/ScaledRun.h"
#include "tests/support/Windows.h"
#include "tests/support/XTools.h"

#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A window of our own showing one colour.
class SolidWindow : public QWidget {
public:
    explicit SolidWindow(const QColor &color)
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setColor(color);
    }
    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

// The colour the screen shows at a point of a window of ours, as Qt grabs the window.
QColor shownAt(const QWidget &window, QPoint physical)
{
    const QImage image = window.screen()->grabWindow(window.winId()).toImage();
    return image.valid(physical) ? image.pixelColor(physical) : QColor();
}

QString codeOf(QRgb rgb)
{
    return QColor(rgb).name(QColor::HexRgb).mid(1).toUpper();
}

// The physical pixel the pointer is on, as the X server has it.
QPoint pointerAt()
{
    const ToolRun run = runTool(u"xdotool"_s, { u"getmouselocation"_s });
    const auto match
        = QRegularExpression(u"x:(\\d+) y:(\\d+)"_s).match(QString::fromLatin1(run.output));
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

} // namespace

class tst_PickingX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rightDragOverOwnWindow_data();
    void rightDragOverOwnWindow();
    void physicalPixelUnderPointer();
    void physicalPixelOnScaledScreen_data();
    void physicalPixelOnScaledScreen();

    void nudgeMovesOnePhysicalPixel();
    void nudgeOnScaledScreen_data();
    void nudgeOnScaledScreen();
    void magnifierShowsThePixelsAroundThePointer_data();
    void magnifierShowsThePixelsAroundThePointer();
    void magnifierOnScaledScreen_data();
    void magnifierOnScaledScreen();
    void magnifierGoesWhenSamplingEnds_data();
    void magnifierGoesWhenSamplingEnds();
    void magnifierIsNeverSampled();

private:
    void pressRightOnPreview();
    // A test function of this suite in a process of its own at a scale, which applies from a
    // program's start, on the same display: this process's window is hidden meanwhile.
    void runAtScale(const QString &scale, const QString &testFunction);
    // A pattern over the whole screen, beneath the main window, then a right press on the
    // preview.
    void pressRightOverPattern(PatternWindow &pattern);
    // Moves the real pointer and waits for the code to name the pattern's pixel there.
    void sampleAt(QPoint physical);

    std::unique_ptr<Windows> windows;
    TForm1 *form = nullptr;
};

void tst_PickingX11::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tintora"));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void tst_PickingX11::init()
{
    windows = std::make_unique<Windows>();
    form = &windows->form1;
    QVERIFY(windows->showActive());
}

void tst_PickingX11::cleanup()
{
    xdotool({ u"mouseup"_s, u"3"_s });
    windows.reset();
    form = nullptr;
}

void tst_PickingX11::pressRightOnPreview()
{
    const QPoint centre = form->Memo1->mapToGlobal(form->Memo1->rect().center());
    QCursor::setPos(centre);
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), centre, 5000);
    QVERIFY(xdotool({ u"mousedown"_s, u"3"_s }));
    QTRY_COMPARE_WITH_TIMEOUT(QWidget::mouseGrabber(), form->Memo1, 5000);
}

void tst_PickingX11::rightDragOverOwnWindow_data()
{
    QTest::addColumn<QList<QColor>>("colors");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    QTest::newRow("pure red") << QList<QColor> { QColor(255, 0, 0) } << "FF0000" << 255 << 0 << 0;
    QTest::newRow("red, then 123456")
        << QList<QColor> { QColor(255, 0, 0), QColor(0x12, 0x34, 0x56) } << "123456" << 0x12 << 0x34
        << 0x56;
}

void tst_PickingX11::rightDragOverOwnWindow()
{
    QFETCH(QList<QColor>, colors);
    QFETCH(QString, code);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    SolidWindow solid(colors.constFirst());
    solid.setGeometry(60, 60, 200, 150);
    solid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&solid));
    // Above and left of the pointer's path, where the magnifier never comes.
    const QPoint probe(20, 20);
    QTRY_COMPARE(shownAt(solid, probe), colors.constFirst());

    pressRightOnPreview();
    if (QTest::currentTestFailed())
        return;
    // Across the screen, well outside the main window, with the button held.
    QPoint over(120, 100);
    for (const QColor &color : colors) {
        solid.setColor(color);
        QTRY_COMPARE(shownAt(solid, probe), color);
        over += QPoint(7, 3);
        QVERIFY(movePointerTo(over));
        const ColorValue value = RGB(color.red(), color.green(), color.blue());
        QTRY_COMPARE(form->Memo1->color(), value);
        QCOMPARE(form->color->text(), color.name(QColor::HexRgb).mid(1).toUpper());
    }
    QVERIFY(xdotool({ u"mouseup"_s, u"3"_s }));
    QTRY_VERIFY(!QWidget::mouseGrabber());

    QCOMPARE(form->color->text(), code);
    QCOMPARE(form->RBar->position(), red);
    QCOMPARE(form->GBar->position(), green);
    QCOMPARE(form->BBar->position(), blue);
    QCOMPARE(form->REdit->text(), QString::number(red));

    // Released: the pointer moves on over another colour and nothing follows.
    solid.setColor(QColor(0, 0, 255));
    QTRY_COMPARE(shownAt(solid, probe), QColor(0, 0, 255));
    QVERIFY(movePointerTo(over + QPoint(10, 10)));
    QTest::qWait(100);
    QCOMPARE(form->color->text(), code);
}

void tst_PickingX11::physicalPixelUnderPointer()
{
    PatternWindow pattern;
    pattern.setGeometry(40, 40, 120, 90);
    pattern.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pattern));
    QTRY_COMPARE(shownAt(pattern, QPoint(7, 5)).rgb(), PatternWindow::at(7, 5));
    const QRect placed = serverGeometry(windowId(pattern), false);
    QVERIFY(placed.isValid());
    const QPoint origin = placed.topLeft();

    pressRightOnPreview();
    if (QTest::currentTestFailed())
        return;
    // Neighbouring physical pixels, so that on a scaled screen two of them share one
    // device-independent point and a third sits between two points.
    const QPoint spots[] = { QPoint(10, 10), QPoint(11, 10), QPoint(12, 10), QPoint(12, 11),
        QPoint(12, 13), QPoint(101, 77), QPoint(100, 76) };
    for (QPoint spot : spots) {
        QVERIFY(movePointerTo(origin + spot));
        const QRgb expected = PatternWindow::at(spot.x(), spot.y());
        QTRY_COMPARE(form->color->text(), QColor(expected).name(QColor::HexRgb).mid(1).toUpper());
    }
    QVERIFY(xdotool({ u"mouseup"_s, u"3"_s }));
}

void tst_PickingX11::physicalPixelOnScaledScreen_data()
{
    QTest::addColumn<QString>("scale");
    QTest::newRow("2") << "2";
    QTest::newRow("1.5") << "1.5";
    QTest::newRow("1.25") << "1.25";
}

void tst_PickingX11::physicalPixelOnScaledScreen()
{
    QFETCH(QString, scale);
    runAtScale(scale, u"physicalPixelUnderPointer"_s);
}

void tst_PickingX11::runAtScale(const QString &scale, const QString &testFunction)
{
    form->hide();
    runOwnCasesAtScale(scale, { testFunction });
}

void tst_PickingX11::pressRightOverPattern(PatternWindow &pattern)
{
    const QRect screen = form->screen()->geometry();
    pattern.setGeometry(screen);
    pattern.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pattern));
    QTRY_COMPARE(shownAt(pattern, QPoint(301, 202)).rgb(), PatternWindow::at(301, 202));
    form->raise();
    QVERIFY(showActive(form));
    pressRightOnPreview();
}

void tst_PickingX11::sampleAt(QPoint physical)
{
    QVERIFY(movePointerTo(physical));
    QTRY_COMPARE(form->color->text(), codeOf(PatternWindow::at(physical)));
}

void tst_PickingX11::nudgeMovesOnePhysicalPixel()
{
    PatternWindow pattern;
    pressRightOverPattern(pattern);
    if (QTest::currentTestFailed())
        return;
    // The focus on a slider, which the arrow keys would move.
    form->GBar->setFocus();
    const QPoint start(300, 200);
    sampleAt(start);
    const struct {
        const char *key;
        QPoint at;
    } nudges[] = { { "Right", start + QPoint(1, 0) }, { "Right", start + QPoint(2, 0) },
        { "Down", start + QPoint(2, 1) }, { "shift+Left", start + QPoint(-8, 1) } };
    for (const auto &nudge : nudges) {
        QVERIFY(xdotool({ u"key"_s, QString::fromLatin1(nudge.key) }));
        const QRgb expected = PatternWindow::at(nudge.at);
        QTRY_COMPARE(form->color->text(), codeOf(expected));
        QCOMPARE(pointerAt(), nudge.at);
        // The slider shows the sampled colour, not a step of its own.
        expectEditorState(
            *form, codeOf(expected), qRed(expected), qGreen(expected), qBlue(expected));
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(QApplication::focusWidget(), form->GBar);
    QVERIFY(xdotool({ u"mouseup"_s, u"3"_s }));
    QTRY_VERIFY(!QWidget::keyboardGrabber());
}

void tst_PickingX11::nudgeOnScaledScreen_data()
{
    QTest::addColumn<QString>("scale");
    QTest::newRow("1.5") << "1.5";
    QTest::newRow("2") << "2";
}

void tst_PickingX11::nudgeOnScaledScreen()
{
    QFETCH(QString, scale);
    runAtScale(scale, u"nudgeMovesOnePhysicalPixel"_s);
}

void tst_PickingX11::magnifierShowsThePixelsAroundThePointer_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::newRow("open screen") << QPoint(300, 200);
    QTest::newRow("near the left and top edges") << QPoint(3, 2);
    QTest::newRow("near the right edge") << QPoint(1277, 300);
    QTest::newRow("near the bottom edge") << QPoint(400, 1020);
    QTest::newRow("bottom right corner") << QPoint(1279, 1023);
}

void tst_PickingX11::magnifierShowsThePixelsAroundThePointer()
{
    QFETCH(QPoint, at);
    PatternWindow pattern;
    pressRightOverPattern(pattern);
    if (QTest::currentTestFailed())
        return;
    sampleAt(at);
    const auto *magnifier = form->findChild<Magnifier *>();
    QVERIFY(magnifier && magnifier->isVisible());
    // The screen's corner is at 0, 0: the pointer in device-independent pixels.
    const QRect screen = form->screen()->geometry();
    const qreal ratio = form->screen()->devicePixelRatio();
    const QPointF pointer = QPointF(at) / ratio;
    const int side = Magnifier::sideOn(ratio);
    QTRY_COMPARE(magnifier->geometry(), Magnifier::placeFor(pointer, screen, side));

    // On the screen, whole, and never under the pointer.
    const QRect place = magnifier->geometry();
    QVERIFY(screen.contains(place));
    const QPoint near(qFloor(pointer.x()), qFloor(pointer.y()));
    const int across = std::max(place.left() - near.x(), near.x() - place.right()) - 1;
    const int down = std::max(place.top() - near.y(), near.y() - place.bottom()) - 1;
    QVERIFY2(across >= Magnifier::Gap && down >= Magnifier::Gap,
        qPrintable(u"%1 and %2 pixels away"_s.arg(across).arg(down)));
    QCOMPARE(place.right() < near.x(), near.x() + Magnifier::Gap + side > screen.right());
    QCOMPARE(place.bottom() < near.y(), near.y() + Magnifier::Gap + side > screen.bottom());

    // As the screen shows it: the pixel under the pointer in the middle, its neighbours
    // around it; pixels beyond the screen's edge black.
    const auto cellColor = [&](int column, int row) {
        const QImage shown
            = form->screen()
                  ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                  .toImage();
        const int zoom = Magnifier::Zoom;
        return shown.pixel(column * zoom + zoom / 2, row * zoom + zoom / 2);
    };
    const QRect physicalScreen(0, 0, 1280, 1024);
    for (const QPoint offset : { QPoint(0, 0), QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1),
             QPoint(0, 1), QPoint(-7, -7), QPoint(7, 7) }) {
        const QPoint pixel = at + offset;
        const QRgb expected
            = physicalScreen.contains(pixel) ? PatternWindow::at(pixel) : qRgb(0, 0, 0);
        QTRY_COMPARE(
            cellColor(Magnifier::Radius + offset.x(), Magnifier::Radius + offset.y()), expected);
    }
    // The outline: one physical pixel, inside the pixel under the pointer.
    const QImage shown = form->screen()
                             ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                             .toImage();
    const int edge = Magnifier::Radius * Magnifier::Zoom;
    QCOMPARE(shown.pixelColor(edge, edge + 3), blackOrWhiteAgainst(QColor(PatternWindow::at(at))));
    QCOMPARE(shown.pixel(edge + 1, edge + 3), PatternWindow::at(at));
    QCOMPARE(shown.pixel(edge - 1, edge + 3), PatternWindow::at(at - QPoint(1, 0)));
    QVERIFY(xdotool({ u"mouseup"_s, u"3"_s }));
}

void tst_PickingX11::magnifierOnScaledScreen_data()
{
    nudgeOnScaledScreen_data();
}

void tst_PickingX11::magnifierOnScaledScreen()
{
    QFETCH(QString, scale);
    // Each pixel still eight physical pixels wide, its outline one.
    runAtScale(scale, u"magnifierShowsThePixelsAroundThePointer"_s);
}

void tst_PickingX11::magnifierGoesWhenSamplingEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("release") << "release";
    QTest::newRow("Ctrl+F") << "ctrl+f";
}

void tst_PickingX11::magnifierGoesWhenSamplingEnds()
{
    QFETCH(QString, how);
    PatternWindow pattern;
    pressRightOverPattern(pattern);
    if (QTest::currentTestFailed())
        return;
    sampleAt(QPoint(300, 200));
    const auto *magnifier = form->findChild<Magnifier *>();
    QVERIFY(magnifier && magnifier->isVisible());
    QTRY_COMPARE(magnifier->geometry().topLeft(), QPoint(325, 225));
    const QPoint inside = magnifier->geometry().center();
    QTRY_VERIFY(form->screen()->grabWindow(0, inside.x(), inside.y(), 1, 1).toImage().pixel(0, 0)
        != PatternWindow::at(inside));

    bool magnifiedWhileShown = true;
    ModalAnswerer answerer([&](QWidget *modal) {
        magnifiedWhileShown = magnifier->isVisible();
        static_cast<QDialog *>(modal)->reject();
    });
    if (how == u"release") {
        QVERIFY(xdotool({ u"mouseup"_s, u"3"_s }));
    } else {
        // No base file beside the test: the first show has disabled the colour base.
        form->N3->menuAction()->setEnabled(true);
        form->N5->setEnabled(true);
        QVERIFY(xdotool({ u"key"_s, u"ctrl+f"_s }));
        QTRY_COMPARE(answerer.otherModals(), 1);
        QVERIFY(!magnifiedWhileShown);
    }
    QTRY_VERIFY(!magnifier->isVisible());
    QVERIFY(!QWidget::mouseGrabber());
    QVERIFY(!QWidget::keyboardGrabber());
    // Gone from the screen too: what lay beneath shows again.
    QTRY_COMPARE(form->screen()->grabWindow(0, inside.x(), inside.y(), 1, 1).toImage().pixel(0, 0),
        PatternWindow::at(inside));
    QVERIFY(xdotool({ u"mouseup"_s, u"3"_s }));
}

void tst_PickingX11::magnifierIsNeverSampled()
{
    PatternWindow pattern;
    pressRightOverPattern(pattern);
    if (QTest::currentTestFailed())
        return;
    // Each jump lands where the magnifier was just before: in its middle, at its corners, and
    // back where it had been two moves before.
    const QPoint start(200, 200);
    const int near = Magnifier::Gap + 1;
    const int far = near + Magnifier::Side - 1;
    const QPoint path[] = { start, start + QPoint(near + 60, near + 60),
        start + QPoint(near + 60, near + 60) + QPoint(near, near),
        start + QPoint(near + 60, near + 60) + QPoint(far, far), start + QPoint(near + 60, 300),
        start + QPoint(near + 30, near + 30) };
    for (const QPoint at : path) {
        sampleAt(at);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(xdotool({ u"mouseup"_s, u"3"_s }));
}

QTEST_MAIN(tst_PickingX11)
#include "tst_picking_x11.moc"
