// The colour base of a run against its file: what a save writes by each rule, a failed load,
// and how this run's changes merge into a file that another copy has changed.
#include "base/BaseFile.h"
#include "base/BaseList.h"
#include "base/ColorBase.h"
#include "tests/support/BaseEntries.h"
#include "tests/support/DiskTools.h"
#include "tests/support/FileLayerDoubles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace Qt::StringLiterals;

using Call = FaultyFiles::Call;

Q_DECLARE_METATYPE(SaveRule)

namespace {

const QString Path = u"/base/base.txt"_s;

// What a user does to the list: "+TEXT" adds TEXT as the code field's text, "-N" deletes
// entry row N.
void perform(BaseList &list, const QStringList &changes)
{
    for (const QString &change : changes) {
        if (change.startsWith(u'+'))
            list.addCurrent(change.mid(1));
        else
            list.DeleteBaseRow(change.mid(1).toInt());
    }
}

// One copy of the program: its list and what it knows of the file.
struct Copy {
    BaseList list;
    ColorBase base;

    explicit Copy(FileLayer &files)
        : base(list, files)
    {
    }
    Copy(const Copy &) = delete;
    Copy &operator=(const Copy &) = delete;
};

} // namespace

class tst_ColorBase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void merge_data();
    void merge();
    void mergeOfAnUnchangedFileIsTheRunsList();

    void saveRules_data();
    void saveRules();
    void failedLoadIsNeverWritten_data();
    void failedLoadIsNeverWritten();
    void failedMergedSaveKeepsTheChanges();
    void twoCopiesLoseNothing_data();
    void twoCopiesLoseNothing();
    void changeWithinOneClockTickIsSeen();
};

void tst_ColorBase::merge_data()
{
    QTest::addColumn<Entries>("start");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<Entries>("file");
    QTest::addColumn<Entries>("merged");

    QTest::newRow("the other copy added too")
        << Entries({ "A" }) << QStringList({ u"+B"_s }) << Entries({ "A", "X" })
        << Entries({ "A", "X", "B" });
    QTest::newRow("additions keep their order")
        << Entries({ "A" }) << QStringList({ u"+C"_s, u"+B"_s, u"+C"_s }) << Entries({ "A", "X" })
        << Entries({ "A", "X", "C", "B", "C" });
    QTest::newRow("a deletion here stays deleted")
        << Entries({ "A", "B" }) << QStringList({ u"-1"_s }) << Entries({ "A", "B", "X" })
        << Entries({ "B", "X" });
    QTest::newRow("a deletion there stays deleted")
        << Entries({ "A", "B" }) << QStringList({ u"+C"_s }) << Entries({ "B" })
        << Entries({ "B", "C" });
    QTest::newRow("both deleted the same entry")
        << Entries({ "A", "B" }) << QStringList({ u"-1"_s }) << Entries({ "B" })
        << Entries({ "B" });
    QTest::newRow("the second of two equal entries")
        << Entries({ "X", "A", "X" }) << QStringList({ u"-3"_s }) << Entries({ "X", "A", "X", "B" })
        << Entries({ "X", "A", "B" });
    QTest::newRow("the first of two equal entries")
        << Entries({ "X", "A", "X" }) << QStringList({ u"-1"_s }) << Entries({ "X", "A", "X", "B" })
        << Entries({ "A", "X", "B" });
    QTest::newRow("the second of two, of which the file has one: that one") << Entries(
        { "X", "X" }) << QStringList({ u"-2"_s }) << Entries({ "A", "X" }) << Entries({ "A" });
    QTest::newRow("added and deleted again: the file's own stays")
        << Entries({ "A" }) << QStringList({ u"+X"_s, u"-2"_s }) << Entries({ "A", "X" })
        << Entries({ "A", "X" });
    QTest::newRow("added and deleted again, nothing like it in the file")
        << Entries({ "A" }) << QStringList({ u"+X"_s, u"-2"_s }) << Entries({ "A", "B" })
        << Entries({ "A", "B" });
    QTest::newRow("equal texts are told apart by their rank only")
        << Entries({ "A" }) << QStringList({ u"+X"_s, u"-2"_s }) << Entries({ "X", "A" })
        << Entries({ "A", "X" });
    QTest::newRow("deleted, then added again: moves to the end")
        << Entries({ "X", "A" }) << QStringList({ u"-1"_s, u"+X"_s }) << Entries({ "X", "A", "B" })
        << Entries({ "A", "B", "X" });
    QTest::newRow("a row past the end deletes the last entry")
        << Entries({ "A", "B" }) << QStringList({ u"-9"_s }) << Entries({ "A", "B", "C" })
        << Entries({ "A", "C" });
    QTest::newRow("everything deleted here")
        << Entries({ "A", "B" }) << QStringList({ u"-1"_s, u"-1"_s }) << Entries({ "A", "B", "C" })
        << Entries({ "C" });
    QTest::newRow("the file emptied there")
        << Entries({ "A", "B" }) << QStringList({ u"+C"_s, u"-1"_s }) << Entries()
        << Entries({ "C" });
    QTest::newRow("no change here: the file as it is")
        << Entries({ "A" }) << QStringList() << Entries({ "B", "", "C" })
        << Entries({ "B", "", "C" });
    QTest::newRow("empty entries are entries")
        << Entries({ "", "A", "" }) << QStringList({ u"-3"_s, u"+"_s }) << Entries({ "", "A", "" })
        << Entries({ "", "A", "" });
}

void tst_ColorBase::merge()
{
    QFETCH(Entries, start);
    QFETCH(QStringList, changes);
    QFETCH(Entries, file);
    BaseList list = listOf(start);
    perform(list, changes);
    QTEST(entriesOf(list.changes().appliedTo(listOf(file))), "merged");
}

void tst_ColorBase::mergeOfAnUnchangedFileIsTheRunsList()
{
    const Entries start = { "X", "A", "X", "B", "X", "A" };
    BaseList list = listOf(start);
    perform(list, { u"-3"_s, u"+X"_s, u"+A"_s, u"-1"_s, u"-6"_s, u"+C"_s, u"-2"_s });
    QCOMPARE(entriesOf(list.changes().appliedTo(listOf(start))), entriesOf(list));
}

void tst_ColorBase::saveRules_data()
{
    QTest::addColumn<SaveRule>("rule");
    QTest::addColumn<QString>("file"); // the file at the save: unchanged, changed or gone
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<Entries>("list");

    // The run loaded "A" and "B", deleted "A" and added "C"; the other copy added "X".
    const QByteArray whole("B\r\nC\r\n");
    const QByteArray merged("B\r\nX\r\nC\r\n");
    const Entries runs = { "B", "C" };
    QTest::newRow("closing, unchanged") << SaveRule::Closing << "unchanged" << whole << runs;
    QTest::newRow("closing, changed")
        << SaveRule::Closing << "changed" << merged << Entries({ "B", "X", "C" });
    QTest::newRow("closing, gone")
        << SaveRule::Closing << "gone" << QByteArray("<missing>") << runs;
    QTest::newRow("request, unchanged") << SaveRule::Request << "unchanged" << whole << runs;
    QTest::newRow("request, changed")
        << SaveRule::Request << "changed" << merged << Entries({ "B", "X", "C" });
    QTest::newRow("request, gone") << SaveRule::Request << "gone" << whole << runs;
    QTest::newRow("end of run, unchanged") << SaveRule::EndOfRun << "unchanged" << whole << runs;
    QTest::newRow("end of run, changed: the list stays")
        << SaveRule::EndOfRun << "changed" << merged << runs;
    QTest::newRow("end of run, gone")
        << SaveRule::EndOfRun << "gone" << QByteArray("<missing>") << runs;
}

void tst_ColorBase::saveRules()
{
    QFETCH(SaveRule, rule);
    QFETCH(QString, file);
    MemoryFiles files;
    files.files.insert(Path, "A\nB\n");
    Copy copy(files);
    copy.base.load(Path);
    perform(copy.list, { u"-1"_s, u"+C"_s });
    if (file == u"changed")
        files.files.insert(Path, "A\nB\nX\n");
    else if (file == u"gone")
        files.files.remove(Path);

    copy.base.save(Path, rule);
    QTEST(files.files.value(Path, "<missing>"), "saved");
    QTEST(entriesOf(copy.list), "list");
    QCOMPARE(copy.base.savesDone(), file == u"gone" && rule != SaveRule::Request ? 0 : 1);

    // Whatever was written is what the run now knows the file as: saving again changes nothing.
    const QByteArray after = files.files.value(Path, "<missing>");
    if (rule != SaveRule::EndOfRun)
        copy.base.save(Path, rule);
    QCOMPARE(files.files.value(Path, "<missing>"), after);
}

void tst_ColorBase::failedLoadIsNeverWritten_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");

    // "AB\nCD\nEF" in reads of 4 bytes: "AB\nC", "D\nEF", then the end.
    QTest::newRow("open") << Call::OpenInput << 1 << EACCES << u"File access denied"_s;
    QTest::newRow("first read") << Call::Read << 1 << EIO << u"I/O error 5"_s;
    QTest::newRow("a later read: the list looks complete")
        << Call::Read << 3 << EIO << u"I/O error 5"_s;
    QTest::newRow("close, with every entry read") << Call::Close << 1 << EIO << u"I/O error 5"_s;
}

void tst_ColorBase::failedLoadIsNeverWritten()
{
    QFETCH(Call, call);
    QFETCH(int, nth);
    QFETCH(int, error);
    QFETCH(QString, message);
    MemoryFiles memory;
    memory.chunkSize = 4;
    memory.files.insert(Path, "AB\nCD\nEF");
    FaultyFiles files(memory, call, nth, error);
    Copy copy(files);
    QCOMPARE(failureOf([&] { copy.base.load(Path); }), message);
    copy.list.addCurrent(u"FF0000"_s);

    QCOMPARE(failureOf([&] { copy.base.save(Path, SaveRule::Closing); }), QString());
    QCOMPARE(failureOf([&] { copy.base.save(Path, SaveRule::EndOfRun); }), QString());
    // "Сохранить" raises the load's own failure again, every time, also with the file gone.
    QCOMPARE(failureOf([&] { copy.base.save(Path, SaveRule::Request); }), message);
    memory.files.remove(Path);
    QCOMPARE(failureOf([&] { copy.base.save(Path, SaveRule::Request); }), message);
    QVERIFY(!memory.files.contains(Path));
    QCOMPARE(copy.base.savesDone(), 0);
}

void tst_ColorBase::failedMergedSaveKeepsTheChanges()
{
    MemoryFiles memory;
    memory.files.insert(Path, "A\r\n");
    FaultyFiles files(memory, Call::Write, 1, ENOSPC);
    Copy copy(files);
    copy.base.load(Path);
    perform(copy.list, { u"+B"_s });
    memory.files.insert(Path, "A\r\nX\r\n");

    QCOMPARE(failureOf([&] { copy.base.save(Path, SaveRule::Closing); }), u"I/O error 28"_s);
    QCOMPARE(memory.files.value(Path), QByteArray("A\r\nX\r\n"));
    QCOMPARE(entriesOf(copy.list), Entries({ "A", "B" }));

    // The next attempt merges again, once.
    QVERIFY(copy.base.save(Path, SaveRule::Closing));
    QCOMPARE(memory.files.value(Path), QByteArray("A\r\nX\r\nB\r\n"));
    QCOMPARE(entriesOf(copy.list), Entries({ "A", "X", "B" }));
    QVERIFY(!copy.base.save(Path, SaveRule::Closing));
    QCOMPARE(memory.files.value(Path), QByteArray("A\r\nX\r\nB\r\n"));
}

void tst_ColorBase::twoCopiesLoseNothing_data()
{
    QTest::addColumn<QStringList>("first");  // what the first copy does
    QTest::addColumn<QStringList>("second"); // what the second copy does
    QTest::addColumn<QString>("order");      // which copy closes first
    QTest::addColumn<Entries>("saved");

    const QStringList addA = { u"+AAAAAA"_s };
    const QStringList addB = { u"+BBBBBB"_s };
    QTest::newRow("both add, first closes first")
        << addA << addB << "12" << Entries({ "FF0000", "00FF00", "AAAAAA", "BBBBBB" });
    QTest::newRow("both add, second closes first")
        << addA << addB << "21" << Entries({ "FF0000", "00FF00", "BBBBBB", "AAAAAA" });
    const QStringList mixA = { u"+AAAAAA"_s, u"-1"_s };
    const QStringList mixB = { u"-2"_s, u"+BBBBBB"_s, u"+CCCCCC"_s, u"-2"_s };
    QTest::newRow("adds and deletes, first closes first")
        << mixA << mixB << "12" << Entries({ "AAAAAA", "CCCCCC" });
    QTest::newRow("adds and deletes, second closes first")
        << mixA << mixB << "21" << Entries({ "CCCCCC", "AAAAAA" });
    QTest::newRow("both delete the same entry")
        << QStringList({ u"-1"_s }) << QStringList({ u"-1"_s, u"+BBBBBB"_s }) << "12"
        << Entries({ "00FF00", "BBBBBB" });
    QTest::newRow("one changes nothing")
        << QStringList() << addB << "21" << Entries({ "FF0000", "00FF00", "BBBBBB" });
}

// Two copies of the program on one base file on the disk, each closing in turn.
void tst_ColorBase::twoCopiesLoseNothing()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QString, order);
    QFETCH(Entries, saved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    saveBase(listOf({ "FF0000", "00FF00" }), path, diskFiles());

    Copy one(diskFiles());
    Copy two(diskFiles());
    Copy *const copies[] = { &one, &two };
    for (Copy *copy : copies)
        copy->base.load(path);
    perform(one.list, first);
    perform(two.list, second);
    for (const QChar which : order) {
        Copy &copy = *copies[which.digitValue() - 1];
        copy.base.save(path, SaveRule::Closing);
        QCOMPARE(fileBytes(entriesOf(copy.list)), readAll(path)); // the window shows the file
    }
    QCOMPARE(readAll(path), fileBytes(saved));
}

void tst_ColorBase::changeWithinOneClockTickIsSeen()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"base.txt"_s);
    saveBase(listOf({ "FF0000" }), path, diskFiles());
    Copy copy(diskFiles());
    copy.base.load(path);
    perform(copy.list, { u"+AAAAAA"_s });
    const std::optional<FileStamp> loaded = diskFiles().stampOf(path);

    // Written in place with the same size, and the old time put back: only the content shows.
    QVERIFY(writeInPlaceKeepingTime(path, "00FF00\r\n"));
    QCOMPARE(diskFiles().stampOf(path), loaded);

    QVERIFY(copy.base.save(path, SaveRule::Closing));
    QCOMPARE(readAll(path), QByteArray("00FF00\r\nAAAAAA\r\n"));
}

QTEST_GUILESS_MAIN(tst_ColorBase)

#include "tst_colorbase.moc"
