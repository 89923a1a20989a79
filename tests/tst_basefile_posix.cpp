// The base file on the real disk of a POSIX system: a full disk, a folder that takes no new
// file and a base file kept elsewhere through a symbolic link.
#include "base/BaseFile.h"
#include "tests/support/BaseEntries.h"
#include "tests/support/DiskTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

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

} // namespace

class tst_BaseFilePosix : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oldFileSurvivesFullDisk_data();
    void oldFileSurvivesFullDisk();
    void readOnlyFolderLeavesFileUntouched();
    void savedThroughALinkTheLinkStays();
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

QTEST_GUILESS_MAIN(tst_BaseFilePosix)

#include "tst_basefile_posix.moc"
