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
#include "controls/Session.h"
#include "editor/Unit1.h"
#include "tests/support/BaseEntries.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/PortalTools.h"
#include "tests/support/Windows.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int Patience = 20000; // ms; the sanitizer build starts slowly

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
    const QRegularExpression mapped(u"ack_configure\\(.*wl_surface@\\d+\\.attach\\(wl_buffer@"_s,
        QRegularExpression::DotMatchesEverythingOption);
    QByteArray log;
    QDeadlineTimer deadline(Patience);
    while (!mapped.match(QString::fromUtf8(log)).hasMatch() && !deadline.hasExpired()
        && tintora.state() == QProcess::Running) {
        tintora.waitForReadyRead(100);
        log += tintora.readAllStandardError();
    }
    const QString requests = QString::fromUtf8(log);
    QVERIFY2(mapped.match(requests).hasMatch(), "the window was never shown");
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

QTEST_MAIN(tst_Wayland)
#include "tst_wayland.moc"
