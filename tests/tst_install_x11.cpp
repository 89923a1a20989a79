// The installed program under X: started by the launcher on the path, its window carries the
// class its desktop entry names, and its colour base beside the real executable works; the
// desktop's own launchers start it from its menu entry where PATH lacks the prefix.
#include "tests/support/InstallTools.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Home = u"/home/tester"_s;

// The program's main window, by its caption; 0 until it is shown.
qulonglong mainWindowOf(qint64 pid)
{
    const ProgramRun search = runProgram(u"xdotool"_s,
        { u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid),
            u"--name"_s, u"^Tintora 1\\.6$"_s });
    return search.ok ? search.output.split('\n').first().toULongLong() : 0;
}

bool xdotool(const QStringList &arguments)
{
    return runProgram(u"xdotool"_s, arguments).ok;
}

// A visible window of the program, by its caption, of any process; 0 while there is none.
qulonglong anyMainWindow()
{
    const ProgramRun search = runProgram(u"xdotool"_s,
        { u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--name"_s, u"^Tintora 1\\.6$"_s });
    return search.ok ? search.output.split('\n').first().toULongLong() : 0;
}

// The executable a running process was started from; empty once it has ended.
QString executableOf(qint64 pid)
{
    return QFileInfo(u"/proc/%1/exe"_s.arg(pid)).canonicalFilePath();
}

} // namespace

class tst_InstallX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void launcherRunsWithItsColorBase_data();
    void launcherRunsWithItsColorBase();
    void menuEntryStartsWithoutThePrefixOnPath_data();
    void menuEntryStartsWithoutThePrefixOnPath();
};

void tst_InstallX11::launcherRunsWithItsColorBase_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QByteArray>("saved"); // null: no base file

    QTest::newRow("per user") << Home + u"/.local"_s << QByteArray("C0FFEE\r\n");
    QTest::newRow("system-wide") << u"/usr"_s << QByteArray();
}

void tst_InstallX11::launcherRunsWithItsColorBase()
{
    QFETCH(QString, prefix);
    QFETCH(QByteArray, saved);

    QTemporaryDir stage;
    const ProgramRun install = installInto(stage.path(), prefix, Home);
    QVERIFY2(install.ok, install.output.constData());
    const QString root = stage.path() + prefix;
    const QString launcher = root + u'/' + BinDir + u"/tintora"_s;
    const QString base = programFolderIn(root) + u"/base.txt"_s;
    QCOMPARE(QFileInfo::exists(base), !saved.isNull());

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(launcher, {});
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });

    qulonglong window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = mainWindowOf(program.processId())) != 0, 20000);
    const QString id = QString::number(window);

    // Desktops on X11 find the window's entry by its class.
    const ProgramRun wmClass = runProgram(u"xprop"_s, { u"-id"_s, id, u"WM_CLASS"_s });
    QVERIFY2(wmClass.ok, wmClass.output.constData());
    const QRegularExpressionMatch names = QRegularExpression(uR"re(= "([^"]*)", "([^"]*)")re"_s)
                                              .match(QString::fromUtf8(wmClass.output));
    QVERIFY2(names.hasMatch(), wmClass.output.constData());
    QCOMPARE(names.captured(1), u"tintora"_s);
    const QHash<QString, QString> entry
        = readDesktopEntry(root + u'/' + DataDir + u"/applications/"_s + AppId + u".desktop"_s);
    QCOMPARE(names.captured(2), entry.value(u"StartupWMClass"_s));

    // Type a code into the code field, add it to the colour base and close with F2; closing
    // saves the base when there is one.
    QVERIFY(xdotool({ u"windowfocus"_s, u"--sync"_s, id }));
    QVERIFY(xdotool({ u"type"_s, u"--delay"_s, u"20"_s, u"c0ffee"_s }));
    QVERIFY(xdotool({ u"key"_s, u"ctrl+d"_s }));
    QVERIFY(xdotool({ u"key"_s, u"F2"_s }));
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QFile file(base);
    if (saved.isNull()) {
        QVERIFY(!file.exists());
    } else {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), saved);
    }
}

void tst_InstallX11::menuEntryStartsWithoutThePrefixOnPath_data()
{
    QTest::addColumn<QStringList>("launch"); // the launcher; the entry's id or file follows
    QTest::addColumn<bool>("byFile");
    QTest::addColumn<QString>("folder"); // the prefix, in a temporary folder

    // gtk-launch finds the entry by its id among the data folders, as menus do.
    const QStringList gtkLaunch { u"gtk-launch"_s };
    const QStringList gioLaunch { u"gio"_s, u"launch"_s };
    QTest::newRow("gtk-launch") << gtkLaunch << false << u"prefix"_s;
    QTest::newRow("gio launch") << gioLaunch << true << u"prefix"_s;
    // The command is quoted and escaped in the entry; the launcher takes it apart again.
    QTest::newRow("gtk-launch, quoted") << gtkLaunch << false << u"my apps $HOME"_s;
    QTest::newRow("gio launch, quoted") << gioLaunch << true << u"my apps $HOME"_s;
}

void tst_InstallX11::menuEntryStartsWithoutThePrefixOnPath()
{
    QFETCH(QStringList, launch);
    QFETCH(bool, byFile);
    QFETCH(QString, folder);

    // Installed for real, not staged: the entry names the command by its installed path.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString home = root.path() + u"/home"_s;
    const QString prefix = root.path() + u'/' + folder;
    const ProgramRun install = installInto(QString(), prefix, home);
    QVERIFY2(install.ok, install.output.constData());
    const QString entry = prefix + u'/' + DataDir + u"/applications/"_s + AppId + u".desktop"_s;
    QVERIFY(QFileInfo::exists(entry));
    const QString program = QFileInfo(prefix + u'/' + BinDir + u"/tintora"_s).canonicalFilePath();
    QVERIFY(!program.isEmpty());

    // A session as at a login where the prefix's bin folder was not on PATH: the system's
    // folders only, the entry found through the data folders as the desktop's menus find it.
    QProcessEnvironment session;
    const QProcessEnvironment test = QProcessEnvironment::systemEnvironment();
    for (const QString &kept : { u"DISPLAY"_s, u"XAUTHORITY"_s, u"DBUS_SESSION_BUS_ADDRESS"_s,
             u"LANG"_s, u"XDG_RUNTIME_DIR"_s }) {
        if (test.contains(kept))
            session.insert(kept, test.value(kept));
    }
    session.insert(u"HOME"_s, home);
    session.insert(u"PATH"_s, u"/usr/local/bin:/usr/bin:/bin"_s);
    session.insert(u"XDG_DATA_HOME"_s, home + u"/.local/share"_s);
    session.insert(u"XDG_DATA_DIRS"_s, prefix + u'/' + DataDir);

    QVERIFY2(anyMainWindow() == 0, "a window of the program is left from before");
    QProcess launcher;
    launcher.setProcessEnvironment(session);
    // The launcher's output into a file, not a pipe: the program it starts inherits it, and
    // would be ended by its first line of output once this side of a pipe were closed.
    const QString output = root.path() + u"/launcher-output.txt"_s;
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.setStandardOutputFile(output);
    launcher.start(launch.first(), launch.mid(1) << (byFile ? entry : AppId));
    QVERIFY(launcher.waitForFinished(20000));
    QFile said(output);
    QVERIFY(said.open(QIODevice::ReadOnly));
    QVERIFY2(launcher.exitStatus() == QProcess::NormalExit && launcher.exitCode() == 0,
        said.readAll().constData());

    qulonglong window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = anyMainWindow()) != 0, 20000);
    const QString id = QString::number(window);
    const ProgramRun owner = runProgram(u"xdotool"_s, { u"getwindowpid"_s, id });
    QVERIFY2(owner.ok, owner.output.constData());
    const qint64 pid = owner.output.trimmed().toLongLong();
    const auto stop = qScopeGuard([pid] {
        if (!executableOf(pid).isEmpty())
            runProgram(u"kill"_s, { QString::number(pid) });
    });
    QCOMPARE(executableOf(pid), program);

    QVERIFY(xdotool({ u"windowfocus"_s, u"--sync"_s, id }));
    QVERIFY(xdotool({ u"key"_s, u"F2"_s }));
    QTRY_VERIFY_WITH_TIMEOUT(executableOf(pid).isEmpty(), 20000);
    QTRY_COMPARE(anyMainWindow(), 0ULL);
}

QTEST_GUILESS_MAIN(tst_InstallX11)
#include "tst_install_x11.moc"
