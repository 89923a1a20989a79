// The installed program under X: started by the launcher on the path, its window carries the
// class its desktop entry names, and its colour base beside the real executable works.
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

} // namespace

class tst_InstallX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void launcherRunsWithItsColorBase_data();
    void launcherRunsWithItsColorBase();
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

QTEST_GUILESS_MAIN(tst_InstallX11)
#include "tst_install_x11.moc"
