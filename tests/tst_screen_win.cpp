// The screen of Windows read through its device context and the pointer moved by physical
// pixels, on Qt's windows platform; run at 100% and at 150% (144 dots per inch).
#include "controls/Magnifier.h"
#include "controls/NativeScreen.h"
#include "controls/PixelSource.h"
#include "controls/SystemColors.h"
#include "tests/support/DesktopToolsWin.h"
#include "tests/support/PatternWindow.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QRgb rgbOf(ColorValue value)
{
    return qRgb(redOf(value), greenOf(value), blueOf(value));
}

// What a plain read of the screen gives where it shows `rgb`.
COLORREF shown(QRgb rgb)
{
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

QScreen &screen()
{
    return *QGuiApplication::primaryScreen();
}

// The device-independent position of a physical pixel's top left corner: Qt keeps the
// screen's corner where Windows has it and scales from there.
QPointF positionOf(QPoint physical)
{
    const QPointF corner = screen().geometry().topLeft();
    return corner + (QPointF(physical) - corner) / screen().devicePixelRatio();
}

// The screen in physical pixels, as Windows has it: Qt rounds its size in device-independent
// pixels.
QRect physicalScreen()
{
    return QRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

// A window of the pattern over the whole screen, shown and painted.
bool showOverTheScreen(PatternWindow &pattern)
{
    pattern.setGeometry(screen().geometry());
    pattern.show();
    if (!QTest::qWaitForWindowExposed(&pattern) || clientOrigin(pattern) != QPoint(0, 0))
        return false;
    const QPoint probe(301, 202);
    return QTest::qWaitFor([&] {
        return screenPixel(clientOrigin(pattern) + probe) == shown(PatternWindow::at(probe));
    });
}

// The pattern's block of 2 * radius + 1 pixels around `centre` (in the window's physical
// pixels), black where the screen has none.
QImage patternAround(QPoint centre, int radius, const QRect &onScreen)
{
    QImage block(2 * radius + 1, 2 * radius + 1, QImage::Format_RGB32);
    for (int row = 0; row < block.height(); ++row) {
        for (int column = 0; column < block.width(); ++column) {
            const QPoint at = centre + QPoint(column - radius, row - radius);
            block.setPixel(
                column, row, onScreen.contains(at) ? PatternWindow::at(at) : qRgb(0, 0, 0));
        }
    }
    return block;
}

// Counts the pointer moves a window receives from the system.
class MoveCounter : public QObject {
public:
    int moves = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            ++moves;
        return QObject::eventFilter(watched, event);
    }
};

// Starts a program of the host: Wine starts a Unix program as it starts a Windows one, but
// gives no handle that would tell its end.
bool startOnHost(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(u"Z:"_s + program, arguments);
}

} // namespace

class tst_ScreenWin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void pixelsOfAWindow();
    void pixelsOfTheDesktop();
    void blockInOneCopy();
    void blockAtTheScreensCorner();
    void unreadablePixelIsTheInvalidColour();
    void nudgeMovesOnePhysicalPixel();
    void magnifierIsNeverRead();

private:
    bool m_desktopPainted = false;
};

void tst_ScreenWin::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"windows"_s);
    // Physical pixels everywhere, as the manifest asks for the program.
    QCOMPARE(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
        DPI_AWARENESS_PER_MONITOR_AWARE);
    // The run at 150% is one: its prefix's display has 144 dots per inch.
    const int dpi = qEnvironmentVariableIsSet("TINTORA_WINE_DPI")
        ? qEnvironmentVariableIntValue("TINTORA_WINE_DPI")
        : 96;
    QCOMPARE(screen().devicePixelRatio(), dpi / 96.0);
    QVERIFY(NativeScreen::open());
}

void tst_ScreenWin::cleanup()
{
    if (m_desktopPainted)
        startOnHost(u"/usr/bin/xsetroot"_s, { u"-def"_s });
    m_desktopPainted = false;
}

void tst_ScreenWin::pixelsOfAWindow()
{
    PatternWindow pattern;
    pattern.setGeometry(40, 40, 120, 90);
    pattern.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pattern));
    const QPoint origin = clientOrigin(pattern);
    QTRY_COMPARE(screenPixel(origin + QPoint(7, 5)), shown(PatternWindow::at(7, 5)));

    ScreenPixels pixels;
    // Qt takes the move that brings the pointer into a window for its entering alone.
    QVERIFY(SetCursorPos(origin.x() + 60, origin.y() + 60));
    QTRY_VERIFY(pattern.underMouse());
    // Neighbouring physical pixels: at 150% two of them share a device-independent point and
    // a third lies between two points.
    const QPoint spots[] = { QPoint(10, 10), QPoint(11, 10), QPoint(12, 10), QPoint(12, 11),
        QPoint(12, 13), QPoint(101, 77), QPoint(100, 76) };
    for (const QPoint spot : spots) {
        const QRgb expected = PatternWindow::at(spot);
        QCOMPARE(rgbOf(pixels.pixel(positionOf(origin + spot))), expected);
        // Under the pointer, where the window's own mouse events tell the exact spot.
        QVERIFY(SetCursorPos(origin.x() + spot.x(), origin.y() + spot.y()));
        QTRY_COMPARE(rgbOf(pixels.pixel(pixels.cursorPosition())), expected);
    }
}

void tst_ScreenWin::pixelsOfTheDesktop()
{
    // Under Wine the desktop is the X server's root window, which no window of the test covers
    // here: another program paints it, as one paints the desktop of Windows.
    QVERIFY(startOnHost(u"/usr/bin/xsetroot"_s, { u"-solid"_s, u"#2E8B57"_s }));
    m_desktopPainted = true;
    const QRgb desktop = qRgb(0x2E, 0x8B, 0x57);
    const QRect physical = physicalScreen();

    ScreenPixels pixels;
    const QPoint spots[]
        = { physical.topLeft() + QPoint(5, 5), physical.center(), physical.bottomRight() };
    for (const QPoint spot : spots) {
        QTRY_COMPARE(rgbOf(pixels.pixel(positionOf(spot))), desktop);
        const QImage around = pixels.pixelsAround(positionOf(spot), Magnifier::Radius);
        for (int row = 0; row < around.height(); ++row) {
            for (int column = 0; column < around.width(); ++column) {
                const QPoint at
                    = spot + QPoint(column, row) - QPoint(Magnifier::Radius, Magnifier::Radius);
                QCOMPARE(
                    around.pixel(column, row), physical.contains(at) ? desktop : qRgb(0, 0, 0));
            }
        }
    }
}

void tst_ScreenWin::blockInOneCopy()
{
    PatternWindow pattern;
    pattern.setGeometry(40, 40, 120, 90);
    pattern.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pattern));
    const QPoint origin = clientOrigin(pattern);
    QTRY_COMPARE(screenPixel(origin + QPoint(30, 20)), shown(PatternWindow::at(30, 20)));

    ScreenPixels pixels;
    for (const QPoint centre : { QPoint(20, 20), QPoint(41, 33) }) {
        const QImage block = pixels.pixelsAround(positionOf(origin + centre), Magnifier::Radius);
        QCOMPARE(block.size(), QSize(2 * Magnifier::Radius + 1, 2 * Magnifier::Radius + 1));
        QCOMPARE(block.convertToFormat(QImage::Format_RGB32),
            patternAround(centre, Magnifier::Radius, QRect(QPoint(), QSize(1000, 1000))));
    }
}

void tst_ScreenWin::blockAtTheScreensCorner()
{
    PatternWindow pattern;
    pattern.setGeometry(QRect(screen().geometry().topLeft(), QSize(60, 60)));
    pattern.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pattern));
    QCOMPARE(clientOrigin(pattern), QPoint(0, 0));
    QTRY_COMPARE(screenPixel(QPoint(3, 2)), shown(PatternWindow::at(3, 2)));

    // Beyond the screen is black.
    ScreenPixels pixels;
    const QPoint centre(2, 3);
    QCOMPARE(pixels.pixelsAround(positionOf(centre), Magnifier::Radius),
        patternAround(centre, Magnifier::Radius, QRect(0, 0, 1000, 1000)));
}

void tst_ScreenWin::unreadablePixelIsTheInvalidColour()
{
    // What the screen's device context has no pixel for.
    const std::unique_ptr<NativeScreen> native = NativeScreen::open();
    const QRect desktop = native->readableArea(QRect());
    QVERIFY(!desktop.isEmpty());
    QVERIFY(
        native->read(QRect(desktop.topLeft() + QPoint(1, 1), QSize(1, 1))).size() == QSize(1, 1));
    QVERIFY(native->read(QRect(desktop.topRight() + QPoint(5, 5), QSize(1, 1))).isNull());
    QVERIFY(native->read(QRect(desktop.topLeft() - QPoint(5, 5), QSize(1, 1))).isNull());

    // Off every screen: all bits set, which resolves as system colour 255, which Windows
    // gives as black.
    ScreenPixels pixels;
    const QPointF offScreen = positionOf(desktop.topLeft() - QPoint(5, 5));
    QCOMPARE(pixels.pixel(offScreen), InvalidColor);
    QCOMPARE(GetSysColor(255), DWORD(0));
    QCOMPARE(codeOf(pixels.pixel(offScreen)), u"000000"_s);
    const QImage around = pixels.pixelsAround(offScreen, Magnifier::Radius);
    QCOMPARE(around.pixel(Magnifier::Radius, Magnifier::Radius), qRgb(0, 0, 0));
}

void tst_ScreenWin::nudgeMovesOnePhysicalPixel()
{
    PatternWindow pattern;
    QVERIFY(showOverTheScreen(pattern));
    MoveCounter counter;
    pattern.windowHandle()->installEventFilter(&counter);

    ScreenPixels pixels;
    const QPoint start(300, 200);
    QVERIFY(SetCursorPos(start.x(), start.y()));
    QTRY_COMPARE(rgbOf(pixels.pixel(pixels.cursorPosition())), PatternWindow::at(start));

    const struct {
        QPoint step;
        QPoint at;
    } nudges[] = { { QPoint(1, 0), start + QPoint(1, 0) }, { QPoint(1, 0), start + QPoint(2, 0) },
        { QPoint(0, 1), start + QPoint(2, 1) }, { QPoint(-10, 0), start + QPoint(-8, 1) },
        { QPoint(0, -10), start + QPoint(-8, -9) } };
    for (const auto &nudge : nudges) {
        const int movesBefore = counter.moves;
        pixels.movePointer(nudge.step);
        QCOMPARE(cursorAt(), nudge.at);
        // An ordinary pointer move, which the program samples on.
        QTRY_VERIFY(counter.moves > movesBefore);
        QTRY_COMPARE(rgbOf(pixels.pixel(pixels.cursorPosition())), PatternWindow::at(nudge.at));
    }
}

void tst_ScreenWin::magnifierIsNeverRead()
{
    PatternWindow pattern;
    QVERIFY(showOverTheScreen(pattern));
    ScreenPixels pixels;
    Magnifier magnifier(&pattern);

    // Windows 10 2004 and later leave the magnifier out of every capture. Wine 8 cannot
    // (SetWindowDisplayAffinity() fails there, as on earlier Windows), so what lies beneath
    // it is kept instead, and the screen itself shows it to a plain read; the program's reads
    // must not see it either way.
    const bool excludable = !underWine() && windowsBuild() >= 19041;
    QCOMPARE(NativeScreen::open()->keepOutOfReads(magnifier), excludable);

    // Each move lands where the magnifier was just before: in its middle, at its corners, and
    // back where it had been two moves before.
    QPoint pointer(200, 200);
    QList<QRect> places;
    for (int move = 0; move < 6; ++move) {
        magnifier.follow(positionOf(pointer), pixels);
        QVERIFY(magnifier.isVisible());
        QCOMPARE(magnifier.pixels(), patternAround(pointer, Magnifier::Radius, physicalScreen()));
        const QRect place = frameOf(handleOf(magnifier));
        QCOMPARE(place.size(), QSize(Magnifier::Side, Magnifier::Side));
        if (excludable) {
            DWORD affinity = WDA_NONE;
            QVERIFY(GetWindowDisplayAffinity(handleOf(magnifier), &affinity));
            QCOMPARE(affinity, DWORD(WDA_EXCLUDEFROMCAPTURE));
        } else {
            // Drawn on the screen: a plain read there sees its frame of enlarged pixels.
            const QPoint inside = place.topLeft() + QPoint(3, 3);
            QTRY_VERIFY(screenPixel(inside) != shown(PatternWindow::at(inside)));
        }
        for (const QPoint spot : { place.center(), place.topLeft(), place.bottomRight(),
                 place.topLeft() + QPoint(3, 3) }) {
            QCOMPARE(rgbOf(pixels.pixel(positionOf(spot))), PatternWindow::at(spot));
        }
        places << place;
        const QPoint targets[] = { place.center(), place.topLeft(), place.bottomRight(),
            places.size() > 2 ? places.at(places.size() - 3).center() : place.center() };
        pointer = targets[move % 4];
    }
}

QTEST_MAIN(tst_ScreenWin)
#include "tst_screen_win.moc"
