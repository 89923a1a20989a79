// The windows under a real window manager (openbox): where the frames sit, the title,
// closing from the frame, the modal base window and the fixed size.
#include "base/Unit2.h"
#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "editor/Unit1.h"
#include "tests/support/BaseEntries.h"
#include "tests/support/Windows.h"
#include "tests/support/XTools.h"

#include <QColorDialog>
#include <QFile>
#include <QMoveEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The base file sits next to the test executable; init writes it before each test, cleanup deletes
// it, and the closing test reads it back to see what was saved.
QString basePath()
{
    return QCoreApplication::applicationDirPath() + u"/base.txt"_s;
}

// Available geometry leaves out panels and docks, so the centring checks measure against the area
// a window manager may actually place windows in.
QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window manager has framed the window: the frame is a window of its own.
bool framed(const QWidget &window)
{
    // Both conditions must hold: the frame extents property is set, and the frame rectangle (true)
    // differs from the client rectangle (false). A window that is only mapped, with no decoration
    // around it yet, fails the second test.
    const QString id = windowId(window);
    return !windowProperty(id, u"_NET_FRAME_EXTENTS"_s).isEmpty()
        && serverGeometry(id, true) != serverGeometry(id, false);
}

// This is a plain substring test on the property text, so asking for "_NET_WM_STATE_MAXIMIZED"
// also matches _MAXIMIZED_VERT and _MAXIMIZED_HORZ.
bool hasState(const QWidget &window, const QString &state)
{
    return windowProperty(windowId(window), u"_NET_WM_STATE"_s).contains(state);
}

// The client windows from bottom to top, as the window manager stacks them.
QStringList stacking()
{
    QStringList ids;
    // Each hexadecimal id in the list is rewritten in decimal (0x1a00003 becomes "27262979"), so
    // its position can be looked up with the ids windowId gives, as the stacking checks do.
    for (const QString &id : windowProperty(u"-root"_s, u"_NET_CLIENT_LIST_STACKING"_s)
                                 .split(u", "_s, Qt::SkipEmptyParts))
        ids << QString::number(id.toULongLong(nullptr, 16));
    return ids;
}

// Returns once the window manager has dealt with every request sent before: it handles
// them in order, and this one shows.
void waitForWindowManager(const QWidget &window)
{
    const QString id = windowId(window);
    // Toggling a harmless state is the probe. Once the state is seen to change, every request
    // queued before it has been handled.
    QVERIFY(runTool(u"wmctrl"_s, { u"-i"_s, u"-r"_s, id, u"-b"_s, u"add,above"_s }).ok);
    QTRY_VERIFY(hasState(window, u"_NET_WM_STATE_ABOVE"_s));
    // Removing the state again means the probe does not leave the window above others, and waiting
    // for it to vanish is a second barrier.
    QVERIFY(runTool(u"wmctrl"_s, { u"-i"_s, u"-r"_s, id, u"-b"_s, u"remove,above"_s }).ok);
    QTRY_VERIFY(!hasState(window, u"_NET_WM_STATE_ABOVE"_s));
}

// Records where a window's client area was each time it moved while on the screen. (While
// the window manager frames it, before it shows, Qt reports a position within the frame.)
class MoveRecorder : public QObject {
public:
    explicit MoveRecorder(QWidget &window)
        : m_window(window)
    {
        window.installEventFilter(this);
    }
    const QList<QPoint> &positions() const { return m_positions; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QWindow *handle = m_window.windowHandle();
        // Moves that come before the window is exposed are dropped. Without this, the in-frame
        // positions reported during framing would make the "never jumped" check fail.
        if (event->type() == QEvent::Move && handle && handle->isExposed())
            m_positions << m_window.geometry().topLeft();
        // Returning false lets the move event still reach the widget.
        return false;
    }

private:
    // Held by reference, so the window must outlive the recorder; the tests keep the recorder
    // local to one test function.
    QWidget &m_window;
    QList<QPoint> m_positions;
};

// Runs `act` once a modal window is shown, from inside its event loop; closes it after.
class WhenModal : public QObject {
public:
    explicit WhenModal(std::function<void(QWidget *)> act)
        : m_act(std::move(act))
    {
        // The modal's own event loop keeps running timers, so this poll fires from inside exec()
        // while the opener is blocked.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // Between the exec() starting and the window becoming visible, this tick does nothing
            // and waits for the next one.
            if (!modal || !modal->isVisible())
                return;
            // Stopped before act runs, because act's QTRY waits spin the event loop and would
            // otherwise re-enter this handler.
            m_timer.stop();
            m_act(modal);
            // Closing ends the modal's exec(), so the code that opened it can return. done is set
            // only after that.
            modal->close();
            m_done = true;
        });
        m_timer.start(5);
    }
    bool done() const { return m_done; }

private:
    std::function<void(QWidget *)> m_act;
    QTimer m_timer;
    bool m_done = false;
};

} // namespace

class tst_DesktopX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void mainWindowFrameIsCentred();
    void colorDialogFrameIsPlaced();
    void titleIsTheProgramsName();
    void closingFromTheWindowManagerSaves_data();
    void closingFromTheWindowManagerSaves();
    void baseWindowIsModalAndStaysAbove();
    void mainWindowCannotBeMaximisedOrResized();

private:
    bool showFramed();

    // Owns both forms; form and form2 point into it and are cleared in cleanup once it is gone.
    std::unique_ptr<Windows> windows;
    TForm1 *form = nullptr;
    TForm2 *form2 = nullptr;
};

void tst_DesktopX11::initTestCase()
{
    QCoreApplication::setApplicationName(u"Tintora"_s);
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    // The root property is set only when a compliant window manager is running.
    QVERIFY2(!windowProperty(u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s).isEmpty(),
        "no window manager runs");
}

void tst_DesktopX11::init()
{
    QFile base(basePath());
    QVERIFY(base.open(QIODevice::WriteOnly));
    // One CRLF-terminated line, 8 bytes, written before Windows is constructed.
    QCOMPARE(base.write("FF0000\r\n"), 8);
    base.close();
    windows = std::make_unique<Windows>();
    form = &windows->form1;
    form2 = &windows->form2;
}

void tst_DesktopX11::cleanup()
{
    windows.reset();
    form2 = nullptr;
    form = nullptr;
    QFile::remove(basePath());
}

bool tst_DesktopX11::showFramed()
{
    // Gives the window manager up to 5 s to wrap the shown window in its frame.
    return showActive(form) && QTest::qWaitFor([this] { return framed(*form); }, 5000);
}

void tst_DesktopX11::mainWindowFrameIsCentred()
{
    // Installed before the window is shown, so every move after exposure gets recorded.
    MoveRecorder moves(*form);
    QVERIFY(showFramed());
    waitForWindowManager(*form);

    const QRect frame = serverGeometry(windowId(*form), true);
    const QRect screen = screenArea();
    const QPoint offCentre = frame.center() - screen.center();
    // One pixel of slack absorbs integer rounding: QRect centres truncate, so an odd difference in
    // width shifts the centre by half a pixel.
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
        qPrintable(u"frame %1,%2 %3x%4"_s.arg(frame.x())
                       .arg(frame.y())
                       .arg(frame.width())
                       .arg(frame.height())));
    // Placed before it appeared: it never jumped.
    const QPoint client = serverGeometry(windowId(*form), false).topLeft();
    // Every exposed position must equal the final client corner; an empty list passes as well.
    for (const QPoint &position : moves.positions())
        QCOMPARE(position, client);
}

void tst_DesktopX11::colorDialogFrameIsPlaced()
{
    QVERIFY(showFramed());
    QRect frame;
    // frame is filled by reference from inside the dialog's event loop; an invalid frame
    // afterwards means act never reached the end.
    const WhenModal check([&](QWidget *dialog) {
        QVERIFY(qobject_cast<QColorDialog *>(dialog));
        QTRY_VERIFY_WITH_TIMEOUT(framed(*dialog), 5000);
        waitForWindowManager(*dialog);
        frame = serverGeometry(windowId(*dialog), true);
    });
    const QPoint preview = form->Memo1->mapToGlobal(form->Memo1->rect().center());
    QVERIFY(movePointerTo(preview));
    // The click is sent only after Qt reports the pointer on the preview, so it cannot land where
    // the pointer was before.
    QTRY_COMPARE(QCursor::pos(), preview);
    QVERIFY(xdotool({ u"click"_s, u"1"_s }));
    QTRY_VERIFY(check.done());
    QVERIFY(frame.isValid());

    const QRect screen = screenArea();
    const QString shown = u"frame %1,%2 %3x%4"_s.arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height());
    // Horizontally centred; for example, with a 1024×768 area at 0,0 and a 300×400 frame, left
    // must be 362.
    QVERIFY2(qAbs(frame.left() - (screen.left() + (screen.width() - frame.width()) / 2)) <= 1,
        qPrintable(shown));
    // Vertically the frame sits at a third of the leftover height: (768−400)/3 = 122 in the same
    // example.
    QVERIFY2(qAbs(frame.top() - (screen.top() + (screen.height() - frame.height()) / 3)) <= 1,
        qPrintable(shown));
}

void tst_DesktopX11::titleIsTheProgramsName()
{
    QVERIFY(showFramed());
    const QString id = windowId(*form);
    // The expected text includes the quotes, as the property is printed.
    QCOMPARE(windowProperty(id, u"_NET_WM_NAME"_s), u"\"Tintora 1.6\""_s);
    QCOMPARE(windowProperty(id, u"WM_NAME"_s), u"\"Tintora 1.6\""_s);
    // The window manager names what it shows when it changes the title.
    const QString visible = windowProperty(id, u"_NET_WM_VISIBLE_NAME"_s);
    QVERIFY2(visible.isEmpty() || visible == u"\"Tintora 1.6\""_s, qPrintable(visible));
}

void tst_DesktopX11::closingFromTheWindowManagerSaves_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // The window manager's close button and Alt+F4 both send WM_DELETE_WINDOW.
    QTest::newRow("close request") << "wmctrl" << QStringList { u"-i"_s, u"-c"_s };
    QTest::newRow("Alt+F4") << "xdotool" << QStringList { u"key"_s, u"alt+F4"_s };
}

void tst_DesktopX11::closingFromTheWindowManagerSaves()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    QVERIFY(showFramed());
    form->color->setText(u"123456"_s);
    form->N4Click();
    if (program == u"wmctrl")
        arguments << windowId(*form);
    QVERIFY(runTool(program, arguments).ok);
    QTRY_VERIFY(!form->isVisible());
    // The original line must survive, with the typed colour appended after it.
    QCOMPARE(readAll(basePath()), QByteArray("FF0000\r\n123456\r\n"));
}

void tst_DesktopX11::baseWindowIsModalAndStaysAbove()
{
    QVERIFY(showFramed());
    bool checked = false;
    const WhenModal check([&](QWidget *modal) {
        QCOMPARE(modal, form2);
        QTRY_VERIFY_WITH_TIMEOUT(framed(*form2), 5000);
        QVERIFY(hasState(*form2, u"_NET_WM_STATE_MODAL"_s));
        const QString main = windowId(*form);
        const QString base = windowId(*form2);
        // stacking() lists windows bottom to top, so a higher index means the base window is drawn
        // over the main one.
        QTRY_VERIFY(stacking().indexOf(base) > stacking().indexOf(main));
        QCOMPARE(serverGeometry(base, true).topLeft(), QPoint(319, 235));

        // The user tries to bring the main window forward: the window manager's request,
        // then a click on its title bar.
        QVERIFY(runTool(u"wmctrl"_s, { u"-i"_s, u"-a"_s, main }).ok);
        waitForWindowManager(*form2);
        QVERIFY(stacking().indexOf(base) > stacking().indexOf(main));
        const QRect mainFrame = serverGeometry(main, true);
        const QRect mainClient = serverGeometry(main, false);
        QVERIFY(
            movePointerTo(QPoint(mainFrame.left() + 30, (mainFrame.top() + mainClient.top()) / 2)));
        QVERIFY(xdotool({ u"click"_s, u"1"_s }));
        waitForWindowManager(*form2);
        QVERIFY(stacking().indexOf(base) > stacking().indexOf(main));
        QVERIFY(form2->isVisible());
        // Reached only if every check above passed, since a failing QVERIFY returns from the
        // lambda early.
        checked = true;
    });
    QVERIFY(xdotool({ u"key"_s, u"ctrl+f"_s }));
    QTRY_VERIFY(check.done());
    QVERIFY(checked);
    // WhenModal closed the window after act; this waits for it to go.
    QTRY_VERIFY(!form2->isVisible());
}

void tst_DesktopX11::mainWindowCannotBeMaximisedOrResized()
{
    QVERIFY(showFramed());
    const QString id = windowId(*form);
    const QString allowed = windowProperty(id, u"_NET_WM_ALLOWED_ACTIONS"_s);
    for (const QString &action : { u"_NET_WM_ACTION_RESIZE"_s, u"_NET_WM_ACTION_MAXIMIZE_HORZ"_s,
             u"_NET_WM_ACTION_MAXIMIZE_VERT"_s })
        QVERIFY2(!allowed.contains(action), qPrintable(allowed));
    for (const QString &action : { u"_NET_WM_ACTION_CLOSE"_s, u"_NET_WM_ACTION_MINIMIZE"_s })
        QVERIFY2(allowed.contains(action), qPrintable(allowed));

    const QRect client = serverGeometry(id, false);
    const ToolRun hints = runTool(u"xprop"_s, { u"-id"_s, id, u"WM_NORMAL_HINTS"_s });
    const QString size = u"%1 by %2"_s.arg(client.width()).arg(client.height());
    // Equal minimum and maximum hints make the size fixed. A 420×300 client must show "minimum
    // size: 420 by 300" and "maximum size: 420 by 300".
    QVERIFY2(hints.output.contains("minimum size: " + size.toLatin1()), hints.output.constData());
    QVERIFY2(hints.output.contains("maximum size: " + size.toLatin1()), hints.output.constData());

    // What a user or another program would do to make it bigger.
    const QRect frame = serverGeometry(id, true);
    const QPoint title(frame.left() + 30, (frame.top() + client.top()) / 2);
    // In order: set the maximised states, move/resize with -1 keeping the position, a direct
    // resize, Alt+F10, a double click on the title bar, and a drag of the bottom-right corner by
    // 80×60.
    const QList<std::pair<QString, QStringList>> attempts = {
        { u"wmctrl"_s, { u"-i"_s, u"-r"_s, id, u"-b"_s, u"add,maximized_vert,maximized_horz"_s } },
        { u"wmctrl"_s, { u"-i"_s, u"-r"_s, id, u"-e"_s, u"0,-1,-1,500,400"_s } },
        { u"xdotool"_s, { u"windowsize"_s, id, u"500"_s, u"400"_s } },
        { u"xdotool"_s, { u"key"_s, u"alt+F10"_s } },
        { u"xdotool"_s,
            { u"mousemove"_s, QString::number(title.x()), QString::number(title.y()), u"click"_s,
                u"--repeat"_s, u"2"_s, u"1"_s } },
        { u"xdotool"_s,
            { u"mousemove"_s, QString::number(frame.right()), QString::number(frame.bottom()),
                u"mousedown"_s, u"1"_s, u"mousemove"_s, QString::number(frame.right() + 80),
                QString::number(frame.bottom() + 60), u"mouseup"_s, u"1"_s } },
    };
    for (const auto &[program, arguments] : attempts) {
        QVERIFY2(runTool(program, arguments).ok, qPrintable(arguments.join(u' ')));
        // Each attempt is flushed through the window manager before the size is compared, so a
        // late resize cannot slip past the check.
        waitForWindowManager(*form);
        QCOMPARE(serverGeometry(id, false).size(), client.size());
        QVERIFY(!hasState(*form, u"_NET_WM_STATE_MAXIMIZED"_s));
    }
    // Qt's own idea of the size must agree with the server's too.
    QCOMPARE(form->geometry().size(), client.size());
}

QTEST_MAIN(tst_DesktopX11)
#include "tst_desktop_x11.moc"
