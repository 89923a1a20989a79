// The base file and its Windows-1251 texts: reading rules, saving, failures at every step,
// and the real disk.
#include "base/BaseFile.h"
#include "base/BaseList.h"
#include "base/ContentHash.h"
#include "base/Cp1251.h"
#include "tests/support/BaseEntries.h"
#include "tests/support/FileLayerDoubles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

using Call = FaultyFiles::Call;

namespace {

using namespace std::chrono_literals;

const QString Path = u"/base/base.txt"_s;
const QString SaveAndPause = u"--save-and-pause"_s;
const QString SaveOne = u"--save"_s;
const QString BasePathTwice = u"--base-path-twice"_s;

QByteArray cellOf(const BaseList &list, int column, int row)
{
    return list.cellText(column, row).toByteArray();
}

// Enough entries for several write blocks.
Entries manyEntries()
{
    Entries entries;
    for (int i = 0; i < 3 * BaseWriteBlock / 8; ++i)
        entries.append(QByteArray::number(i, 16).rightJustified(6, '0').toUpper());
    return entries;
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

int openDescriptors()
{
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System).size());
}

QStringList namesIn(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray titleBytes(const char16_t *text)
{
    return Cp1251::encode(QStringView(text));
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
    const QString copy = folder + u"/tst_basefile"_s;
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

class tst_BaseFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cp1251Decode_data();
    void cp1251Decode();
    void cp1251Encode_data();
    void cp1251Encode();
    void cp1251UpperHalfRoundTrip();

    void reading_data();
    void reading();
    void loadSetsTitles();
    void loadEmptyFile();
    void roundTrip_data();
    void roundTrip();
    void saveWritesEntryRowsOnly_data();
    void saveWritesEntryRowsOnly();

    void ioErrorMessages_data();
    void ioErrorMessages();
    void errnoMapping_data();
    void errnoMapping();
    void loadFailure_data();
    void loadFailure();
    void saveFailure_data();
    void saveFailure();

    void baseFilePathBesideExecutable();
    void baseFileExistsOnlyForFiles();
    void diskRoundTrip();
    void diskErrors_data();
    void diskErrors();
    void oldFileSurvivesInjectedFailure_data();
    void oldFileSurvivesInjectedFailure();
    void oldFileSurvivesFullDisk_data();
    void oldFileSurvivesFullDisk();
    void readOnlyFolderLeavesFileUntouched();
    void savedThroughALinkTheLinkStays();
    void killedSaveLeavesAWholeFile_data();
    void killedSaveLeavesAWholeFile();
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
    void contentHashIgnoresPieces();
    void fingerprintsMatchTheFile();
};

void tst_BaseFile::cp1251Decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ascii") << QByteArray("FF00aa #") << u"FF00aa #"_s;
    QTest::newRow("title") << QByteArray("\xCA\xEE\xE4") << u"Код"_s;
    QTest::newRow("alphabet ends") << QByteArray("\xC0\xDF\xE0\xFF") << u"АЯая"_s;
    QTest::newRow("yo, numero, euro") << QByteArray("\xA8\xB8\xB9\x88") << u"Ёё№€"_s;
    QTest::newRow("undefined 0x98") << QByteArray("\x98") << u"\uFFFD"_s;
    QTest::newRow("nul kept") << QByteArray("A\0B", 3) << QStringView(u"A\0B", 3).toString();
}

void tst_BaseFile::cp1251Decode()
{
    QFETCH(QByteArray, bytes);
    QTEST(Cp1251::decode(bytes), "text");
}

void tst_BaseFile::cp1251Encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ascii") << u"00FF00"_s << QByteArray("00FF00");
    QTest::newRow("title") << u"Цвет"_s << QByteArray("\xD6\xE2\xE5\xF2");
    QTest::newRow("yo, numero, euro") << u"Ёё№€"_s << QByteArray("\xA8\xB8\xB9\x88");
    QTest::newRow("no such byte") << u"a☺b"_s << QByteArray("a?b");
    QTest::newRow("outside the BMP") << u"a😀b"_s << QByteArray("a?b");
    QTest::newRow("replacement character") << u"\uFFFD"_s << QByteArray("?");
}

void tst_BaseFile::cp1251Encode()
{
    QFETCH(QString, text);
    QTEST(Cp1251::encode(text), "bytes");
}

void tst_BaseFile::cp1251UpperHalfRoundTrip()
{
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (byte == 0x98)
            continue;
        const QByteArray bytes(1, char(byte));
        QCOMPARE(Cp1251::encode(Cp1251::decode(bytes)), bytes);
    }
}

void tst_BaseFile::reading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Entries>("entries");

    QTest::newRow("three lines") << QByteArray("FF0000\r\n00FF00\r\n0000FF\r\n")
                                 << Entries({ "FF0000", "00FF00", "0000FF" });
    QTest::newRow("blank line") << QByteArray("A\r\n\r\nB\r\n") << Entries({ "A", "", "B" });
    QTest::newRow("lone LF") << QByteArray("A\nB\n") << Entries({ "A", "B" });
    QTest::newRow("lone CR dropped") << QByteArray("AB\rCD\r\n") << Entries({ "ABCD" });
    QTest::newRow("CR CR LF") << QByteArray("AB\r\r\nC\r\n") << Entries({ "AB", "C" });
    QTest::newRow("CR at the end") << QByteArray("AB\r") << Entries({ "AB" });
    QTest::newRow("no final line end") << QByteArray("A\r\nB") << Entries({ "A", "B" });
    QTest::newRow("empty file") << QByteArray() << Entries();
    QTest::newRow("line ends only") << QByteArray("\r\n\n") << Entries({ "", "" });
    QTest::newRow("26 inside a line") << QByteArray("AB\x1A"
                                                    "CD\r\nEF\r\n")
                                      << Entries({ "AB", "EF" });
    QTest::newRow("26 inside the last line") << QByteArray("A\nB\x1A"
                                                           "C")
                                             << Entries({ "A", "B" });
    QTest::newRow("26, CR and 26 skipped") << QByteArray("A\x1A"
                                                         "B\x1A\rC\nD")
                                           << Entries({ "A", "D" });
    QTest::newRow("26 starts the file") << QByteArray("\x1A"
                                                      "AB\r\nCD\r\n")
                                        << Entries();
    QTest::newRow("26 starts a line") << QByteArray("AB\r\n\x1A"
                                                    "CD\r\nEF\r\n")
                                      << Entries({ "AB" });
    QTest::newRow("26 after a lone CR") << QByteArray("\r\x1A"
                                                      "X\nY\n")
                                        << Entries({ "", "Y" });
    QTest::newRow("not a code") << QByteArray("hello world\r\n") << Entries({ "hello world" });
    QTest::newRow("Windows-1251 bytes")
        << QByteArray("\xCA\xEE\xE4\r\n") << Entries({ "\xCA\xEE\xE4" });
    QTest::newRow("nul bytes") << QByteArray("A\0B\n", 4) << Entries({ QByteArray("A\0B", 3) });
    const QByteArray longLine(BaseReadBlock + 1000, 'x');
    QTest::newRow("a line longer than a read") << longLine + "\r\nB" << Entries({ longLine, "B" });
}

// Each fixture is read with reads of several sizes, so that every rule also meets a read
// boundary at every byte.
void tst_BaseFile::reading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Entries, entries);
    for (const qsizetype chunk : { qsizetype(1), qsizetype(2), qsizetype(3), BaseReadBlock }) {
        MemoryFiles files;
        files.chunkSize = chunk;
        files.files.insert(Path, bytes);
        BaseList list;
        loadBase(list, Path, files);
        QCOMPARE(entriesOf(list), entries);
        QCOMPARE(list.RowCount(), int(entries.size()) + 1);
        QCOMPARE(files.openFiles, 0);
    }
}

void tst_BaseFile::loadSetsTitles()
{
    MemoryFiles files;
    files.files.insert(Path, "FF0000\r\n");
    BaseList list;
    loadBase(list, Path, files);
    QCOMPARE(cellOf(list, 0, 0), titleBytes(u"Цвет"));
    QCOMPARE(cellOf(list, 1, 0), titleBytes(u"Код"));
    QCOMPARE(Cp1251::decode(list.cellText(1, 0)), u"Код"_s);
    QCOMPARE(list.columnWidth(0), 50);
    QCOMPARE(list.columnWidth(1), 80);
    QVERIFY(list.titleRowFixed());
    QCOMPARE(list.currentRow(), 1);
}

void tst_BaseFile::loadEmptyFile()
{
    MemoryFiles files;
    files.files.insert(Path, QByteArray());
    BaseList list;
    loadBase(list, Path, files);
    QCOMPARE(list.RowCount(), 1);
    QVERIFY(!list.titleRowFixed());
    QCOMPARE(list.currentRow(), 0);
    QCOMPARE(cellOf(list, 1, 0), titleBytes(u"Код"));

    list.addCurrent(u"FF8000"_s);
    QCOMPARE(entriesOf(list), Entries({ "FF8000" }));
    QVERIFY(!list.titleRowFixed());
    saveBase(list, Path, files);
    QCOMPARE(files.files.value(Path), QByteArray("FF8000\r\n"));
}

void tst_BaseFile::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("saved");

    const QByteArray three("FF0000\r\n00FF00\r\n0000FF\r\n");
    QTest::newRow("three lines") << three << three;
    QTest::newRow("blank line") << QByteArray("A\r\n\r\nB\r\n") << QByteArray("A\r\n\r\nB\r\n");
    QTest::newRow("lone LF") << QByteArray("A\nB\n") << QByteArray("A\r\nB\r\n");
    QTest::newRow("no final line end") << QByteArray("A\r\nB") << QByteArray("A\r\nB\r\n");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QByteArray upperHalf;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        upperHalf.append(char(byte));
    QTest::newRow("bytes 0x80 to 0xFF") << upperHalf + "\r\n" << upperHalf + "\r\n";
}

void tst_BaseFile::roundTrip()
{
    QFETCH(QByteArray, bytes);
    MemoryFiles files;
    files.files.insert(Path, bytes);
    BaseList list;
    loadBase(list, Path, files);
    saveBase(list, Path, files);
    QTEST(files.files.value(Path), "saved");
}

void tst_BaseFile::saveWritesEntryRowsOnly_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("as created: one empty entry") << 2 << QByteArray("\r\n");
    QTest::newRow("title row alone: empty file") << 1 << QByteArray();
    QTest::newRow("three empty entries") << 4 << QByteArray("\r\n\r\n\r\n");
}

void tst_BaseFile::saveWritesEntryRowsOnly()
{
    QFETCH(int, rowCount);
    MemoryFiles files;
    BaseList list;
    list.setCellText(0, 0, "title");
    list.setCellText(1, 0, "title");
    list.setRowCount(rowCount);
    saveBase(list, Path, files);
    QTEST(files.files.value(Path), "saved");
    QCOMPARE(files.openFiles, 0);
}

void tst_BaseFile::ioErrorMessages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("2") << 2 << u"File not found"_s;
    QTest::newRow("3") << 3 << u"Invalid filename"_s;
    QTest::newRow("4") << 4 << u"Too many open files"_s;
    QTest::newRow("5") << 5 << u"File access denied"_s;
    QTest::newRow("32") << 32 << u"I/O error 32"_s;
    QTest::newRow("112") << 112 << u"I/O error 112"_s;
}

void tst_BaseFile::ioErrorMessages()
{
    QFETCH(int, code);
    const IOError error(code);
    QCOMPARE(error.code(), code);
    QTEST(error.message(), "message");
}

void tst_BaseFile::errnoMapping_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("ENOENT") << ENOENT << 2 << u"File not found"_s;
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 3 << u"Invalid filename"_s;
    QTest::newRow("ENOTDIR") << ENOTDIR << 3 << u"Invalid filename"_s;
    QTest::newRow("EINVAL") << EINVAL << 3 << u"Invalid filename"_s;
    QTest::newRow("ELOOP") << ELOOP << 3 << u"Invalid filename"_s;
    QTest::newRow("EMFILE") << EMFILE << 4 << u"Too many open files"_s;
    QTest::newRow("ENFILE") << ENFILE << 4 << u"Too many open files"_s;
    QTest::newRow("EACCES") << EACCES << 5 << u"File access denied"_s;
    QTest::newRow("EPERM") << EPERM << 5 << u"File access denied"_s;
    QTest::newRow("EROFS") << EROFS << 5 << u"File access denied"_s;
    QTest::newRow("ENOSPC") << ENOSPC << 28 << u"I/O error 28"_s;
    QTest::newRow("EISDIR, a folder in the file's place") << EISDIR << 5 << u"File access denied"_s;
    QTest::newRow("EIO is no access failure") << EIO << 5 << u"I/O error 5"_s;
}

void tst_BaseFile::errnoMapping()
{
    QFETCH(int, error);
    const IOError failure = IOError::fromErrno(error);
    QTEST(failure.code(), "code");
    QTEST(failure.message(), "message");
}

void tst_BaseFile::loadFailure_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("error");
    QTest::addColumn<qsizetype>("chunk");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Entries>("entries");

    // "AB\nCD\nEF" in reads of 4 bytes: "AB\nC", "D\nEF", then the end.
    QTest::newRow("open") << Call::OpenInput << 1 << ENOENT << qsizetype(4) << u"File not found"_s
                          << Entries({ "" });
    QTest::newRow("open, too many files") << Call::OpenInput << 1 << EMFILE << qsizetype(4)
                                          << u"Too many open files"_s << Entries({ "" });
    QTest::newRow("first read") << Call::Read << 1 << EIO << qsizetype(4) << u"I/O error 5"_s
                                << Entries({ "" });
    QTest::newRow("second read drops the partly read line")
        << Call::Read << 2 << EIO << qsizetype(4) << u"I/O error 5"_s << Entries({ "AB", "" });
    QTest::newRow("read at a line end") << Call::Read << 3 << EACCES << qsizetype(3)
                                        << u"File access denied"_s << Entries({ "AB", "CD", "" });
    QTest::newRow("read of the end drops the unended line")
        << Call::Read << 3 << EIO << qsizetype(4) << u"I/O error 5"_s
        << Entries({ "AB", "CD", "" });
    QTest::newRow("close") << Call::Close << 1 << EIO << qsizetype(4) << u"I/O error 5"_s
                           << Entries({ "AB", "CD", "EF" });
}

void tst_BaseFile::loadFailure()
{
    QFETCH(Call, call);
    QFETCH(int, nth);
    QFETCH(int, error);
    QFETCH(qsizetype, chunk);
    MemoryFiles memory;
    memory.chunkSize = chunk;
    memory.files.insert(Path, "AB\nCD\nEF");
    FaultyFiles files(memory, call, nth, error);
    BaseList list;

    QTEST(failureOf([&] { loadBase(list, Path, files); }), "message");
    QTEST(entriesOf(list), "entries");
    QCOMPARE(cellOf(list, 0, 0), QByteArray());
    QCOMPARE(cellOf(list, 1, 0), QByteArray());
    QCOMPARE(list.columnWidth(1), 50);
    QVERIFY(list.titleRowFixed());
    QCOMPARE(memory.openFiles, 0);
}

void tst_BaseFile::saveFailure_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");

    QTest::newRow("create, access") << Call::CreateOutput << 1 << EACCES << u"File access denied"_s;
    QTest::newRow("create, read-only")
        << Call::CreateOutput << 1 << EROFS << u"File access denied"_s;
    QTest::newRow("create, bad name")
        << Call::CreateOutput << 1 << ENAMETOOLONG << u"Invalid filename"_s;
    QTest::newRow("first write") << Call::Write << 1 << ENOSPC << u"I/O error 28"_s;
    QTest::newRow("second write") << Call::Write << 2 << EIO << u"I/O error 5"_s;
    QTest::newRow("commit") << Call::Commit << 1 << ENOSPC << u"I/O error 28"_s;
}

void tst_BaseFile::saveFailure()
{
    QFETCH(Call, call);
    QFETCH(int, nth);
    QFETCH(int, error);
    MemoryFiles memory;
    memory.files.insert(Path, "OLD\r\n");
    FaultyFiles files(memory, call, nth, error);
    const BaseList list = listOf(manyEntries());

    QTEST(failureOf([&] { saveBase(list, Path, files); }), "message");
    QCOMPARE(memory.files.value(Path), QByteArray("OLD\r\n"));
    QCOMPARE(memory.openFiles, 0);

    // The failure leaves nothing behind that could stop the next save.
    saveBase(list, Path, files);
    QCOMPARE(memory.files.value(Path), fileBytes(manyEntries()));
}

void tst_BaseFile::baseFilePathBesideExecutable()
{
    QCOMPARE(baseFilePath(), QCoreApplication::applicationDirPath() + u"/base.txt"_s);
    QVERIFY(baseFilePath().startsWith(QDir::separator()));
}

void tst_BaseFile::baseFileExistsOnlyForFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!baseFileExists(dir.filePath(u"base.txt"_s)));
    writeAll(dir.filePath(u"base.txt"_s), "FF0000\r\n");
    QVERIFY(baseFileExists(dir.filePath(u"base.txt"_s)));
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    QVERIFY(!baseFileExists(dir.filePath(u"folder"_s)));
}

void tst_BaseFile::diskRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    QByteArray allBytes;
    for (int byte = 0; byte <= 0xFF; ++byte) {
        if (byte != '\n' && byte != '\r' && byte != 26)
            allBytes.append(char(byte));
    }
    const QByteArray bytes = "FF0000\r\n\r\n" + allBytes + "\r\n0000ff\n12345";
    writeAll(path, bytes);
    const int descriptors = openDescriptors();

    BaseList list;
    loadBase(list, path, diskFiles());
    QCOMPARE(entriesOf(list), Entries({ "FF0000", "", allBytes, "0000ff", "12345" }));
    saveBase(list, path, diskFiles());
    QCOMPARE(readAll(path), "FF0000\r\n\r\n" + allBytes + "\r\n0000ff\r\n12345\r\n");
    QCOMPARE(namesIn(dir.path()), QStringList { u"base.txt"_s });
    QCOMPARE(openDescriptors(), descriptors);
}

void tst_BaseFile::diskErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("loadMessage");
    QTest::addColumn<QString>("saveMessage");

    QTest::newRow("missing file") << u"base.txt"_s << u"File not found"_s << QString();
    QTest::newRow("folder named base.txt")
        << u"folder/base.txt"_s << u"File access denied"_s << u"File access denied"_s;
    QTest::newRow("path through a file")
        << u"plain/base.txt"_s << u"Invalid filename"_s << u"Invalid filename"_s;
    QTest::newRow("missing folder")
        << u"missing/base.txt"_s << u"File not found"_s << u"File not found"_s;
    QTest::newRow("name too long")
        << QString(300, u'x') << u"Invalid filename"_s << u"Invalid filename"_s;
}

void tst_BaseFile::diskErrors()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(u"folder/base.txt"_s));
    writeAll(dir.filePath(u"plain"_s), "not a folder");
    const QString path = dir.filePath(name);
    const int descriptors = openDescriptors();

    BaseList list;
    QTEST(failureOf([&] { loadBase(list, path, diskFiles()); }), "loadMessage");
    QCOMPARE(list.RowCount(), 2);
    QCOMPARE(cellOf(list, 1, 1), QByteArray());
    QTEST(failureOf([&] { saveBase(list, path, diskFiles()); }), "saveMessage");
    QCOMPARE(openDescriptors(), descriptors);
}

void tst_BaseFile::oldFileSurvivesInjectedFailure_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("nth");

    QTest::newRow("first write") << Call::Write << 1;
    QTest::newRow("third write") << Call::Write << 3;
    QTest::newRow("commit") << Call::Commit << 1;
}

void tst_BaseFile::oldFileSurvivesInjectedFailure()
{
    QFETCH(Call, call);
    QFETCH(int, nth);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    writeAll(path, "OLD\r\n");
    const int descriptors = openDescriptors();
    FaultyFiles files(diskFiles(), call, nth, ENOSPC);
    const BaseList list = listOf(manyEntries());

    QCOMPARE(failureOf([&] { saveBase(list, path, files); }), u"I/O error 28"_s);
    QCOMPARE(readAll(path), QByteArray("OLD\r\n"));
    QCOMPARE(namesIn(dir.path()), QStringList { u"base.txt"_s });
    QCOMPARE(openDescriptors(), descriptors);

    saveBase(list, path, files);
    QCOMPARE(readAll(path), fileBytes(manyEntries()));
}

void tst_BaseFile::oldFileSurvivesFullDisk_data()
{
    QTest::addColumn<int>("filler");
    QTest::addColumn<int>("entries");

    QTest::newRow("list far bigger than the disk") << 0 << 25000;
    // Smaller than Qt's write buffer: a buffered QSaveFile commits a cut file here.
    QTest::newRow("list bigger than the space left") << 52 * 1024 << 1500;
}

void tst_BaseFile::oldFileSurvivesFullDisk()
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
    const int descriptors = openDescriptors();

    const BaseList big = listOf(Entries(entries, "FF0000"));
    QCOMPARE(failureOf([&] { saveBase(big, path, diskFiles()); }), u"I/O error 28"_s);
    QCOMPARE(readAll(path), QByteArray("OLD\r\n"));
    QCOMPARE(namesIn(dir.path()), QStringList({ u"base.txt"_s, u"filler"_s }));
    QCOMPARE(openDescriptors(), descriptors);

    saveBase(listOf({ "FF0000", "00FF00" }), path, diskFiles());
    QCOMPARE(readAll(path), QByteArray("FF0000\r\n00FF00\r\n"));
}

void tst_BaseFile::readOnlyFolderLeavesFileUntouched()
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

void tst_BaseFile::savedThroughALinkTheLinkStays()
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

void tst_BaseFile::killedSaveLeavesAWholeFile_data()
{
    QTest::addColumn<QString>("pause");
    QTest::addColumn<QByteArray>("left");

    const QByteArray old("OLD\r\n");
    QTest::newRow("after the first block") << u"write 2"_s << old;
    QTest::newRow("after the last block") << u"commit"_s << old;
    QTest::newRow("after the new file took its place") << u"done"_s << fileBytes(manyEntries());
}

// A process of its own saves a list of several blocks and stops at the given step; it is then
// killed, which no program can catch.
void tst_BaseFile::killedSaveLeavesAWholeFile()
{
    QFETCH(QString, pause);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    writeAll(path, "OLD\r\n");

    QProcess saver;
    saver.start(QCoreApplication::applicationFilePath(), { SaveAndPause, path, pause });
    QVERIFY(saver.waitForStarted());
    QVERIFY(saver.waitForReadyRead(20000));
    QCOMPARE(saver.readAllStandardOutput(), QByteArray("paused\n"));
    saver.kill();
    QVERIFY(saver.waitForFinished());
    QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

    QTEST(readAll(path), "left");
}

void tst_BaseFile::leftoversOfAKilledSaveAreRemoved_data()
{
    QTest::addColumn<QString>("pause");

    QTest::newRow("killed while writing") << u"write 2"_s;
    QTest::newRow("killed before the new file took its place") << u"commit"_s;
}

// A save killed part-way leaves its temporary file; a later save, once it holds the lock, removes
// it, but no file of a user's, nor one that a running save holds.
void tst_BaseFile::leftoversOfAKilledSaveAreRemoved()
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
    saver.start(QCoreApplication::applicationFilePath(), { SaveAndPause, path, pause });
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

void tst_BaseFile::lockIsTakenWhereTheFileIsReplaced_data()
{
    QTest::addColumn<QString>("link");   // where base.txt leads, empty for the file itself
    QTest::addColumn<QString>("locked"); // the folder whose lock the save takes

    QTest::newRow("the file itself") << QString() << u"program"_s;
    QTest::newRow("a link into another folder") << u"../shared/base.txt"_s << u"shared"_s;
    QTest::newRow("a link to a link") << u"../middle/base.txt"_s << u"shared"_s;
    QTest::newRow("a link to a missing file: the link is replaced")
        << u"../shared/missing.txt"_s << u"program"_s;
}

void tst_BaseFile::lockIsTakenWhereTheFileIsReplaced()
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

void tst_BaseFile::lockWaitsForTheHolder_data()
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
void tst_BaseFile::lockWaitsForTheHolder()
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

void tst_BaseFile::saveKeepsOwnerGroupAndMode_data()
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
void tst_BaseFile::saveKeepsOwnerGroupAndMode()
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

void tst_BaseFile::basePathFollowsTheExecutable_data()
{
    QTest::addColumn<QString>("movedTo");

    QTest::newRow("folder renamed") << u"renamed"_s;
    QTest::newRow("folder moved into another") << u"other/moved"_s;
}

// A copy of this program says where its base file is, its folder is renamed or moved, and it
// says so again.
void tst_BaseFile::basePathFollowsTheExecutable()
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

void tst_BaseFile::contentHashIgnoresPieces()
{
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.append(char(i * 7 + i / 13));
    ContentHash whole;
    whole.add(bytes);
    for (const qsizetype piece : { 1, 3, 7, 8, 31, 32, 33, 500 }) {
        ContentHash pieces;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            pieces.add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        QCOMPARE(pieces.value(), whole.value());
    }

    // Every one-byte change, the length and the order show.
    QSet<quint64> values { whole.value() };
    for (const QByteArray &other : { bytes.first(999), bytes + '\0', QByteArray(),
             QByteArray(1, '\0'), QByteArray(2, '\0') }) {
        ContentHash hash;
        hash.add(other);
        values.insert(hash.value());
    }
    for (qsizetype at = 0; at < bytes.size(); at += 37) {
        QByteArray changed = bytes;
        changed[at] = char(changed[at] ^ 1);
        ContentHash hash;
        hash.add(changed);
        values.insert(hash.value());
    }
    QCOMPARE(values.size(), 6 + (bytes.size() + 36) / 37);
}

void tst_BaseFile::fingerprintsMatchTheFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    writeAll(path, "FF0000\n00FF00");

    BaseList list;
    const FileFingerprint loaded = loadBase(list, path, diskFiles());
    QCOMPARE(loaded, fingerprintOf(path, diskFiles()));
    QCOMPARE(loaded.stamp, diskFiles().stampOf(path).value());
    QCOMPARE(loaded.stamp.size, 13);

    const FileFingerprint saved = saveBase(list, path, diskFiles());
    QCOMPARE(saved, fingerprintOf(path, diskFiles()));
    QVERIFY(saved.stamp != loaded.stamp); // a new file in its place
    QVERIFY(saved.contentHash != loaded.contentHash);

    QVERIFY(!diskFiles().stampOf(dir.filePath(u"missing.txt"_s)));
    QVERIFY(!diskFiles().stampOf(dir.path()));
}

// The helper process of killedSaveLeavesAWholeFile: saves a list of several blocks to `path`
// through a layer that stops at `pause` ("write <n>", "commit" or "done") until it is killed.
int saveAndPause(const QString &path, const QString &pause)
{
    class Pausing : public FileLayer {
    public:
        explicit Pausing(const QString &at)
            : m_at(at)
        {
        }
        std::unique_ptr<InputFile> openInput(const QString &path) override
        {
            return diskFiles().openInput(path);
        }
        std::unique_ptr<OutputFile> createOutput(const QString &path) override
        {
            return std::make_unique<Output>(*this, diskFiles().createOutput(path));
        }
        std::optional<FileStamp> stampOf(const QString &path) override
        {
            return diskFiles().stampOf(path);
        }
        std::unique_ptr<SaveLock> lockSaving(const QString &path) override
        {
            return diskFiles().lockSaving(path);
        }
        void reached(const QString &step)
        {
            if (step != m_at)
                return;
            std::fputs("paused\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        }

    private:
        class Output : public OutputFile {
        public:
            Output(Pausing &owner, std::unique_ptr<OutputFile> inner)
                : m_owner(owner)
                , m_inner(std::move(inner))
            {
            }
            void write(QByteArrayView bytes) override
            {
                m_owner.reached(u"write %1"_s.arg(++m_writes));
                m_inner->write(bytes);
            }
            FileStamp commit() override
            {
                m_owner.reached(u"commit"_s);
                const FileStamp stamp = m_inner->commit();
                m_owner.reached(u"done"_s);
                return stamp;
            }

        private:
            Pausing &m_owner;
            std::unique_ptr<OutputFile> m_inner;
            int m_writes = 0;
        };

        QString m_at;
    };

    // As a real save: with the lock held.
    Pausing files(pause);
    const std::unique_ptr<SaveLock> lock = files.lockSaving(path);
    saveBase(listOf(manyEntries()), path, files);
    return 1; // never reached: the step always comes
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
    if (argc == 4 && QLatin1StringView(argv[1]) == SaveAndPause)
        return saveAndPause(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && QLatin1StringView(argv[1]) == SaveOne)
        return saveOne(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]));
    if (argc == 2 && QLatin1StringView(argv[1]) == BasePathTwice)
        return basePathTwice(argc, argv);
    QCoreApplication application(argc, argv);
    tst_BaseFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_basefile.moc"
