// The base file and its Windows-1251 texts: reading rules, saving, failures at every step,
// and the real disk.
#include "base/BaseFile.h"
#include "base/BaseList.h"
#include "base/ContentHash.h"
#include "base/Cp1251.h"
#include "tests/support/BaseEntries.h"
#include "tests/support/DiskTools.h"
#include "tests/support/FileLayerDoubles.h"
#include "tests/support/PausingSave.h"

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

using namespace Qt::StringLiterals;

using Call = FaultyFiles::Call;

namespace {

using namespace std::chrono_literals;

// The name under which the in-memory fixtures store the base file. Tests that use it read and
// write only MemoryFiles, so this path never has to exist on disk.
const QString Path = u"/base/base.txt"_s;
// When this argument comes first, main runs saveAndPause instead of the tests.
// killedSaveLeavesAWholeFile starts this same executable with it, so the save it kills runs in a
// process of its own.
const QString SaveAndPause = u"--save-and-pause"_s;

// Turns the cell's text into a QByteArray so that QCOMPARE can match it byte for byte against raw
// Windows-1251 bytes, such as those from titleBytes.
QByteArray cellOf(const BaseList &list, int column, int row)
{
    return list.cellText(column, row).toByteArray();
}

// Writes fixture bytes straight through QFile, outside the file layer under test. A failed check
// here returns only from this helper; QTest still records the failure.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Counts the descriptors the process holds. Tests take the count before a disk load or save and
// compare it afterwards, so a file left open by a success or a failure shows up.
int openDescriptors()
{
    return openFiles();
}

// Lists every entry, hidden and system ones included, so any file a save leaves behind in the
// folder appears in the comparison.
QStringList namesIn(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Builds the expected title bytes with the same encoder the titles are checked against.
QByteArray titleBytes(const char16_t *text)
{
    return Cp1251::encode(QStringView(text));
}

} // namespace

// The slots fall into groups: the codec, then reading and saving over in-memory files, then error
// codes and messages, then failures injected through FaultyFiles, and finally the real disk.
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
    void win32ErrorMapping_data();
    void win32ErrorMapping();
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
    void killedSaveLeavesAWholeFile_data();
    void killedSaveLeavesAWholeFile();
    void contentHashIgnoresPieces();
    void fingerprintsMatchTheFile();
};

// Rows cover ASCII, both ends of the Cyrillic alphabet, upper-half signs, the one byte
// Windows-1251 leaves undefined, and an embedded NUL.
void tst_BaseFile::cp1251Decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ascii") << QByteArray("FF00aa #") << u"FF00aa #"_s;
    QTest::newRow("title") << QByteArray("\xCA\xEE\xE4") << u"Код"_s;
    QTest::newRow("alphabet ends") << QByteArray("\xC0\xDF\xE0\xFF") << u"АЯая"_s;
    QTest::newRow("yo, numero, euro") << QByteArray("\xA8\xB8\xB9\x88") << u"Ёё№€"_s;
    // 0x98 has no character in Windows-1251, so decoding yields U+FFFD.
    QTest::newRow("undefined 0x98") << QByteArray("\x98") << u"\uFFFD"_s;
    // Both sides carry an explicit length of 3. Without it, the literals would stop at the NUL,
    // and the row could not show that decoding keeps going past it.
    QTest::newRow("nul kept") << QByteArray("A\0B", 3) << QStringView(u"A\0B", 3).toString();
}

void tst_BaseFile::cp1251Decode()
{
    QFETCH(QByteArray, bytes);
    QTEST(Cp1251::decode(bytes), "text");
}

// Any character without a Windows-1251 byte becomes a single '?'. That includes a surrogate pair:
// "a😀b" is four UTF-16 units but encodes to the three bytes "a?b".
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

// Every upper-half byte must decode to a character that encodes back to that same byte. 0x98 is
// skipped because it decodes to U+FFFD, which encodes to '?'.
void tst_BaseFile::cp1251UpperHalfRoundTrip()
{
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (byte == 0x98)
            continue;
        const QByteArray bytes(1, char(byte));
        QCOMPARE(Cp1251::encode(Cp1251::decode(bytes)), bytes);
    }
}

// CR LF and a lone LF end a line, while a lone CR is dropped. A byte 26 that is the first byte of
// a line ends the reading. Later in a line, 26 keeps the text before it and skips the rest up to
// the next LF, a CR included. A dropped CR still counts as a byte of the line: in "\r\x1AX\nY\n"
// the 26 is not first, so an empty entry and then "Y" are read.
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
    // A line longer than BaseReadBlock, so one entry spans two reads of the real block size.
    const QByteArray longLine(BaseReadBlock + 1000, 'x');
    QTest::newRow("a line longer than a read") << longLine + "\r\nB" << Entries({ longLine, "B" });
}

// Each fixture is read with reads of several sizes, so that every rule also meets a read
// boundary at every byte.
void tst_BaseFile::reading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Entries, entries);
    // Reads of 1, 2 and 3 bytes split CR from LF and cut a line at a 26 in every place.
    // BaseReadBlock is the size a real load uses.
    for (const qsizetype chunk : { qsizetype(1), qsizetype(2), qsizetype(3), BaseReadBlock }) {
        MemoryFiles files;
        files.chunkSize = chunk;
        files.files.insert(Path, bytes);
        BaseList list;
        loadBase(list, Path, files);
        QCOMPARE(entriesOf(list), entries);
        // Row 0 holds the titles, so the list has one row more than it has entries.
        QCOMPARE(list.RowCount(), int(entries.size()) + 1);
        // No file is still open once the load returns, whatever size the reads had.
        QCOMPARE(files.openFiles, 0);
    }
}

// After a load of one entry, row 0 holds the two Windows-1251 titles, the columns are 50 and 80
// wide, the title row is fixed, and the cursor stands on the first entry.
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

// An empty file leaves only the title row: it is not fixed and the cursor is on row 0. An entry
// added later keeps it unfixed, and the save still writes only that entry with CR LF.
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

// Saving ends every entry with CR LF, so a lone LF or a missing final line end comes back as CR
// LF. The upper-half row returns 0x98 unchanged as well, unlike a decode–encode round trip.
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

// Row 0 is never written. Each further row, even an empty one, writes one CR LF: 1 row gives an
// empty file, 2 rows give "\r\n", and 4 rows give three CR LF.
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
    // The title cells are filled so that a title written by mistake would show in the saved bytes.
    list.setCellText(0, 0, "title");
    list.setCellText(1, 0, "title");
    list.setRowCount(rowCount);
    saveBase(list, Path, files);
    QTEST(files.files.value(Path), "saved");
    QCOMPARE(files.openFiles, 0);
}

// Codes 2 to 5 have named messages; any other code reads "I/O error N".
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

// errno values that name a bad path go to 3, and permission errors go to 5; others keep their own
// number, as ENOSPC gives 28 here. EIO also ends as code 5, yet its message stays "I/O error 5",
// so the message is not looked up from the code alone as IOError(5) does.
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

// Windows errors that name a bad drive, path, name or folder go to 3, and the access,
// write-protect and network-access errors go to 5. The rest keep their number, so a sharing
// violation reads "I/O error 32".
void tst_BaseFile::win32ErrorMapping_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("ERROR_FILE_NOT_FOUND") << 2 << 2 << u"File not found"_s;
    QTest::newRow("ERROR_PATH_NOT_FOUND") << 3 << 3 << u"Invalid filename"_s;
    QTest::newRow("ERROR_TOO_MANY_OPEN_FILES") << 4 << 4 << u"Too many open files"_s;
    QTest::newRow("ERROR_ACCESS_DENIED") << 5 << 5 << u"File access denied"_s;
    QTest::newRow("ERROR_INVALID_DRIVE") << 15 << 3 << u"Invalid filename"_s;
    QTest::newRow("ERROR_WRITE_PROTECT") << 19 << 5 << u"File access denied"_s;
    QTest::newRow("ERROR_SHARING_VIOLATION") << 32 << 32 << u"I/O error 32"_s;
    QTest::newRow("ERROR_LOCK_VIOLATION") << 33 << 33 << u"I/O error 33"_s;
    QTest::newRow("ERROR_NETWORK_ACCESS_DENIED") << 65 << 5 << u"File access denied"_s;
    QTest::newRow("ERROR_DISK_FULL") << 112 << 112 << u"I/O error 112"_s;
    QTest::newRow("ERROR_INVALID_NAME") << 123 << 3 << u"Invalid filename"_s;
    QTest::newRow("ERROR_BAD_PATHNAME") << 161 << 3 << u"Invalid filename"_s;
    QTest::newRow("ERROR_FILENAME_EXCED_RANGE") << 206 << 3 << u"Invalid filename"_s;
    QTest::newRow("ERROR_DIRECTORY") << 267 << 3 << u"Invalid filename"_s;
    QTest::newRow("ERROR_HANDLE_DISK_FULL") << 39 << 39 << u"I/O error 39"_s;
}

void tst_BaseFile::win32ErrorMapping()
{
    QFETCH(int, error);
    const IOError failure = IOError::fromWin32Error(static_cast<unsigned long>(error));
    QTEST(failure.code(), "code");
    QTEST(failure.message(), "message");
}

// After any failure the list keeps only the entries read in full, followed by one empty entry row,
// so a failed open leaves { "" }. The titles stay empty and column 1 stays 50 wide.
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
    // The first read gives "AB\nC"; the failing second read drops the unfinished "C" along with
    // everything after it.
    QTest::newRow("second read drops the partly read line")
        << Call::Read << 2 << EIO << qsizetype(4) << u"I/O error 5"_s << Entries({ "AB", "" });
    // With reads of 3 bytes, the second read ends exactly at the LF after "CD", so both lines are
    // kept when the third read fails.
    QTest::newRow("read at a line end") << Call::Read << 3 << EACCES << qsizetype(3)
                                        << u"File access denied"_s << Entries({ "AB", "CD", "" });
    // With reads of 4 bytes, the third read is the one that would report the end. "EF" has no line
    // end yet, so it is dropped.
    QTest::newRow("read of the end drops the unended line")
        << Call::Read << 3 << EIO << qsizetype(4) << u"I/O error 5"_s
        << Entries({ "AB", "CD", "" });
    // Close fails only after all the data is in, so even the unended "EF" is kept, while the
    // failure is still raised.
    QTest::newRow("close") << Call::Close << 1 << EIO << qsizetype(4) << u"I/O error 5"_s
                           << Entries({ "AB", "CD", "EF" });
}

// FaultyFiles passes calls through to the memory files, except that the nth call of the given kind
// fails with the given errno.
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

    // failureOf runs the load and returns the message of the failure it raised.
    QTEST(failureOf([&] { loadBase(list, Path, files); }), "message");
    QTEST(entriesOf(list), "entries");
    QCOMPARE(cellOf(list, 0, 0), QByteArray());
    QCOMPARE(cellOf(list, 1, 0), QByteArray());
    QCOMPARE(list.columnWidth(1), 50);
    QVERIFY(list.titleRowFixed());
    // The input is closed even on the failing paths.
    QCOMPARE(memory.openFiles, 0);
}

// Each failing step of a save, from creating the output through the writes to the commit, maps to
// its message.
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
    // manyEntries is large enough to need at least three writes, so the second-write row and the
    // third-write row of oldFileSurvivesInjectedFailure both meet a real write.
    const BaseList list = listOf(manyEntries());

    QTEST(failureOf([&] { saveBase(list, Path, files); }), "message");
    // No failure, the commit included, changes the stored bytes.
    QCOMPARE(memory.files.value(Path), QByteArray("OLD\r\n"));
    QCOMPARE(memory.openFiles, 0);

    // The failure leaves nothing behind that could stop the next save.
    saveBase(list, Path, files);
    // The retry through the same FaultyFiles succeeds, so the fault strikes only once.
    QCOMPARE(memory.files.value(Path), fileBytes(manyEntries()));
}

// The base file sits in the executable's folder under the name base.txt, as an absolute path.
void tst_BaseFile::baseFilePathBesideExecutable()
{
    QCOMPARE(baseFilePath(), QCoreApplication::applicationDirPath() + u"/base.txt"_s);
    QVERIFY(QDir::isAbsolutePath(baseFilePath()));
}

// baseFileExists is false both for a missing path and for a folder that carries the file's name.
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

// The fixture holds every byte value except LF, CR and 26, which reading treats as line ends or as
// a stop.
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
    // The fixture mixes CR LF and a lone LF and ends with an unended line, so the saved file must
    // differ from the one loaded.
    const QByteArray bytes = "FF0000\r\n\r\n" + allBytes + "\r\n0000ff\n12345";
    writeAll(path, bytes);
    const int descriptors = openDescriptors();

    BaseList list;
    loadBase(list, path, diskFiles());
    QCOMPARE(entriesOf(list), Entries({ "FF0000", "", allBytes, "0000ff", "12345" }));
    saveBase(list, path, diskFiles());
    // Line ends are normalised to CR LF, and the unended last line gains one.
    QCOMPARE(readAll(path), "FF0000\r\n\r\n" + allBytes + "\r\n0000ff\r\n12345\r\n");
    // No temporary or backup file is left beside base.txt.
    QCOMPARE(namesIn(dir.path()), QStringList { u"base.txt"_s });
    QCOMPARE(openDescriptors(), descriptors);
}

// A null saveMessage means the save succeeds, as it does for a missing file. A path through a
// regular file is an invalid name. Messages for a missing folder and for a too-long name come from
// DiskTools helpers.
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
        << u"missing/base.txt"_s << missingFolderMessage() << missingFolderMessage();
    QTest::newRow("name too long")
        << QString(300, u'x') << nameTooLongMessage() << nameTooLongMessage();
}

void tst_BaseFile::diskErrors()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // mkpath makes base.txt a directory inside folder, giving the row where a folder stands in the
    // file's place.
    QVERIFY(QDir(dir.path()).mkpath(u"folder/base.txt"_s));
    // plain is a regular file, so "plain/base.txt" leads through a file rather than a folder.
    writeAll(dir.filePath(u"plain"_s), "not a folder");
    const QString path = dir.filePath(name);
    const int descriptors = openDescriptors();

    BaseList list;
    QTEST(failureOf([&] { loadBase(list, path, diskFiles()); }), "loadMessage");
    // A failed load still leaves the title row and one empty entry.
    QCOMPARE(list.RowCount(), 2);
    QCOMPARE(cellOf(list, 1, 1), QByteArray());
    // The save reuses the list left by the failed load. In the missing-file row it creates the
    // file, so no failure is expected.
    QTEST(failureOf([&] { saveBase(list, path, diskFiles()); }), "saveMessage");
    QCOMPARE(openDescriptors(), descriptors);
}

// Real-disk counterpart of saveFailure: ENOSPC is injected at the first write, the third write or
// the commit.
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
    // Neither the failed save's partial output nor any other file is left in the folder.
    QCOMPARE(namesIn(dir.path()), QStringList { u"base.txt"_s });
    QCOMPARE(openDescriptors(), descriptors);

    saveBase(list, path, files);
    QCOMPARE(readAll(path), fileBytes(manyEntries()));
}

// Each row names the step at which the child pauses. It is killed at "write 2" or "commit" before
// the new file replaces the old one, and at "done" after it has.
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
    // The child is this same executable; main recognises the argument and runs saveAndPause, which
    // prints "paused" at the requested step.
    saver.start(QCoreApplication::applicationFilePath(), { SaveAndPause, path, pause });
    QVERIFY(saver.waitForStarted());
    // The test waits up to 20 seconds for the child to reach its pause.
    QVERIFY(saver.waitForReadyRead(20000));
    // Trimmed: on Windows standard output ends the line with CR LF.
    QCOMPARE(saver.readAllStandardOutput().trimmed(), QByteArray("paused"));
    saver.kill();
    QVERIFY(saver.waitForFinished());
    // CrashExit confirms that the child was killed rather than having finished its save.
    QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

    // Whatever the step, the file is either the whole old content or the whole new content, never
    // a mix.
    QTEST(readAll(path), "left");
}

// Feeding the bytes in pieces of any size, on both sides of 8 and 32, must give the same value as
// feeding them whole.
void tst_BaseFile::contentHashIgnoresPieces()
{
    QByteArray bytes;
    // The byte values follow a pattern that wraps past 255, so all byte values occur at uneven
    // positions.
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
    // Five more inputs: one byte shorter, a NUL appended, empty, one NUL and two NULs. They show
    // that length changes the value even when the extra bytes are zero.
    for (const QByteArray &other : { bytes.first(999), bytes + '\0', QByteArray(),
             QByteArray(1, '\0'), QByteArray(2, '\0') }) {
        ContentHash hash;
        hash.add(other);
        values.insert(hash.value());
    }
    // Flips the lowest bit of every 37th byte, at positions 0, 37, …, 999, which makes 28 changed
    // copies.
    for (qsizetype at = 0; at < bytes.size(); at += 37) {
        QByteArray changed = bytes;
        changed[at] = char(changed[at] ^ 1);
        ContentHash hash;
        hash.add(changed);
        values.insert(hash.value());
    }
    // 1 whole value + 5 other inputs + 28 flipped copies = 34 distinct values, so no two inputs
    // collide.
    QCOMPARE(values.size(), 6 + (bytes.size() + 36) / 37);
}

// Load and save both return the fingerprint of the file as it stands afterwards: its stamp from
// the disk and the hash of its content.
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
    // "FF0000\n00FF00" is 6 + 1 + 6 = 13 bytes.
    QCOMPARE(loaded.stamp.size, 13);

    const FileFingerprint saved = saveBase(list, path, diskFiles());
    QCOMPARE(saved, fingerprintOf(path, diskFiles()));
    // The save puts a new file in place of the old one, so the stamp changes.
    QVERIFY(saved.stamp != loaded.stamp); // a new file in its place
    // The saved bytes differ, with CR LF line ends and a final line end added, so the hash differs
    // too.
    QVERIFY(saved.contentHash != loaded.contentHash);

    // No stamp is given for a missing path or for a folder.
    QVERIFY(!diskFiles().stampOf(dir.filePath(u"missing.txt"_s)));
    QVERIFY(!diskFiles().stampOf(dir.path()));
}

// With "--save-and-pause", a path and a step, the child runs saveAndPause before any
// QCoreApplication or test run is made. Every other command line runs the tests.
int main(int argc, char *argv[])
{
    if (argc == 4 && QLatin1StringView(argv[1]) == SaveAndPause)
        return saveAndPause(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication application(argc, argv);
    tst_BaseFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_basefile.moc"
