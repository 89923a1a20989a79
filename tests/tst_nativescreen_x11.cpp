// The screen straight from the X server: reads together, and the program's own window moving
// with no news of its own places handed to Qt again.
#include "controls/NativeScreen.h"
#include "controls/PixelSource.h"
#include "tests/support/PatternWindow.h"
#include "tests/support/XTools.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Counts the moves the platform tells a window of.
class PlatformNews : public QObject {
public:
    // Installs itself as the window's event filter on construction.
    explicit PlatformNews(QWindow *window) { window->installEventFilter(this); }
    int moves = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Spontaneous moves are those reported by the window system; moves that Qt generates
        // itself after a setGeometry call are not counted.
        if (event->spontaneous() && event->type() == QEvent::Move)
            ++moves;
        // Every event is passed on, so counting never changes what the window receives.
        return QObject::eventFilter(watched, event);
    }
};

// The program's own window that follows the pointer, as the magnifier is made.
class OwnWindow : public QWidget {
public:
    // The flags make a frameless, always-on-top tooltip window that takes neither input nor focus.
    OwnWindow()
        : QWidget(nullptr,
            Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
    {
        // Showing the window must not activate it, so focus stays where it was.
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
};

// The window's place on the X server, in its pixels.
QRect placeOnServer(const QWidget &window)
{
    return serverGeometry(windowId(window), false);
}

QRect inServerPixels(const QRect &geometry, qreal ratio)
{
    // The corner and size are each multiplied by the ratio and rounded, e.g. (100, 100, 120, 120)
    // at 1.5 gives (150, 150, 180, 180).
    return QRect(geometry.topLeft() * ratio, geometry.size() * ratio);
}

} // namespace

class tst_NativeScreenX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void readTogetherGivesWhatReadsGive();
    void ownPlacesAreNotToldToQtAgain();
    void ownPlacesOnScaledScreen_data();
    void ownPlacesOnScaledScreen();
    void otherChangesReachQt_data();
    void otherChangesReachQt();
};

void tst_NativeScreenX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
}

void tst_NativeScreenX11::readTogetherGivesWhatReadsGive()
{
    PatternWindow pattern;
    pattern.setGeometry(40, 40, 300, 200);
    pattern.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pattern));
    const std::unique_ptr<NativeScreen> screen = NativeScreen::open();
    QVERIFY(screen);
    QVERIFY(!screen->readableArea(QRect(0, 0, 1280, 1024)).isEmpty());
    const QPoint origin = placeOnServer(pattern).topLeft();
    // The window can be exposed before its pixels reach the screen, so this waits until one pixel
    // matches the pattern.
    QTRY_COMPARE(screen->read(QRect(origin + QPoint(7, 5), QSize(1, 1))).pixel(0, 0),
        PatternWindow::at(7, 5));
    // The first two areas are identical. Results must still come one per area, in order, and
    // include single pixels, a square, a tall strip and a wide strip.
    const QList<QRect> areas { QRect(origin + QPoint(10, 10), QSize(1, 1)),
        QRect(origin + QPoint(10, 10), QSize(1, 1)), QRect(origin + QPoint(3, 4), QSize(15, 15)),
        QRect(origin + QPoint(100, 20), QSize(5, 122)),
        QRect(origin + QPoint(0, 150), QSize(120, 3)) };
    const QList<QImage> together = screen->readTogether(areas);
    QCOMPARE(together.size(), areas.size());
    for (qsizetype index = 0; index < areas.size(); ++index) {
        QCOMPARE(together[index], screen->read(areas[index]));
        const QPoint corner = areas[index].topLeft() - origin;
        QCOMPARE(together[index].pixel(0, 0), PatternWindow::at(corner));
    }
}

void tst_NativeScreenX11::ownPlacesAreNotToldToQtAgain()
{
    ScreenPixels pixels;
    OwnWindow window;
    window.setFixedSize(120, 120);
    pixels.showOwnWindow(window, QRect(100, 100, 120, 120));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const qreal ratio = window.devicePixelRatioF();
    // Waits for the first place to show on the server, then 50 ms so that news of the initial show
    // arrives before counting starts.
    QTRY_COMPARE(placeOnServer(window), inServerPixels(QRect(100, 100, 120, 120), ratio));
    QTest::qWait(50);
    PlatformNews news(window.windowHandle());
    // Moves of a pixel or two, as a pick makes them, and a jump; each in turn, and several
    // before the server has told of the first.
    const QPoint places[] = { QPoint(101, 100), QPoint(103, 101), QPoint(400, 300),
        QPoint(401, 301), QPoint(402, 303), QPoint(405, 303) };
    for (int place = 0; place < 6; ++place) {
        const QRect geometry(places[place], QSize(120, 120));
        pixels.showOwnWindow(window, geometry);
        // Only the first two moves wait for the server. The last four are sent back to back, so
        // several are pending at once.
        if (place < 2) {
            QTRY_COMPARE(placeOnServer(window), inServerPixels(geometry, ratio));
            QTest::qWait(20);
        }
    }
    const QRect last(places[5], QSize(120, 120));
    QTRY_COMPARE(placeOnServer(window), inServerPixels(last, ratio));
    // Gives late reports from the server time to arrive before the count is read.
    QTest::qWait(100);
    // None of the six moves may come back as a spontaneous Move, yet Qt's window and the widget
    // must both end at the last place.
    QCOMPARE(news.moves, 0);
    QCOMPARE(window.windowHandle()->geometry(), last);
    QCOMPARE(window.geometry(), last);
}

void tst_NativeScreenX11::ownPlacesOnScaledScreen_data()
{
    QTest::addColumn<QString>("scale");
    QTest::newRow("2") << "2";
    QTest::newRow("1.5") << "1.5";
}

void tst_NativeScreenX11::ownPlacesOnScaledScreen()
{
    QFETCH(QString, scale);
    // A scale applies from a program's start.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_SCALE_FACTOR is read at startup, so this same test binary is run as a child process with
    // the scale set, running only the two functions named. Merged output makes the child's log the
    // failure message.
    environment.insert(u"QT_SCALE_FACTOR"_s, scale);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { u"ownPlacesAreNotToldToQtAgain"_s, u"otherChangesReachQt"_s });
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(120000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
        child.readAll().constData());
}

void tst_NativeScreenX11::otherChangesReachQt_data()
{
    QTest::addColumn<QRect>("changed"); // in the X server's pixels
    QTest::newRow("moved elsewhere") << QRect(300, 200, 120, 120);
    QTest::newRow("moved back to a place of its own before") << QRect(100, 100, 120, 120);
    QTest::newRow("resized in place") << QRect(110, 100, 80, 60);
}

void tst_NativeScreenX11::otherChangesReachQt()
{
    QFETCH(QRect, changed);

    ScreenPixels pixels;
    OwnWindow window;
    pixels.showOwnWindow(window, QRect(100, 100, 120, 120));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const qreal ratio = window.devicePixelRatioF();
    // The window is moved off its first place, so the "moved back" row returns it to an earlier
    // place of its own.
    pixels.showOwnWindow(window, QRect(110, 100, 120, 120));
    QTRY_COMPARE(placeOnServer(window), inServerPixels(QRect(110, 100, 120, 120), ratio));
    // Another client changes it: the window and the widget follow.
    const QRect onServer = inServerPixels(changed, ratio);
    const QString id = windowId(window);
    // The geometry is changed by another X client in server pixels; Qt's window and the widget
    // must then report the same change in logical pixels.
    QVERIFY(xdotool(
        { u"windowmove"_s, id, QString::number(onServer.x()), QString::number(onServer.y()) }));
    QVERIFY(xdotool({ u"windowsize"_s, id, QString::number(onServer.width()),
        QString::number(onServer.height()) }));
    QTRY_COMPARE(window.windowHandle()->geometry(), changed);
    QTRY_COMPARE(window.geometry(), changed);
}

QTEST_MAIN(tst_NativeScreenX11)
#include "tst_nativescreen_x11.moc"
