// The base file on the real disk of Windows: another program holding the file, a read-only
// file, a full drive, a save killed part-way, the lock between copies of the program and the
// attributes a save keeps.
#include "base/BaseFile.h"
#include "tests/support/BaseEntries.h"
#include "tests/support/DiskTools.h"
#include "tests/support/PausingSave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString SaveAndPause = u"--save-and-pause"_s;
constexpr int Patience = 20000; // ms

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList namesIn(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

DWORD attributesOf(const QString &path)
{
    return GetFileAttributesW(nativePath(path).c_str());
}

// Another copy of the program in the middle of a save: this suite's own executable, which
// takes the lock and saves a list of several blocks, and stops at the given step until it is
// ended.
class Saver {
public:
    Saver(const QString &path, const QString &step)
    {
        m_process.start(QCoreApplication::applicationFilePath(), { SaveAndPause, path, step });
    }
    ~Saver() { end(); }

    // Waits for it to reach its step.
    bool paused()
    {
        return m_process.waitForStarted(Patience) && m_process.waitForReadyRead(Patience)
            && m_process.readAllStandardOutput().trimmed() == "paused";
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    // TerminateProcess, which no program can catch.
    bool kill()
    {
        m_process.kill();
        return m_process.waitForFinished(Patience) && m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    void end()
    {
        if (m_process.state() != QProcess::NotRunning)
            kill();
    }

    QProcess m_process;
};

} // namespace

class tst_BaseFileWin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void heldOpenByAnotherProgram_data();
    void heldOpenByAnotherProgram();
    void readOnlyFileStaysAsItIs();
    void oldFileSurvivesFullDrive_data();
    void oldFileSurvivesFullDrive();
    void killedSaveLeavesAWholeFileAndTheNextSaveItsRest_data();
    void killedSaveLeavesAWholeFileAndTheNextSaveItsRest();
    void saveWaitsForAnotherCopysSave();
    void lockHeldTooLongIsGivenUp();
    void attributesStay();
};

void tst_BaseFileWin::heldOpenByAnotherProgram_data()
{
    QTest::addColumn<DWORD>("share");
    QTest::addColumn<QString>("loadMessage");
    QTest::addColumn<QString>("saveMessage");

    // Wine refuses to put a file in the place of one that is open anywhere with
    // ERROR_ACCESS_DENIED, however that is shared; Windows gives ERROR_SHARING_VIOLATION where
    // it is not shared for deleting. Either way the save fails and the file stays whole.
    const QString replaceRefused = runsUnderWine() ? u"File access denied"_s : u"I/O error 32"_s;
    QTest::newRow("shared with no one") << DWORD(0) << u"I/O error 32"_s << replaceRefused;
    QTest::newRow("shared for reading") << DWORD(FILE_SHARE_READ) << QString() << replaceRefused;
}

void tst_BaseFileWin::heldOpenByAnotherProgram()
{
    QFETCH(DWORD, share);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    QVERIFY(writeAll(path, "OLD\r\n"));
    const HANDLE holder = CreateFileW(
        nativePath(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(holder != INVALID_HANDLE_VALUE);
    const int handles = openFiles();

    BaseList list;
    QTEST(failureOf([&] { loadBase(list, path, diskFiles()); }), "loadMessage");
    QTEST(failureOf([&] { saveBase(listOf({ "FF0000" }), path, diskFiles()); }), "saveMessage");
    QCOMPARE(openFiles(), handles);
    CloseHandle(holder);
    QCOMPARE(readAll(path), QByteArray("OLD\r\n"));
    QCOMPARE(namesIn(dir.path()), QStringList { u"base.txt"_s });

    // Once the other program has let go, the save goes through.
    saveBase(listOf({ "FF0000" }), path, diskFiles());
    QCOMPARE(readAll(path), QByteArray("FF0000\r\n"));
}

void tst_BaseFileWin::readOnlyFileStaysAsItIs()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    const ReadOnlyFile readOnly(path, "OLD\r\n");
    QVERIFY(readOnly.isValid());

    BaseList list;
    loadBase(list, path, diskFiles());
    QCOMPARE(entriesOf(list), Entries({ "OLD" }));
    QCOMPARE(failureOf([&] { saveBase(listOf({ "FF0000" }), path, diskFiles()); }),
        u"File access denied"_s);
    QCOMPARE(readAll(path), QByteArray("OLD\r\n"));
    QVERIFY(attributesOf(path) & FILE_ATTRIBUTE_READONLY);
    QCOMPARE(namesIn(dir.path()), QStringList { u"base.txt"_s });
}

void tst_BaseFileWin::oldFileSurvivesFullDrive_data()
{
    QTest::addColumn<int>("filler");
    QTest::addColumn<int>("entries");

    QTest::newRow("list far bigger than the drive") << 0 << 25000;
    QTest::newRow("list bigger than the space left") << 52 * 1024 << 1500;
}

// On a drive of 64 KiB that the test command gives (tests/support/with-small-drive.sh).
void tst_BaseFileWin::oldFileSurvivesFullDrive()
{
    QFETCH(int, filler);
    QFETCH(int, entries);
    const QString drive = qEnvironmentVariable("TINTORA_SMALL_DRIVE");
    if (drive.isEmpty())
        QSKIP("No small drive: the test command makes one only where it runs as root");
    QTemporaryDir dir(drive + u"/full-XXXXXX"_s);
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    saveBase(listOf({ "OLD" }), path, diskFiles());
    QVERIFY(writeAll(dir.filePath(u"filler"_s), QByteArray(filler, '\0')));
    const int handles = openFiles();

    const BaseList big = listOf(Entries(entries, "FF0000"));
    QCOMPARE(failureOf([&] { saveBase(big, path, diskFiles()); }), u"I/O error 112"_s);
    QCOMPARE(readAll(path), QByteArray("OLD\r\n"));
    QCOMPARE(namesIn(dir.path()), QStringList({ u"base.txt"_s, u"filler"_s }));
    QCOMPARE(openFiles(), handles);

    saveBase(listOf({ "FF0000", "00FF00" }), path, diskFiles());
    QCOMPARE(readAll(path), QByteArray("FF0000\r\n00FF00\r\n"));
}

void tst_BaseFileWin::killedSaveLeavesAWholeFileAndTheNextSaveItsRest_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<bool>("leftover");

    const QByteArray old("OLD\r\n");
    QTest::newRow("after the first block") << u"write 2"_s << old << true;
    QTest::newRow("after the last block") << u"commit"_s << old << true;
    QTest::newRow("after the new file took its place")
        << u"done"_s << fileBytes(manyEntries()) << false;
}

// TerminateProcess part-way through a save: the file is the old one or the new one, whole,
// and the next save that holds the lock removes the temporary file the killed one left.
void tst_BaseFileWin::killedSaveLeavesAWholeFileAndTheNextSaveItsRest()
{
    QFETCH(QString, step);
    QFETCH(bool, leftover);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    QVERIFY(writeAll(path, "OLD\r\n"));
    {
        Saver saver(path, step);
        QVERIFY(saver.paused());
        QVERIFY(saver.kill());
    }
    QTEST(readAll(path), "left");
    QCOMPARE(namesIn(dir.path()).size(), leftover ? 3 : 2); // base.txt, its lock, the rest

    {
        const std::unique_ptr<SaveLock> lock = diskFiles().lockSaving(path);
        QVERIFY(lock);
        saveBase(listOf({ "FF0000" }), path, diskFiles());
    }
    QCOMPARE(readAll(path), QByteArray("FF0000\r\n"));
    QCOMPARE(namesIn(dir.path()), QStringList({ u"base.txt"_s, u"base.txt.lock"_s }));
}

// The lock lives in a file of its own, so it holds while another save replaces the base file.
void tst_BaseFileWin::saveWaitsForAnotherCopysSave()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    QVERIFY(writeAll(path, "OLD\r\n"));
    Saver saver(path, u"locked"_s);
    QVERIFY(saver.paused());

    std::atomic<bool> replaced = false;
    std::atomic<bool> ended = false;
    const HANDLE process
        = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, DWORD(saver.processId()));
    QVERIFY(process);
    std::thread otherCopy([&] {
        QThread::msleep(300);
        try {
            saveBase(listOf({ "AAAAAA" }), path, diskFiles());
            replaced = true;
        } catch (const IOError &) {
        }
        QThread::msleep(300);
        ended = true;
        TerminateProcess(process, 1);
    });
    const std::unique_ptr<SaveLock> lock = diskFiles().lockSaving(path);
    otherCopy.join();
    CloseHandle(process);
    QVERIFY(lock);
    QVERIFY2(replaced, "the other copy could not replace the file while this one waited");
    QVERIFY2(ended, "the lock was had while the other copy held it");
}

// A copy that holds the lock far longer than a save of the file could take is given up on:
// the wait ends with the code of a lock held elsewhere, and the file stays the holder's.
void tst_BaseFileWin::lockHeldTooLongIsGivenUp()
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    QVERIFY(writeAll(path, "OLD\r\n"));
    Saver saver(path, u"locked"_s);
    QVERIFY(saver.paused());

    const std::unique_ptr<FileLayer> impatient = diskFiles({ 100ms, 0ms });
    QCOMPARE(failureOf([&] { (void)impatient->lockSaving(path); }), HeldSaveLock::message());
    QVERIFY(saver.running());
    QCOMPARE(readAll(path), QByteArray("OLD\r\n"));
}

// A save's file is hidden while it is written; the base file keeps what the user set.
void tst_BaseFileWin::attributesStay()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    saveBase(listOf({ "FF0000" }), path, diskFiles());
    QCOMPARE(attributesOf(path) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);

    QVERIFY(SetFileAttributesW(nativePath(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
    saveBase(listOf({ "00FF00" }), path, diskFiles());
    QCOMPARE(readAll(path), QByteArray("00FF00\r\n"));
    QVERIFY(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN);
    QCOMPARE(namesIn(dir.path()), QStringList { u"base.txt"_s });
}

int main(int argc, char *argv[])
{
    if (argc == 4 && QLatin1StringView(argv[1]) == SaveAndPause)
        return saveAndPause(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication application(argc, argv);
    tst_BaseFileWin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_basefile_win.moc"
