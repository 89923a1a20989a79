// The program on Qt's wayland platform, on a headless Weston of the test's own: the windows,
// the menus, closing, picking through the portal, and the program itself started, shown and
// ended by a signal. Headless Weston has no input device, so nothing here can come from a
// user: key and mouse events are Qt's own, and the window is made active as the compositor
// would make it on a click.
#include "base/Unit2.h"
#include "controls/ColorPickPortal.h"
#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "controls/QtStartup.h"
#include "controls/RunEnd.h"
#include "controls/Session.h"
#include "editor/Unit1.h"
#include "tests/support/BaseEntries.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/PortalTools.h"
#include "tests/support/Windows.h"

#include <QApplication>
#include <QColorDialog>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr int Patience = 20000; // ms; the sanitizer build starts slowly
const QString AddThenWait = u"--add-then-wait"_s;
const QByteArray LastWords = "The Wayland connection broke. Did the Wayland compositor die?";

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Shown, and active as the compositor makes a window the user clicks: no seat here to click.
bool showActiveWithoutASeat(Windows &windows)
{
    if (!windows.show())
        return false;
    QApplication::setActiveWindow(&windows.form1);
    return QApplication::activeWindow() == &windows.form1;
}

// Reads the program's standard error until its window is shown: a buffer attached to its
// surface once the compositor has configured it (with WAYLAND_DEBUG=client). What was read.
QString untilShown(QProcess &program)
{
    const QRegularExpression mapped(u"ack_configure\\(.*wl_surface@\\d+\\.attach\\(wl_buffer@"_s,
        QRegularExpression::DotMatchesEverythingOption);
    QByteArray log;
    QDeadlineTimer deadline(Patience);
    while (!mapped.match(QString::fromUtf8(log)).hasMatch() && !deadline.hasExpired()
        && program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        log += program.readAllStandardError();
    }
    return QString::fromUtf8(log);
}

// A headless Weston of the test's own, which the test can take away while the suite's own
// compositor stays: the program under test runs on it.
class Compositor {
public:
    Compositor()
    {
        if (!m_runtime.isValid())
            return;
        QFile::setPermissions(m_runtime.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(u"weston"_s,
            { u"--backend=headless-backend.so"_s, u"--socket="_s + Socket, u"--idle-time=0"_s,
                u"--width=1024"_s, u"--height=768"_s,
                u"--log="_s + m_runtime.filePath(u"weston.log"_s) });
        QDeadlineTimer deadline(Patience);
        while (!QFile::exists(m_runtime.filePath(Socket)) && !deadline.hasExpired()
            && m_process.state() != QProcess::NotRunning)
            QThread::msleep(10);
    }
    ~Compositor() { end(SIGTERM); }

    bool ready() const { return QFile::exists(m_runtime.filePath(Socket)); }
    // What a program needs to run on it, and only on it.
    QProcessEnvironment clients() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DISPLAY"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
        environment.insert(u"WAYLAND_DISPLAY"_s, Socket);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        return environment;
    }
    void end(int signal)
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), signal);
        m_process.waitForFinished(Patience);
    }

private:
    static inline const QString Socket = u"tintora-going"_s;
    QTemporaryDir m_runtime;
    QProcess m_process;
};

// The helper of compositorGoneKeepsAddedCodes: the two windows with the hook main() makes,
// shown, `code` added; "added" on standard output, then the event loop until the end.
int addThenWait(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Tintora"_s);
    keepQtSettingsOffDisk();
    Windows windows;
    const ExitHook displayGone([&] { windows.form2.saveAtEnd(); });
    if (!windows.show())
        return 2;
    windows.form1.color->setText(QString::fromLatin1(argv[2]));
    windows.form1.N4->trigger();
    std::cout << "added" << std::endl;
    return application.exec();
}

} // namespace

class tst_Wayland : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void windowAtItsFixedSize();
    void menusAndShortcuts();
    void dialogsStandOverTheMainWindow_data();
    void dialogsStandOverTheMainWindow();
    void closingSavesTheBase_data();
    void closingSavesTheBase();
    void pickingThroughThePortal();
    void colorDialogWhereTheCompositorPutsIt();
    void programStartsShowsAndEndsOnASignal_data();
    void programStartsShowsAndEndsOnASignal();
    void displayGoneRunsTheActionOnTheGuiThread_data();
    void displayGoneRunsTheActionOnTheGuiThread();
    void compositorGoneSavesAsClosing_data();
    void compositorGoneSavesAsClosing();
    void compositorGoneKeepsAddedCodes_data();
    void compositorGoneKeepsAddedCodes();

private:
    QString basePath() const { return QCoreApplication::applicationDirPath() + u"/base.txt"_s; }
};

void tst_Wayland::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"wayland"_s);
    QCoreApplication::setApplicationName(u"Tintora"_s);
    QGuiApplication::setDesktopFileName(QStringLiteral(TINTORA_APP_ID));
    keepQtSettingsOffDisk();
    // The platform loads its buffer integration with the first window and may say how it
    // went (the sanitizer run leaves Mesa out): before the tests that fail on any warning.
    QWidget first;
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
}

void tst_Wayland::init()
{
    QVERIFY(writeAll(basePath(), "FF0000\r\n"));
}

void tst_Wayland::windowAtItsFixedSize()
{
    // Whatever the window does to place itself where Wayland lets the compositor place it
    // must not say so, nor change the size.
    QTest::failOnWarning(QRegularExpression(u"."_s));
    Windows windows;
    QVERIFY(showActiveWithoutASeat(windows));
    TForm1 &form = windows.form1;
    const QSize fixed(247, 239 + form.menuBar()->height());
    QCOMPARE(form.size(), fixed);
    QCOMPARE(form.minimumSize(), fixed);
    QCOMPARE(form.maximumSize(), fixed);
    // What the compositor is told: no size but this one.
    QCOMPARE(form.windowHandle()->minimumSize(), fixed);
    QCOMPARE(form.windowHandle()->maximumSize(), fixed);
    QCOMPARE(form.windowTitle(), u"Tintora 1.6"_s);
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    // Qt draws the title bar itself on Weston, around the client area.
    const QRect frame = form.frameGeometry();
    QVERIFY(frame.contains(form.geometry()));

    form.resize(400, 400);
    QTest::qWait(50);
    QCOMPARE(form.size(), fixed);
}

void tst_Wayland::menusAndShortcuts()
{
    Windows windows;
    QVERIFY(showActiveWithoutASeat(windows));
    TForm1 &form = windows.form1;
    QVERIFY(form.N3->menuAction()->isEnabled());

    // The menu opens as a popup of the window; its items work from the keyboard.
    form.N1->popup(form.mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(form.N1));
    QCOMPARE(form.N1->windowHandle()->transientParent(), form.windowHandle());
    form.N1->close();

    form.color->setText(u"ABCDEF"_s);
    QTest::keyClick(form.color, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(windows.form2.baseList().RowCount(), 3);
    QCOMPARE(windows.form2.baseList().cellText(1, 2), QByteArrayView("ABCDEF"));
    QCOMPARE(form.color->text(), u"ABCDEF"_s);

    int shown = 0;
    ModalAnswerer answerer([&](QWidget *modal) {
        if (modal == &windows.form2) {
            ++shown;
            windows.form2.close();
        }
    });
    QTest::keyClick(form.color, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(shown, 1);

    QTest::keyClick(form.color, Qt::Key_F2);
    QTRY_VERIFY(!form.isVisible());
}

void tst_Wayland::dialogsStandOverTheMainWindow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Просмотр базы") << "N5"
                                   << "Form2";
    QTest::newRow("О программе") << "About1"
                                 << "AboutBox";
}

void tst_Wayland::dialogsStandOverTheMainWindow()
{
    QFETCH(QString, action);
    QFETCH(QString, dialog);
    Windows windows;
    QVERIFY(showActiveWithoutASeat(windows));
    bool exposed = false;
    bool modalWindow = false;
    QWindow *parent = nullptr;
    ModalAnswerer answerer([&](QWidget *modal) {
        if (modal->objectName() != dialog)
            return;
        exposed = QTest::qWaitForWindowExposed(modal);
        parent = modal->windowHandle()->transientParent();
        modalWindow = QGuiApplication::modalWindow() == modal->windowHandle();
        modal->close();
    });
    // The menu comes to the active main window, which the dialog then stands over.
    QCOMPARE(QApplication::activeWindow(), &windows.form1);
    windows.form1.findChild<QAction *>(action)->trigger();
    QVERIFY(exposed);
    // The compositor keeps it above the main window, which takes no input meanwhile.
    QCOMPARE(parent, windows.form1.windowHandle());
    QVERIFY(modalWindow);
}

void tst_Wayland::closingSavesTheBase_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Выход") << "menu";
    // As the compositor's close button asks it.
    QTest::newRow("the compositor") << "compositor";
}

void tst_Wayland::closingSavesTheBase()
{
    QFETCH(QString, how);
    Windows windows;
    QVERIFY(showActiveWithoutASeat(windows));
    windows.form1.color->setText(u"00FF00"_s);
    windows.form1.N4->trigger();
    if (how == u"menu")
        windows.form1.N2->trigger();
    else
        windows.form1.windowHandle()->close();
    QTRY_VERIFY(!windows.form1.isVisible());
    QCOMPARE(readAll(basePath()), QByteArray("FF0000\r\n00FF00\r\n"));
}

void tst_Wayland::pickingThroughThePortal()
{
    QVERIFY(inWaylandSession());
    FakePortal fake({ u"--answer"_s, u"color=1,0.5,0"_s }, QStringLiteral(TINTORA_FAKE_PORTAL));
    QVERIFY(fake.ready());
    Windows windows;
    QVERIFY(showActiveWithoutASeat(windows));
    TForm1 &form = windows.form1;
    auto *portal = form.findChild<ColorPickPortal *>();
    QTRY_COMPARE(portal->support(), ColorPickPortal::Support::Available);

    const QPoint onPreview = form.Memo1->mapTo(&form, QPoint(20, 20));
    QTest::mousePress(form.windowHandle(), Qt::RightButton, {}, onPreview);
    QTest::mouseRelease(form.windowHandle(), Qt::RightButton, {}, onPreview);
    // Asked on the release.
    QTRY_COMPARE(fake.calls(u"PickColor"_s).size(), 1);
    QTRY_VERIFY(!portal->requestOpen());
    QCOMPARE(form.color->text(), u"FF8000"_s);
    // No X11 window to name: the portal is given no parent.
    QCOMPARE(fake.calls(u"PickColor"_s).constFirst().split(u' ').value(1), QString());
}

void tst_Wayland::colorDialogWhereTheCompositorPutsIt()
{
    // Placing it by its frame must neither warn nor keep it from showing and answering.
    QTest::failOnWarning(QRegularExpression(u"."_s));
    Windows windows;
    QVERIFY(showActiveWithoutASeat(windows));
    TForm1 &form = windows.form1;
    bool exposed = false;
    QWindow *parent = nullptr;
    ModalAnswerer answerer([&](QWidget *modal) {
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        if (!dialog)
            return;
        exposed = QTest::qWaitForWindowExposed(dialog);
        parent = dialog->windowHandle()->transientParent();
        dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QTest::mouseClick(
        form.windowHandle(), Qt::LeftButton, {}, form.Memo1->mapTo(&form, QPoint(20, 20)));
    QVERIFY(exposed);
    // Over the main window, as the compositor is told.
    QCOMPARE(parent, form.windowHandle());
    QCOMPARE(form.color->text(), u"123456"_s);
}

void tst_Wayland::programStartsShowsAndEndsOnASignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void tst_Wayland::programStartsShowsAndEndsOnASignal()
{
    QFETCH(int, signal);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath(u"tintora"_s);
    QVERIFY(QFile::copy(QStringLiteral(TINTORA_PROGRAM), program));
    // Line feeds only, the last line unended: a save rewrites it in the file's own form.
    QVERIFY(writeAll(folder.filePath(u"base.txt"_s), "FF0000\n00FF00"));

    QProcess tintora;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    // With Weston's text input, as a user's program runs.
    environment.remove(u"QT_IM_MODULE"_s);
    // The requests the program makes of the compositor, on standard error.
    environment.insert(u"WAYLAND_DEBUG"_s, u"client"_s);
    tintora.setProcessEnvironment(environment);
    tintora.start(program, {});
    QVERIFY(tintora.waitForStarted(Patience));

    // Shown: a buffer attached to its surface once the compositor has configured it.
    const QString requests = untilShown(tintora);
    QVERIFY2(requests.contains(u".attach(wl_buffer@"_s), "the window was never shown");
    QVERIFY(requests.contains(u".set_title(\"Tintora 1.6\")"_s));
    QVERIFY(requests.contains(u".set_app_id(\"" TINTORA_APP_ID "\")"_s));
    const auto size = [&](const char *request) {
        const auto match = QRegularExpression(QLatin1String(request) + u"\\((\\d+), (\\d+)\\)"_s)
                               .match(requests);
        return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt())
                                : QSize();
    };
    // The fixed size, the same as on X11: the client area and the menu bar.
    QVERIFY(size("set_min_size").isValid());
    QCOMPARE(size("set_min_size"), size("set_max_size"));
    QCOMPARE(size("set_min_size").width(), 247);
    QVERIFY(size("set_min_size").height() > 239);

    QVERIFY(::kill(pid_t(tintora.processId()), signal) == 0);
    QVERIFY(tintora.waitForFinished(Patience));
    QCOMPARE(tintora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tintora.exitCode(), 128 + signal);
    QCOMPARE(readAll(folder.filePath(u"base.txt"_s)), QByteArray("FF0000\r\n00FF00\r\n"));
}

void tst_Wayland::displayGoneRunsTheActionOnTheGuiThread_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("the plugin's frame event thread") << "thread";
    QTest::newRow("the GUI thread") << "gui";
    QTest::newRow("a thread, the hook gone first") << "gone";
}

// Qt's wayland plugin says its last words on the thread that found the compositor gone, then
// ends the process; here the words are said, and nothing ends.
void tst_Wayland::displayGoneRunsTheActionOnTheGuiThread()
{
    QFETCH(QString, from);
    const std::thread::id gui = std::this_thread::get_id();
    std::atomic<int> runs = 0;
    std::atomic<bool> ranOnGui = false;
    std::atomic<bool> ended = false;
    auto hook = std::make_unique<ExitHook>([&] {
        ++runs;
        ranOnGui = std::this_thread::get_id() == gui;
        QThread::msleep(50);
        ended = true;
    });
    if (from == u"gui") {
        qWarning("%s", LastWords.constData());
        QCOMPARE(runs.load(), 1);
        QVERIFY(ranOnGui);
        return;
    }

    std::atomic<bool> returned = false;
    std::atomic<bool> endedFirst = false;
    std::thread plugin([&] {
        qWarning("%s", LastWords.constData());
        endedFirst = ended.load();
        returned = true;
    });
    // Held there while the GUI thread is busy.
    QThread::msleep(200);
    QVERIFY(!returned);
    if (from == u"gone") {
        hook.reset();
        plugin.join();
        QCOMPARE(runs.load(), 0);
        return;
    }
    QTRY_VERIFY(returned);
    plugin.join();
    QCOMPARE(runs.load(), 1);
    QVERIFY(ranOnGui);
    QVERIFY(endedFirst);
    // Once is all: the plugin's other thread says the same.
    qWarning("%s", LastWords.constData());
    QCOMPARE(runs.load(), 1);
}

void tst_Wayland::compositorGoneSavesAsClosing_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("changedThere");
    QTest::addColumn<QByteArray>("saved");

    // Line feeds only, the last line unended: the save rewrites the file in its own form.
    const QByteArray own("FF0000\r\n00FF00\r\n");
    QTest::newRow("compositor ended") << SIGTERM << false << own;
    QTest::newRow("compositor killed") << SIGKILL << false << own;
    QTest::newRow("compositor killed, the file changed by another copy")
        << SIGKILL << true << own + "ABCDEF\r\n";
}

// The program on a compositor of the test's own, which then goes away.
void tst_Wayland::compositorGoneSavesAsClosing()
{
    QFETCH(int, signal);
    QFETCH(bool, changedThere);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath(u"tintora"_s);
    const QString base = folder.filePath(u"base.txt"_s);
    QVERIFY(QFile::copy(QStringLiteral(TINTORA_PROGRAM), program));
    QVERIFY(writeAll(base, "FF0000\n00FF00"));
    Compositor compositor;
    QVERIFY(compositor.ready());

    QProcess tintora;
    QProcessEnvironment environment = compositor.clients();
    environment.insert(u"WAYLAND_DEBUG"_s, u"client"_s);
    tintora.setProcessEnvironment(environment);
    tintora.start(program, {});
    QVERIFY(tintora.waitForStarted(Patience));
    QVERIFY2(untilShown(tintora).contains(u".attach(wl_buffer@"_s), "the window was never shown");
    if (changedThere)
        QVERIFY(writeAll(base, "FF0000\r\n00FF00\r\nABCDEF\r\n"));

    compositor.end(signal);
    QVERIFY(tintora.waitForFinished(Patience));
    QCOMPARE(tintora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tintora.exitCode(), 1);
    QVERIFY2(tintora.readAllStandardError().contains(LastWords), "ended some other way");
    QTEST(readAll(base), "saved");
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList({ u"base.txt"_s, u"tintora"_s }));
}

void tst_Wayland::compositorGoneKeepsAddedCodes_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("compositor ended") << SIGTERM;
    QTest::newRow("compositor killed") << SIGKILL;
}

// The windows as main() makes them, in a process of their own on a compositor of the test's
// own: a code added, then the compositor goes.
void tst_Wayland::compositorGoneKeepsAddedCodes()
{
    QFETCH(int, signal);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString helper = folder.filePath(u"tst_wayland"_s);
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), helper));
    QVERIFY(writeAll(folder.filePath(u"base.txt"_s), "FF0000\r\n"));
    Compositor compositor;
    QVERIFY(compositor.ready());

    QProcess windows;
    windows.setProcessEnvironment(compositor.clients());
    windows.start(helper, { AddThenWait, u"ABCDEF"_s });
    QVERIFY(windows.waitForStarted(Patience));
    QByteArray said;
    while (!said.contains("added\n") && windows.waitForReadyRead(Patience))
        said += windows.readAllStandardOutput();
    QCOMPARE(said, QByteArray("added\n"));

    compositor.end(signal);
    QVERIFY(windows.waitForFinished(Patience));
    QCOMPARE(windows.exitStatus(), QProcess::NormalExit);
    QCOMPARE(windows.exitCode(), 1);
    QVERIFY(windows.readAllStandardError().contains(LastWords));
    QCOMPARE(readAll(folder.filePath(u"base.txt"_s)), QByteArray("FF0000\r\nABCDEF\r\n"));
}

int main(int argc, char *argv[])
{
    if (argc == 3 && QLatin1StringView(argv[1]) == AddThenWait)
        return addThenWait(argc, argv);
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    tst_Wayland test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_wayland.moc"
