// The colour base across real processes: the program, copied with a base.txt of its own into
// a folder, runs on an X server of the test's own and is driven with xdotool; then it is ended
// by a signal, by its X server going away, or by closing, and the file is read.
#include "tests/support/BaseEntries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Patience = 20000; // ms; the sanitizer build starts slowly

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An X server of the test's own on a free display, which the test can take away.
class XServer {
public:
    XServer()
    {
        // Xvfb picks the display itself and writes its number to standard output.
        m_process.start(u"Xvfb"_s,
            { u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"800x600x24"_s, u"-nolisten"_s,
                u"tcp"_s, u"-noreset"_s });
        if (!m_process.waitForStarted())
            return;
        QByteArray number;
        while (!number.endsWith('\n') && m_process.waitForReadyRead(Patience))
            number += m_process.readAllStandardOutput();
        if (number.endsWith('\n'))
            m_display = u':' + QString::fromLatin1(number.trimmed());
    }
    ~XServer() { stop(); }

    QString display() const { return m_display; }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(Patience))
            m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QString m_display;
};

// The program with its own base.txt beside it, in a folder of its own, on the given server;
// as `user` where one is given ("uid:gid:groups", as setpriv takes them), with a runtime and
// home folder of that user's.
class Program {
public:
    Program(const QString &folder, const QString &display, const QString &user = {})
        : m_folder(folder)
    {
        const QString copy = folder + u"/tintora"_s;
        if (!QFile::exists(copy))
            QFile::copy(QStringLiteral(TINTORA_PROGRAM), copy);
        const QStringList ids = user.split(u':');
        if (!user.isEmpty())
            ::chown(QFile::encodeName(m_runtime.path()).constData(), ids.value(0).toUInt(),
                ids.value(1).toUInt());
        QFile::setPermissions(m_runtime.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Only what the program is to see: the test's display, nothing of the caller's session.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : { u"XAUTHORITY"_s, u"WAYLAND_DISPLAY"_s, u"SESSION_MANAGER"_s,
                 u"DBUS_SESSION_BUS_ADDRESS"_s, u"QT_QPA_PLATFORMTHEME"_s })
            environment.remove(name);
        environment.insert(u"DISPLAY"_s, display);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
        if (!user.isEmpty())
            environment.insert(u"HOME"_s, m_runtime.path());
        m_tools.insert(u"DISPLAY"_s, display);
        m_process.setProcessEnvironment(environment);
        if (user.isEmpty()) {
            m_process.start(copy, {});
        } else {
            m_process.start(u"setpriv"_s,
                { u"--reuid="_s + ids.value(0), u"--regid="_s + ids.value(1),
                    ids.value(2).isEmpty() ? u"--clear-groups"_s : u"--groups="_s + ids.value(2),
                    u"--"_s, copy });
        }
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The program's own process, also where setpriv started it (setpriv becomes it).
    qint64 pid() const { return m_process.processId(); }

    // Waits for the window with this title to be shown; its id, or empty.
    QString window(const QString &title)
    {
        const std::optional<QByteArray> found
            = xdotool({ u"search"_s, u"--sync"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s,
                QString::number(pid()), u"--name"_s, u'^' + title + u'$' });
        return QString::fromLatin1(found.value_or(QByteArray()).split('\n').value(0).trimmed());
    }

    // Waits for a window with this title that is not `other` (one that may still be going).
    QString newWindow(const QString &title, const QString &other)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < Patience) {
            const std::optional<QByteArray> found
                = xdotool({ u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s,
                    QString::number(pid()), u"--name"_s, u'^' + title + u'$' });
            for (const QByteArray &id : found.value_or(QByteArray()).split('\n')) {
                if (!id.trimmed().isEmpty() && QString::fromLatin1(id.trimmed()) != other)
                    return QString::fromLatin1(id.trimmed());
            }
            QThread::msleep(20);
        }
        return {};
    }

    // Gives the main window the keyboard (there is no window manager) and presses keys there.
    bool keys(const QStringList &keys)
    {
        const QString main = window(u"Tintora 1.6"_s);
        return !main.isEmpty() && xdotool({ u"windowfocus"_s, u"--sync"_s, main })
            && xdotool(QStringList { u"key"_s } + keys);
    }
    // Keys for whatever window has the keyboard now, a modal one for instance.
    bool keysHere(const QStringList &keys)
    {
        return xdotool(QStringList { u"key"_s } + keys).has_value();
    }

    // Adds a code with Ctrl+D; the base window is open afterwards, which shows that the
    // keys before have been handled.
    bool addCode(const QString &typed)
    {
        return keys({ u"ctrl+a"_s }) && xdotool({ u"type"_s, typed })
            && keysHere({ u"ctrl+d"_s, u"ctrl+f"_s }) && !window(u"База цветов"_s).isEmpty();
    }

    // Closes the base window with Esc and waits until it is gone, so that the main window
    // takes keys again.
    bool closeBaseWindow()
    {
        if (!keysHere({ u"Escape"_s }))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < Patience) {
            const std::optional<QByteArray> found
                = xdotool({ u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s,
                    QString::number(pid()), u"--name"_s, u"^База цветов$"_s });
            if (found.value_or(QByteArray()).trimmed().isEmpty())
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    bool signal(int number) { return ::kill(pid_t(pid()), number) == 0; }

    // Waits for the end; the exit code, or -1 while it runs or after a crash.
    int finished(int patience = Patience)
    {
        if (!m_process.waitForFinished(patience) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    // The tool's output; none when it fails.
    std::optional<QByteArray> xdotool(const QStringList &arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"XAUTHORITY"_s);
        environment.insert(u"DISPLAY"_s, m_tools.value(u"DISPLAY"_s));
        tool.setProcessEnvironment(environment);
        tool.start(u"xdotool"_s, arguments);
        if (!tool.waitForFinished(Patience) || tool.exitStatus() != QProcess::NormalExit
            || tool.exitCode() != 0) {
            tool.kill();
            tool.waitForFinished();
            return std::nullopt;
        }
        return tool.readAllStandardOutput();
    }

    QString m_folder;
    QTemporaryDir m_runtime;
    QHash<QString, QString> m_tools;
    QProcess m_process;
};

// A base file of `codes` distinct colour codes, as the program writes it.
QByteArray codesFile(int codes)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(codes) * 8);
    for (int i = 0; i < codes; ++i)
        bytes += QByteArray::number(i, 16).rightJustified(6, '0').toUpper() + "\r\n";
    return bytes;
}

// Sets the owner, group and mode of `path`.
bool own(const QString &path, uint user, uint group, uint mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), user, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

} // namespace

class tst_BaseProcesses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signalSavesAsClosing_data();
    void signalSavesAsClosing();
    void signalAfterAFailedLoadWritesNothing();
    void displayGoneSavesAsClosing();
    void twoCopiesKeepEachOthersChanges();
    void closingThatCannotSaveEndsOnTheSecondTry();
    void copiesEndingTogetherKeepEveryAddition_data();
    void copiesEndingTogetherKeepEveryAddition();
    void movedFolderIsSavedWhereItIsNow_data();
    void movedFolderIsSavedWhereItIsNow();
    void sharedBaseAsTheReadmeSetsItUp_data();
    void sharedBaseAsTheReadmeSetsItUp();
};

void tst_BaseProcesses::signalSavesAsClosing_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void tst_BaseProcesses::signalSavesAsClosing()
{
    QFETCH(int, signal);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeAll(folder.filePath(u"base.txt"_s), "FF0000\n"));
    XServer server;
    QVERIFY(!server.display().isEmpty());
    Program program(folder.path(), server.display());
    QVERIFY(program.addCode(u"aaaaaa"_s));

    // Sent while the base window is shown, in its own event loop.
    QVERIFY(program.signal(signal));
    QCOMPARE(program.finished(), 128 + signal);
    QCOMPARE(readAll(folder.filePath(u"base.txt"_s)), QByteArray("FF0000\r\nAAAAAA\r\n"));
}

void tst_BaseProcesses::signalAfterAFailedLoadWritesNothing()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString base = folder.filePath(u"base.txt"_s);
    // Reading the process's own memory at offset 0 fails with EIO.
    QVERIFY(QFile::link(u"/proc/self/mem"_s, base));
    XServer server;
    QVERIFY(!server.display().isEmpty());
    Program program(folder.path(), server.display());
    QVERIFY(!program.window(u"Tintora"_s).isEmpty()); // the error box, before the main window

    QVERIFY(program.signal(SIGTERM));
    QCOMPARE(program.finished(), 128 + SIGTERM);
    QCOMPARE(QFileInfo(base).symLinkTarget(), u"/proc/self/mem"_s);
}

void tst_BaseProcesses::displayGoneSavesAsClosing()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeAll(folder.filePath(u"base.txt"_s), "FF0000\r\n"));
    XServer server;
    QVERIFY(!server.display().isEmpty());
    Program program(folder.path(), server.display());
    QVERIFY(program.addCode(u"bbbbbb"_s));

    server.stop();
    QCOMPARE(program.finished(), 1);
    QVERIFY2(program.errors().contains("The X11 connection broke"), "ended some other way");
    QCOMPARE(readAll(folder.filePath(u"base.txt"_s)), QByteArray("FF0000\r\nBBBBBB\r\n"));
}

void tst_BaseProcesses::twoCopiesKeepEachOthersChanges()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString base = folder.filePath(u"base.txt"_s);
    QVERIFY(writeAll(base, "FF0000\r\n00FF00\r\n"));
    XServer server;
    QVERIFY(!server.display().isEmpty());
    Program first(folder.path(), server.display());
    Program second(folder.path(), server.display());

    // The first adds a code and deletes the first entry, the second adds a code.
    QVERIFY(first.addCode(u"aaaaaa"_s));
    QVERIFY(first.keysHere({ u"Tab"_s, u"Return"_s, u"Escape"_s }));
    QVERIFY(second.addCode(u"bbbbbb"_s));
    QVERIFY(second.keysHere({ u"Escape"_s }));

    QVERIFY(first.keys({ u"F2"_s }));
    QCOMPARE(first.finished(), 0);
    QCOMPARE(readAll(base), QByteArray("00FF00\r\nAAAAAA\r\n"));
    QVERIFY(second.keys({ u"F2"_s }));
    QCOMPARE(second.finished(), 0);
    QCOMPARE(readAll(base), QByteArray("00FF00\r\nAAAAAA\r\nBBBBBB\r\n"));
}

// A closing that cannot save keeps the window open once and ends the program the second
// time; the end is a normal one, so nothing tries to save again as the process exits.
void tst_BaseProcesses::closingThatCannotSaveEndsOnTheSecondTry()
{
    QTemporaryDir folder;
    QTemporaryDir readOnly;
    QVERIFY(folder.isValid() && readOnly.isValid());
    const QByteArray mountPoint = QFile::encodeName(readOnly.path());
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("Mounting a read-only file system needs root");
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    QVERIFY(writeAll(readOnly.filePath(u"base.txt"_s), "FF0000\r\n"));
    QCOMPARE(::mount("tmpfs", mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    QVERIFY(QFile::link(readOnly.filePath(u"base.txt"_s), folder.filePath(u"base.txt"_s)));

    XServer server;
    QVERIFY(!server.display().isEmpty());
    Program program(folder.path(), server.display());
    QVERIFY(program.addCode(u"aaaaaa"_s));
    QVERIFY(program.keysHere({ u"Escape"_s }));
    QString box;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVERIFY(program.keys({ u"F2"_s }));
        box = program.newWindow(u"Tintora"_s, box); // "File access denied."
        QVERIFY(!box.isEmpty());
        QVERIFY(program.keysHere({ u"Return"_s }));
    }
    QCOMPARE(program.finished(), 0);
    QCOMPARE(program.errors().count("Tintora:"), 0);
    QCOMPARE(readAll(folder.filePath(u"base.txt"_s)), QByteArray("FF0000\r\n"));
}

void tst_BaseProcesses::copiesEndingTogetherKeepEveryAddition_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("linked"); // each in a folder of its own, base.txt a link to one file
    QTest::addColumn<int>("codes");   // in the base at the start

    // Each save reads and writes some MB, so that they overlap; docs/benchmarks.md has the
    // run with ten copies on 16 MB.
    QTest::newRow("ten copies in one folder") << 10 << false << 250'000;
    QTest::newRow("two folders linking one base") << 2 << true << 250'000;
    QTest::newRow("four folders linking one base") << 4 << true << 250'000;
}

// Every copy adds a code of its own, then all are sent SIGTERM at once.
void tst_BaseProcesses::copiesEndingTogetherKeepEveryAddition()
{
    QFETCH(int, copies);
    QFETCH(bool, linked);
    QFETCH(int, codes);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString base = folder.filePath(u"base.txt"_s);
    const QByteArray start = codesFile(codes);
    QVERIFY(writeAll(base, start));
    XServer server;
    QVERIFY(!server.display().isEmpty());

    std::vector<std::unique_ptr<Program>> programs;
    QSet<QByteArray> added;
    for (int copy = 0; copy < copies; ++copy) {
        QString own = folder.path();
        if (linked) {
            own = folder.filePath(u"copy%1"_s.arg(copy));
            QVERIFY(QDir(folder.path()).mkdir(u"copy%1"_s.arg(copy)));
            QVERIFY(QFile::link(base, own + u"/base.txt"_s));
        }
        programs.push_back(std::make_unique<Program>(own, server.display()));
        const QByteArray code = "ABC" + QByteArray::number(copy).rightJustified(3, '0');
        QVERIFY(programs.back()->addCode(QString::fromLatin1(code)));
        added.insert(code);
    }
    for (const auto &program : programs)
        QVERIFY(program->signal(SIGTERM));
    // They save in turn: the last may wait for all the others.
    for (const auto &program : programs)
        QCOMPARE(program->finished(Patience * copies), 128 + SIGTERM);

    const QByteArray saved = readAll(base);
    QVERIFY(saved.startsWith(start));
    const QList<QByteArray> tail = saved.mid(start.size()).split('\n');
    QCOMPARE(tail.size(), copies + 1);
    QSet<QByteArray> found;
    for (const QByteArray &line : tail.first(copies))
        found.insert(line.chopped(1));
    QCOMPARE(found, added);
    QCOMPARE(QDir(folder.path()).entryList({ u"base.txt.*"_s }, QDir::AllEntries | QDir::Hidden),
        QStringList());
}

void tst_BaseProcesses::movedFolderIsSavedWhereItIsNow_data()
{
    QTest::addColumn<QString>("movedTo");

    QTest::newRow("renamed") << u"renamed"_s;
    QTest::newRow("moved into another folder") << u"other/moved"_s;
}

// The program's folder is renamed or moved while it runs; closing saves where it is now.
void tst_BaseProcesses::movedFolderIsSavedWhereItIsNow()
{
    QFETCH(QString, movedTo);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkpath(u"program"_s));
    QVERIFY(QDir(folder.path()).mkpath(u"other"_s));
    QVERIFY(writeAll(folder.filePath(u"program/base.txt"_s), "FF0000\r\n"));
    XServer server;
    QVERIFY(!server.display().isEmpty());
    Program program(folder.filePath(u"program"_s), server.display());
    QVERIFY(program.addCode(u"aaaaaa"_s));
    QVERIFY(program.closeBaseWindow());

    QVERIFY(QDir(folder.path()).rename(u"program"_s, movedTo));
    QVERIFY(program.keys({ u"F2"_s }));
    QCOMPARE(program.finished(), 0);
    QCOMPARE(program.errors().count("Tintora:"), 0);
    QCOMPARE(
        readAll(folder.filePath(movedTo + u"/base.txt"_s)), QByteArray("FF0000\r\nAAAAAA\r\n"));
    QVERIFY(!QFileInfo::exists(folder.filePath(u"program"_s)));
}

void tst_BaseProcesses::sharedBaseAsTheReadmeSetsItUp_data()
{
    QTest::addColumn<QStringList>("users"); // in turn, "root" or "uid:gid:groups"

    QTest::newRow("two members of the group")
        << QStringList({ u"4201:4201:4300"_s, u"4202:4202:4300"_s });
    QTest::newRow("root first, then a member") << QStringList({ u"root"_s, u"4201:4201:4300"_s });
    QTest::newRow("a member by its primary group")
        << QStringList({ u"4201:4300:"_s, u"4202:4202:4300"_s });
}

// The README's system-wide install with one colour base shared by the group 4300: the
// program's folder is root's, base.txt beside the executable a link into a folder the group
// may write. Each user adds a code and closes the program.
void tst_BaseProcesses::sharedBaseAsTheReadmeSetsItUp()
{
    QFETCH(QStringList, users);
    if (::geteuid() != 0)
        QSKIP("Running the program as other users needs root");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(own(root.path(), 0, 0, 0755));
    const QString program = root.filePath(u"usr/local/lib/tintora"_s);
    const QString shared = root.filePath(u"var/local/tintora"_s);
    QVERIFY(QDir(root.path()).mkpath(u"usr/local/lib/tintora"_s));
    QVERIFY(QDir(root.path()).mkpath(u"var/local/tintora"_s));
    for (const QString &path : { u"usr"_s, u"usr/local"_s, u"usr/local/lib"_s,
             u"usr/local/lib/tintora"_s, u"var"_s, u"var/local"_s })
        QVERIFY(own(root.filePath(path), 0, 0, 0755));
    // sudo install -d -m 2775 -g users /var/local/tintora
    QVERIFY(own(shared, 0, 4300, 02775));
    // sudo install -m 664 -g users /dev/null /var/local/tintora/base.txt
    QVERIFY(writeAll(shared + u"/base.txt"_s, "FF0000\r\n"));
    QVERIFY(own(shared + u"/base.txt"_s, 0, 4300, 0664));
    // sudo ln -s /var/local/tintora/base.txt /usr/local/lib/tintora/base.txt
    QVERIFY(QFile::link(shared + u"/base.txt"_s, program + u"/base.txt"_s));
    QVERIFY(QFile::copy(QStringLiteral(TINTORA_PROGRAM), program + u"/tintora"_s));
    QVERIFY(own(program + u"/tintora"_s, 0, 0, 0755));
    XServer server;
    QVERIFY(!server.display().isEmpty());

    QByteArray expected = "FF0000\r\n";
    for (int turn = 0; turn < users.size(); ++turn) {
        const QString user = users[turn] == u"root" ? QString() : users[turn];
        Program tintora(program, server.display(), user);
        const QString code = u"aaaaa"_s + QString::number(turn);
        QVERIFY(tintora.addCode(code));
        QVERIFY(tintora.closeBaseWindow());
        QVERIFY(tintora.keys({ u"F2"_s }));
        QCOMPARE(tintora.finished(), 0);
        QCOMPARE(tintora.errors().count("Tintora:"), 0);
        expected += code.toUpper().toLatin1() + "\r\n";
        QCOMPARE(readAll(program + u"/base.txt"_s), expected);
    }
    // Still the group's file, in the group's folder; nothing beside the executable changed.
    QFileInfo saved(shared + u"/base.txt"_s);
    QCOMPARE(saved.groupId(), 4300u);
    QCOMPARE(saved.permissions() & 0x0777, QFileDevice::Permissions(0x0664));
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { u"base.txt"_s });
    QCOMPARE(QDir(program).entryList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList({ u"base.txt"_s, u"tintora"_s }));
    QCOMPARE(QFileInfo(program + u"/base.txt"_s).symLinkTarget(), shared + u"/base.txt"_s);
}

QTEST_GUILESS_MAIN(tst_BaseProcesses)

#include "tst_baseprocesses.moc"
