// The windows on a desktop of two monitors (RandR monitors of one X screen, see
// tests/CMakeLists.txt): the base window opens at its place within the monitor that holds
// the main window, with and without a window manager's frame.
#include "base/Unit2.h"
#include "editor/Unit1.h"
#include "tests/support/Windows.h"
#include "tests/support/XTools.h"

#include <QFile>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// As tests/CMakeLists.txt lays them out: the second one lower and shorter, so that both
// coordinates of the place depend on the monitor.
const QRect FirstMonitor(0, 0, 1280, 1024);
const QRect SecondMonitor(1280, 200, 1280, 800);

QString basePath()
{
    return QCoreApplication::applicationDirPath() + u"/base.txt"_s;
}

bool windowManagerRuns()
{
    return !windowProperty(u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s).isEmpty();
}

// The window's frame as the X server shows it, once the window manager (if any) framed it.
QRect frameOnServer(const QWidget &window)
{
    const QString id = windowId(window);
    if (windowManagerRuns()
        && !QTest::qWaitFor(
            [&] { return !windowProperty(id, u"_NET_FRAME_EXTENTS"_s).isEmpty(); }, 5000))
        return {};
    return serverGeometry(id, true);
}

// Moves a shown window's frame to `corner` and waits until the server shows it there.
bool moveFrameTo(QWidget &window, QPoint corner)
{
    window.move(corner);
    return QTest::qWaitFor([&] { return frameOnServer(window).topLeft() == corner; }, 5000);
}

QString shown(const QRect &rect)
{
    return u"%1,%2 %3x%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

class tst_MonitorsX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void baseWindowOnTheMainWindowsMonitor_data();
    void baseWindowOnTheMainWindowsMonitor();
    void baseWindowFollowsTheMainWindow();

private:
    // Opens the base window with Ctrl+F and returns where its frame showed, and on which of
    // Qt's screens.
    void viewBaseAndLocate(Windows &windows, QRect &frame, QRect &screen);
};

void tst_MonitorsX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    QList<QRect> monitors;
    for (const QScreen *screen : QGuiApplication::screens())
        monitors << screen->geometry();
    QCOMPARE(monitors, QList<QRect>({ FirstMonitor, SecondMonitor }));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), FirstMonitor);
}

void tst_MonitorsX11::init()
{
    QFile base(basePath());
    QVERIFY(base.open(QIODevice::WriteOnly));
    QCOMPARE(base.write("FF0000\r\n"), 8);
}

void tst_MonitorsX11::cleanup()
{
    QFile::remove(basePath());
}

void tst_MonitorsX11::viewBaseAndLocate(Windows &windows, QRect &frame, QRect &screen)
{
    windows.viewBase([&] {
        TForm2 &form2 = windows.form2;
        frame = frameOnServer(form2);
        screen = form2.screen()->geometry();
        form2.close();
    });
}

void tst_MonitorsX11::baseWindowOnTheMainWindowsMonitor_data()
{
    QTest::addColumn<QPoint>("mainFrame"); // where the main window's frame is moved
    QTest::addColumn<QRect>("monitor");    // where the base window opens

    QTest::newRow("first monitor") << QPoint(400, 300) << FirstMonitor;
    QTest::newRow("second monitor") << SecondMonitor.topLeft() + QPoint(400, 300) << SecondMonitor;
    // Over the edge between the two: the monitor that shows the more of it.
    QTest::newRow("mostly on the first") << QPoint(FirstMonitor.right() - 200, 300) << FirstMonitor;
    QTest::newRow("mostly on the second")
        << QPoint(SecondMonitor.left() - 60, 300) << SecondMonitor;
}

void tst_MonitorsX11::baseWindowOnTheMainWindowsMonitor()
{
    QFETCH(QPoint, mainFrame);
    QFETCH(QRect, monitor);

    Windows windows;
    QVERIFY(windows.showActive());
    QVERIFY(moveFrameTo(windows.form1, mainFrame));
    QRect frame;
    QRect screen;
    viewBaseAndLocate(windows, frame, screen);
    QVERIFY2(
        frame.topLeft() == monitor.topLeft() + TForm2::PlaceInMonitor, qPrintable(shown(frame)));
    QCOMPARE(screen, monitor);
}

void tst_MonitorsX11::baseWindowFollowsTheMainWindow()
{
    // The user opens the base, closes it, takes the main window to the other monitor and
    // opens the base again, and back.
    Windows windows;
    QVERIFY(windows.showActive());
    for (const QRect &monitor : { FirstMonitor, SecondMonitor, FirstMonitor }) {
        QVERIFY(moveFrameTo(windows.form1, monitor.topLeft() + QPoint(500, 400)));
        QRect frame;
        QRect screen;
        viewBaseAndLocate(windows, frame, screen);
        QVERIFY2(frame.topLeft() == monitor.topLeft() + TForm2::PlaceInMonitor,
            qPrintable(shown(frame)));
        QCOMPARE(screen, monitor);
    }
}

QTEST_MAIN(tst_MonitorsX11)
#include "tst_monitors_x11.moc"
