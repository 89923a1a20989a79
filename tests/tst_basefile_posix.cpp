// The base file on the real disk of a POSIX system: a full disk, a folder that takes no new
// file, a base file kept elsewhere through a symbolic link, what a killed save leaves, the
// folder's lock, owners and modes, and the executable's folder renamed during the run.
#include "base/BaseFile.h"
#include "base/FileLayer.h"
#include "tests/support/BaseEntries.h"
#include "tests/support/DiskTools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using namespace std::chrono_literals;

const QString SaveOne = u"--save"_s;
const QString BasePathTwice = u"--base-path-twice"_s;
// tst_basefile, which saves and pauses at a step of the save when asked so.
const QString Saver = QStringLiteral(TINTORA_SAVER);
const QString SaveAndPause = u"--save-and-pause"_s;

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList namesIn(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The lock another copy of the program holds while it saves a file of that folder.
class FolderHolder {
public:
    explicit FolderHolder(const QString &folder)
        : m_fd(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~FolderHolder() { release(); }
    FolderHolder(const FolderHolder &) = delete;
    FolderHolder &operator=(const FolderHolder &) = delete;

    bool held() const { return m_held; }
    void release()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd;
    bool m_held = false;
};

// The message lockSaving raises, or "taken" when it returns a lock.
QString lockOutcome(FileLayer &files, const QString &path)
{
    QString outcome;
    const QString failure = failureOf([&] {
        const std::unique_ptr<SaveLock> lock = files.lockSaving(path);
        outcome = lock ? u"taken"_s : u"no lock"_s;
    });
    return failure.isNull() ? outcome : failure;
}

struct Owner {
    uint user = 0;
    uint group = 0;
    uint mode = 0;

    friend bool operator==(const Owner &, const Owner &) = default;
};

Owner ownerOf(const QString &path)
{
    struct stat info;
    if (::lstat(encoded(path).constData(), &info) != 0)
        return { uint(-1), uint(-1), 0 };
    return { info.st_uid, info.st_gid, uint(info.st_mode & 07777) };
}

bool setOwner(const QString &path, const Owner &owner)
{
    const QByteArray name = encoded(path);
    return ::chown(name.constData(), owner.user, owner.group) == 0
        && ::chmod(name.constData(), owner.mode) == 0;
}

// A copy of this test program that other users may run, in a folder of its own.
QString helperIn(const QString &folder)
{
    const QString copy = folder + u"/tst_basefile_posix"_s;
    if (!QFile::exists(copy) && !QFile::copy(QCoreApplication::applicationFilePath(), copy))
        return {};
    ::chmod(encoded(folder).constData(), 0755);
    ::chmod(encoded(copy).constData(), 0755);
    return copy;
}

// Runs `program` with `arguments` as `user` ("root", or "uid:gid:groups" through setpriv);
// its standard output, or "<failed to run>".
QByteArray runAs(const QString &user, const QString &program, const QStringList &arguments)
{
    QProcess process;
    if (user == u"root") {
        process.start(program, arguments);
    } else {
        const QStringList ids = user.split(u':');
        process.start(u"setpriv"_s,
            QStringList { u"--reuid="_s + ids.value(0), u"--regid="_s + ids.value(1),
                ids.value(2).isEmpty() ? u"--clear-groups"_s : u"--groups="_s + ids.value(2),
                u"--"_s, program }
                + arguments);
    }
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
        return "<failed to run>";
    return process.readAllStandardOutput();
}

} // namespace

Q_DECLARE_METATYPE(Owner)

class tst_BaseFilePosix : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oldFileSurvivesFullDisk_data();
    void oldFileSurvivesFullDisk();
    void readOnlyFolderLeavesFileUntouched();
    void savedThroughALinkTheLinkStays();
    void leftoversOfAKilledSaveAreRemoved_data();
    void leftoversOfAKilledSaveAreRemoved();
    void lockIsTakenWhereTheFileIsReplaced_data();
    void lockIsTakenWhereTheFileIsReplaced();
    void lockWaitsForTheHolder_data();
    void lockWaitsForTheHolder();
    void saveKeepsOwnerGroupAndMode_data();
    void saveKeepsOwnerGroupAndMode();
    void basePathFollowsTheExecutable_data();
    void basePathFollowsTheExecutable();
};

void tst_BaseFilePosix::oldFileSurvivesFullDisk_data()
{
    QTest::addColumn<int>("filler");
    QTest::addColumn<int>("entries");

    QTest::newRow("list far bigger than the disk") << 0 << 25000;
    // Smaller than Qt's write buffer: a buffered QSaveFile commits a cut file here.
    QTest::newRow("list bigger than the space left") << 52 * 1024 << 1500;
}

void tst_BaseFilePosix::oldFileSurvivesFullDisk()
{
    QFETCH(int, filler);
    QFETCH(int, entries);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("Mounting a small tmpfs needs root");
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    const QString path = dir.filePath(u"base.txt"_s);
    saveBase(listOf({ "OLD" }), path, diskFiles());
    writeAll(dir.filePath(u"filler"_s), QByteArray(filler, '\0'));
    const int descriptors = openFiles();

    const BaseList big = listOf(Entries(entries, "FF0000"));
    QCOMPARE(failureOf([&] { saveBase(big, path, diskFiles()); }), u"I/O error 28"_s);
    QCOMPARE(readAll(path), QByteArray("OLD\r\n"));
    QCOMPARE(namesIn(dir.path()), QStringList({ u"base.txt"_s, u"filler"_s }));
    QCOMPARE(openFiles(), descriptors);

    saveBase(listOf({ "FF0000", "00FF00" }), path, diskFiles());
    QCOMPARE(readAll(path), QByteArray("FF0000\r\n00FF00\r\n"));
}

void tst_BaseFilePosix::readOnlyFolderLeavesFileUntouched()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"locked"_s);
    QVERIFY(QDir(dir.path()).mkdir(u"locked"_s));
    const QString path = folder + u"/base.txt"_s;
    writeAll(path, "OLD\r\n");
    const QByteArray top = QFile::encodeName(dir.path());
    const QByteArray locked = QFile::encodeName(folder);
    QVERIFY(::chmod(top.constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    QVERIFY(::chmod(locked.constData(), 0555) == 0);
    const auto unlock = qScopeGuard([&] { ::chmod(locked.constData(), 0755); });

    // Permission bits do not stop root, so the save runs as nobody.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot && (::setegid(65534) != 0 || ::seteuid(65534) != 0))
        QSKIP("Cannot take on another user's rights");
    const auto restore = qScopeGuard([&] {
        if (asRoot && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("Cannot return to root");
    });
    if (::faccessat(AT_FDCWD, locked.constData(), W_OK, AT_EACCESS) == 0)
        QSKIP("The folder stays writable here");

    // The file itself is writable, but it is never written in place.
    QCOMPARE(failureOf([&] { saveBase(listOf({ "FF0000" }), path, diskFiles()); }),
        u"File access denied"_s);
    QCOMPARE(readAll(path), QByteArray("OLD\r\n"));
    QCOMPARE(failureOf([&] { saveBase(listOf({}), folder + u"/other.txt"_s, diskFiles()); }),
        u"File access denied"_s);
    QCOMPARE(namesIn(folder), QStringList { u"base.txt"_s });
}

void tst_BaseFilePosix::savedThroughALinkTheLinkStays()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"elsewhere"_s));
    const QString target = dir.filePath(u"elsewhere/base.txt"_s);
    const QString link = dir.filePath(u"base.txt"_s);
    writeAll(target, "OLD\r\n");
    QVERIFY(QFile::link(target, link));
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);

    saveBase(listOf({ "FF0000" }), link, diskFiles());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(readAll(target), QByteArray("FF0000\r\n"));
    QCOMPARE(QFileInfo(target).permissions() & 0x0777, QFileDevice::Permissions(0x0640));
    QCOMPARE(namesIn(dir.filePath(u"elsewhere"_s)), QStringList { u"base.txt"_s });
}

void tst_BaseFilePosix::leftoversOfAKilledSaveAreRemoved_data()
{
    QTest::addColumn<QString>("pause");

    QTest::newRow("killed while writing") << u"write 2"_s;
    QTest::newRow("killed before the new file took its place") << u"commit"_s;
}

// A save killed part-way leaves its temporary file; a later save, once it holds the lock, removes
// it, but no file of a user's, nor one that a running save holds.
void tst_BaseFilePosix::leftoversOfAKilledSaveAreRemoved()
{
    QFETCH(QString, pause);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    writeAll(path, "OLD\r\n");
    // Names like a save's, but a user's: with permissions, another length, another target,
    // not a file.
    const QStringList users = { u"base.txt.backup"_s, u"base.txt.Ab3xYz"_s, u"base.txt.Ab3xYz0"_s,
        u"other.txt.Ab3xYz"_s, u"base.txt.Qw12Er"_s };
    for (const QString &name : users.first(4))
        writeAll(dir.filePath(name), "mine");
    QVERIFY(::chmod(encoded(dir.filePath(u"base.txt.Ab3xYz0"_s)).constData(), 0) == 0);
    QVERIFY(::chmod(encoded(dir.filePath(u"other.txt.Ab3xYz"_s)).constData(), 0) == 0);
    QVERIFY(QDir(dir.path()).mkdir(users.last()));
    QVERIFY(::chmod(encoded(dir.filePath(users.last())).constData(), 0) == 0);
    const auto unlock
        = qScopeGuard([&] { ::chmod(encoded(dir.filePath(users.last())).constData(), 0700); });
    const QStringList before = namesIn(dir.path());

    QProcess saver;
    saver.start(Saver, { SaveAndPause, path, pause });
    QVERIFY(saver.waitForStarted());
    QVERIFY(saver.waitForReadyRead(20000));
    QCOMPARE(saver.readAllStandardOutput(), QByteArray("paused\n"));
    QStringList during = namesIn(dir.path());
    for (const QString &name : before)
        during.removeOne(name);
    QCOMPARE(during.size(), 1);
    const QString temporary = during.constFirst();
    QVERIFY(temporary.startsWith(u"base.txt."_s) && temporary.size() == 15);

    // The running save holds the lock and its file: another save waits, and gives up.
    const std::unique_ptr<FileLayer> impatient = diskFiles({ 100ms, 0ms });
    QCOMPARE(lockOutcome(*impatient, path), u"I/O error 11"_s);
    QVERIFY(namesIn(dir.path()).contains(temporary));

    saver.kill();
    QVERIFY(saver.waitForFinished());
    QVERIFY(namesIn(dir.path()).contains(temporary));
    QCOMPARE(ownerOf(dir.filePath(temporary)).mode, 0u);

    saveBase(listOf({ "FF0000" }), path, diskFiles());
    QVERIFY(namesIn(dir.path()).contains(temporary)); // a save without the lock keeps off
    QCOMPARE(lockOutcome(diskFiles(), path), u"taken"_s);
    QCOMPARE(namesIn(dir.path()), before);
    QCOMPARE(readAll(path), QByteArray("FF0000\r\n"));
    QCOMPARE(readAll(dir.filePath(u"base.txt.backup"_s)), QByteArray("mine"));
}

void tst_BaseFilePosix::lockIsTakenWhereTheFileIsReplaced_data()
{
    QTest::addColumn<QString>("link");   // where base.txt leads, empty for the file itself
    QTest::addColumn<QString>("locked"); // the folder whose lock the save takes

    QTest::newRow("the file itself") << QString() << u"program"_s;
    QTest::newRow("a link into another folder") << u"../shared/base.txt"_s << u"shared"_s;
    QTest::newRow("a link to a link") << u"../middle/base.txt"_s << u"shared"_s;
    QTest::newRow("a link to a missing file: the link is replaced")
        << u"../shared/missing.txt"_s << u"program"_s;
}

void tst_BaseFilePosix::lockIsTakenWhereTheFileIsReplaced()
{
    QFETCH(QString, link);
    QFETCH(QString, locked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &folder : { u"program"_s, u"shared"_s, u"middle"_s })
        QVERIFY(QDir(dir.path()).mkdir(folder));
    writeAll(dir.filePath(u"shared/base.txt"_s), "FF0000\r\n");
    QVERIFY(QFile::link(u"../shared/base.txt"_s, dir.filePath(u"middle/base.txt"_s)));
    const QString path = dir.filePath(u"program/base.txt"_s);
    if (link.isEmpty())
        writeAll(path, "FF0000\r\n");
    else
        QVERIFY(QFile::link(link, path));
    const std::unique_ptr<FileLayer> impatient = diskFiles({ 100ms, 0ms });

    for (const QString &folder : { u"program"_s, u"shared"_s, u"middle"_s }) {
        FolderHolder other(dir.filePath(folder));
        QVERIFY(other.held());
        QCOMPARE(lockOutcome(*impatient, path), folder == locked ? u"I/O error 11"_s : u"taken"_s);
    }
}

void tst_BaseFilePosix::lockWaitsForTheHolder_data()
{
    QTest::addColumn<int>("holdFor");      // ms the other copy holds the lock; -1 to the end
    QTest::addColumn<int>("replaceEvery"); // ms between its replacements of the file; 0 none
    QTest::addColumn<int>("patience");     // ms; 0 for the real disk's
    QTest::addColumn<QString>("outcome");

    QTest::newRow("a save longer than two seconds, waited for") << 2500 << 0 << 0 << u"taken"_s;
    QTest::newRow("a holder that ends in time") << 300 << 0 << 2000 << u"taken"_s;
    QTest::newRow("one that never ends is given up on") << -1 << 0 << 200 << u"I/O error 11"_s;
    QTest::newRow("a queue of copies, each saving in time") << 1000 << 100 << 400 << u"taken"_s;
    QTest::newRow("a queue that stops moving is given up on")
        << -1 << 100 << 400 << u"I/O error 11"_s;
}

// Another copy holds the lock (and, as copies ending together do, replaces the file now and
// then) while this one waits for it.
void tst_BaseFilePosix::lockWaitsForTheHolder()
{
    QFETCH(int, holdFor);
    QFETCH(int, replaceEvery);
    QFETCH(int, patience);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    writeAll(path, "FF0000\r\n");
    auto holder = std::make_unique<FolderHolder>(dir.path());
    QVERIFY(holder->held());

    std::atomic<bool> released = false;
    std::atomic<bool> done = false;
    std::thread other([&] {
        QDeadlineTimer end(holdFor < 0 ? 1500 : holdFor);
        int replaced = 0;
        while (!end.hasExpired() && !done) {
            std::this_thread::sleep_for(
                replaceEvery > 0 ? std::chrono::milliseconds(replaceEvery) : 10ms);
            // A queue that stops moving replaces the file only a few times.
            if (replaceEvery > 0 && (holdFor >= 0 || replaced < 3)) {
                const QString next = path + u".next"_s;
                writeAll(next, QByteArray::number(++replaced) + "\r\n");
                ::rename(encoded(next).constData(), encoded(path).constData());
            }
        }
        if (holdFor >= 0) {
            released = true;
            holder->release();
        }
    });
    const auto join = qScopeGuard([&] {
        done = true;
        other.join();
    });

    std::unique_ptr<FileLayer> own;
    if (patience > 0)
        own = diskFiles({ std::chrono::milliseconds(patience), 0ms });
    FileLayer &files = patience > 0 ? *own : diskFiles();
    QTEST(lockOutcome(files, path), "outcome");
    // Taken only once the other copy let go.
    QCOMPARE(released.load(), holdFor >= 0);
}

void tst_BaseFilePosix::saveKeepsOwnerGroupAndMode_data()
{
    QTest::addColumn<QString>("saver"); // "root", or "uid:gid:groups" as setpriv takes them
    QTest::addColumn<Owner>("folder");
    QTest::addColumn<Owner>("file");
    QTest::addColumn<Owner>("saved");

    const uint self = ::geteuid() == 0 ? 4201 : ::geteuid();
    QTest::newRow("root saves a user's file")
        << u"root"_s << Owner { 4201, 4201, 0755 } << Owner { 4201, 4201, 0640 }
        << Owner { 4201, 4201, 0640 };
    QTest::newRow("root saves a group's shared file")
        << u"root"_s << Owner { 0, 4300, 02775 } << Owner { 4202, 4300, 0664 }
        << Owner { 4202, 4300, 0664 };
    QTest::newRow("a member saves another member's file: the group stays")
        << u"4201:4201:4300"_s << Owner { 0, 4300, 0775 } << Owner { 4202, 4300, 0664 }
        << Owner { 4201, 4300, 0664 };
    QTest::newRow("the owner saves, its other group stays")
        << u"4201:4201:4300"_s << Owner { 4201, 4201, 0755 } << Owner { 4201, 4300, 0640 }
        << Owner { 4201, 4300, 0640 };
    QTest::newRow("the owner, outside the file's group, gets its own")
        << u"4201:4201:"_s << Owner { 4201, 4201, 0755 } << Owner { 4201, 4300, 0604 }
        << Owner { 4201, 4201, 0604 };
    QTest::newRow("an unprivileged owner keeps the mode")
        << u"self"_s << Owner { self, uint(::getegid()), 0755 }
        << Owner { self, uint(::getegid()), 0604 } << Owner { self, uint(::getegid()), 0604 };
}

// The save runs in a process of its own, as the user given, over a file of the given owner.
void tst_BaseFilePosix::saveKeepsOwnerGroupAndMode()
{
    QFETCH(QString, saver);
    QFETCH(Owner, folder);
    QFETCH(Owner, file);
    const bool asRoot = ::geteuid() == 0;
    if (!asRoot && saver != u"self")
        QSKIP("Files of other users need root to be made");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString helper = helperIn(dir.path());
    QVERIFY(!helper.isEmpty());
    const QString shared = dir.filePath(u"shared"_s);
    QVERIFY(QDir(dir.path()).mkdir(u"shared"_s));
    const QString path = shared + u"/base.txt"_s;
    writeAll(path, "OLD\r\n");
    QVERIFY(setOwner(path, file));
    QVERIFY(setOwner(shared, folder));

    const QString user = saver == u"self" ? u"root"_s : saver;
    QCOMPARE(runAs(user, helper, { SaveOne, path, u"FF0000"_s }), QByteArray("saved\n"));
    QCOMPARE(readAll(path), QByteArray("FF0000\r\n"));
    QTEST(ownerOf(path), "saved");
    QCOMPARE(namesIn(shared), QStringList { u"base.txt"_s });
}

void tst_BaseFilePosix::basePathFollowsTheExecutable_data()
{
    QTest::addColumn<QString>("movedTo");

    QTest::newRow("folder renamed") << u"renamed"_s;
    QTest::newRow("folder moved into another") << u"other/moved"_s;
}

// A copy of this program says where its base file is, its folder is renamed or moved, and it
// says so again.
void tst_BaseFilePosix::basePathFollowsTheExecutable()
{
    QFETCH(QString, movedTo);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(u"program"_s));
    QVERIFY(QDir(dir.path()).mkpath(u"other"_s));
    const QString helper = helperIn(dir.filePath(u"program"_s));
    QVERIFY(!helper.isEmpty());

    const QString old = QDir(dir.filePath(u"program"_s)).canonicalPath();
    QProcess process;
    process.start(helper, { BasePathTwice });
    QVERIFY(process.waitForStarted());
    QByteArray printed;
    while (printed.count('\n') < 2 && process.waitForReadyRead(20000))
        printed += process.readAllStandardOutput();
    QVERIFY(QDir(dir.path()).rename(u"program"_s, movedTo));
    process.write("\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(20000));
    printed += process.readAllStandardOutput();

    const QString now = QDir(dir.filePath(movedTo)).canonicalPath();
    const QStringList lines = QString::fromLocal8Bit(printed).split(u'\n');
    QCOMPARE(lines.value(0), old + u"/base.txt"_s);
    QCOMPARE(lines.value(2), now + u"/base.txt"_s);
    // What Qt says stays where the executable was first found.
    QCOMPARE(lines.value(1), old);
    QCOMPARE(lines.value(3), old);
}

// The helper of saveKeepsOwnerGroupAndMode: saves the one entry to `path` as a save does,
// with the lock held; prints "saved" or the failure.
int saveOne(const QString &path, const QByteArray &entry)
{
    const QString failure = failureOf([&] {
        const std::unique_ptr<SaveLock> lock = diskFiles().lockSaving(path);
        saveBase(listOf({ entry }), path, diskFiles());
    });
    std::cout << (failure.isNull() ? std::string("saved") : failure.toStdString()) << std::endl;
    return failure.isNull() ? 0 : 1;
}

// The helper of basePathFollowsTheExecutable: the base file's path and Qt's folder of the
// executable, then again after a line on standard input.
int basePathTwice(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    for (int time = 0; time < 2; ++time) {
        if (time == 1) {
            std::string line;
            std::getline(std::cin, line);
        }
        std::cout << baseFilePath().toStdString() << '\n'
                  << QCoreApplication::applicationDirPath().toStdString() << std::endl;
    }
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc == 4 && QLatin1StringView(argv[1]) == SaveOne)
        return saveOne(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]));
    if (argc == 2 && QLatin1StringView(argv[1]) == BasePathTwice)
        return basePathTwice(argc, argv);
    QCoreApplication application(argc, argv);
    tst_BaseFilePosix test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_basefile_posix.moc"
