// The colour base of a run against its file: what a save writes by each rule, a failed load,
// and how this run's changes merge into a file that another copy has changed.
#include "base/BaseFile.h"
#include "base/BaseList.h"
#include "base/BaseMerge.h"
#include "base/ColorBase.h"
#include "tests/support/BaseEntries.h"
#include "tests/support/DiskTools.h"
#include "tests/support/FileLayerDoubles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <cerrno>

using namespace Qt::StringLiterals;

using Call = FaultyFiles::Call;

// Lets SaveRule be used as a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(SaveRule)

namespace {

// The key under which MemoryFiles holds the base in the tests that keep their files in memory.
const QString Path = u"/base/base.txt"_s;

// What a user does to the list: "+TEXT" adds TEXT as the code field's text, "-N" deletes
// entry row N.
void perform(BaseList &list, const QStringList &changes)
{
    // Changes apply in order, so a row number refers to the list as the earlier changes left it.
    // Entry rows run from 1 to RowCount() - 1, and "-1" deletes the first entry.
    for (const QString &change : changes) {
        if (change.startsWith(u'+'))
            list.addCurrent(change.mid(1));
        else
            list.DeleteBaseRow(change.mid(1).toInt());
    }
}

// What a save writes when it merges `list` with a file of the entries `file`, in the order
// of a save's two passes; the list is then the merged list.
Entries mergedInto(BaseList &list, const Entries &file)
{
    // The merge takes the run's list. The file's entries are shown to it all once before align,
    // and then again for keep, so every entry is decided with the whole file known.
    BaseMerge merge(list);
    for (const QByteArray &entry : file)
        merge.see(entry);
    merge.align();
    // For example: the run loaded "A" and added "B", and the file is "A", "X". Both file entries
    // are kept, then "B" is appended, giving "A", "X", "B".
    Entries written;
    for (const QByteArray &entry : file) {
        if (merge.keep(entry))
            written.append(entry);
    }
    // This run's added entries sit at the end of the list, from firstAdded() on; column 1 holds an
    // entry's text.
    if (merge.addOurs()) {
        for (int row = merge.firstAdded(); row < list.RowCount(); ++row)
            written.append(list.cellText(1, row).toByteArray());
    }
    // applyTo changes the list's rows, so it comes after the added rows have been read.
    merge.applyTo(list);
    return written;
}

// One copy of the program: its list and what it knows of the file.
struct Copy {
    // Declared before base, because base is constructed from it and members are initialised in
    // declaration order.
    BaseList list;
    ColorBase base;

    explicit Copy(FileLayer &files)
        : base(list, files)
    {
    }
    // Copying is deleted: each Copy is one program's list together with the base built on it.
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
    void mergeKeepsBothSidesChanges_data();
    void mergeKeepsBothSidesChanges();
    void mergeOfEqualEntriesLosesNoneNobodyDeleted();
    void mergeOfARewrittenFileKeepsItsEntries();

    void saveRules_data();
    void saveRules();
    void failedLoadIsNeverWritten_data();
    void failedLoadIsNeverWritten();
    void failedMergedSaveKeepsTheChanges();
    void twoCopiesLoseNothing_data();
    void twoCopiesLoseNothing();
    void changeWithinOneClockTickIsSeen();
};

// start is what the run loaded; changes are the run's own edits; file is the file at the save;
// merged is both what is written and what the list becomes.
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
    // The run deleted "A", so it goes even though the other copy kept it and added "X".
    QTest::newRow("a deletion here stays deleted")
        << Entries({ "A", "B" }) << QStringList({ u"-1"_s }) << Entries({ "A", "B", "X" })
        << Entries({ "B", "X" });
    // The other copy deleted "A" and the run did not touch it, so it stays gone.
    QTest::newRow("a deletion there stays deleted")
        << Entries({ "A", "B" }) << QStringList({ u"+C"_s }) << Entries({ "B" })
        << Entries({ "B", "C" });
    QTest::newRow("both deleted the same entry")
        << Entries({ "A", "B" }) << QStringList({ u"-1"_s }) << Entries({ "B" })
        << Entries({ "B" });
    // The run deleted the second "X", so the file's second "X" goes and the first stays.
    QTest::newRow("the second of two equal entries")
        << Entries({ "X", "A", "X" }) << QStringList({ u"-3"_s }) << Entries({ "X", "A", "X", "B" })
        << Entries({ "X", "A", "B" });
    QTest::newRow("the first of two equal entries")
        << Entries({ "X", "A", "X" }) << QStringList({ u"-1"_s }) << Entries({ "X", "A", "X", "B" })
        << Entries({ "A", "X", "B" });
    // The file has only one "X", and it is taken as the one the run deleted.
    QTest::newRow("the second of two, of which the file has one: that one") << Entries(
        { "X", "X" }) << QStringList({ u"-2"_s }) << Entries({ "A", "X" }) << Entries({ "A" });
    // An entry added and deleted within the run is no deletion of the file's, so the file's "X"
    // stays.
    QTest::newRow("added and deleted again: the file's own stays")
        << Entries({ "A" }) << QStringList({ u"+X"_s, u"-2"_s }) << Entries({ "A", "X" })
        << Entries({ "A", "X" });
    QTest::newRow("added and deleted again, nothing like it in the file")
        << Entries({ "A" }) << QStringList({ u"+X"_s, u"-2"_s }) << Entries({ "A", "B" })
        << Entries({ "A", "B" });
    QTest::newRow("added and deleted again: an equal entry there stays where it is")
        << Entries({ "A" }) << QStringList({ u"+X"_s, u"-2"_s }) << Entries({ "X", "A" })
        << Entries({ "X", "A" });
    // Deleting the loaded "X" and adding an equal one counts as a deletion plus an addition, so
    // "X" moves to the end.
    QTest::newRow("deleted, then added again: moves to the end")
        << Entries({ "X", "A" }) << QStringList({ u"-1"_s, u"+X"_s }) << Entries({ "X", "A", "B" })
        << Entries({ "A", "B", "X" });
    // "-9" on a two-entry list deletes row 2, "B".
    QTest::newRow("a row past the end deletes the last entry")
        << Entries({ "A", "B" }) << QStringList({ u"-9"_s }) << Entries({ "A", "B", "C" })
        << Entries({ "A", "C" });
    QTest::newRow("everything deleted here")
        << Entries({ "A", "B" }) << QStringList({ u"-1"_s, u"-1"_s }) << Entries({ "A", "B", "C" })
        << Entries({ "C" });
    QTest::newRow("the file emptied there")
        << Entries({ "A", "B" }) << QStringList({ u"+C"_s, u"-1"_s }) << Entries()
        << Entries({ "C" });
    // The run changed nothing, so the file is written as it is, empty entry included.
    QTest::newRow("no change here: the file as it is")
        << Entries({ "A" }) << QStringList() << Entries({ "B", "", "C" })
        << Entries({ "B", "", "C" });
    QTest::newRow("both deleted the first of two equal entries: once")
        << Entries({ "FF0000", "00FF00", "FF0000" }) << QStringList({ u"-1"_s })
        << Entries({ "00FF00", "FF0000" }) << Entries({ "00FF00", "FF0000" });
    QTest::newRow("both deleted the second of two equal entries: once")
        << Entries({ "X", "A", "X" }) << QStringList({ u"-3"_s }) << Entries({ "X", "A" })
        << Entries({ "X", "A" });
    // The run deleted the second "X", and the other copy the first. The "X" left in the file is
    // matched to the run's deletion, so both go.
    QTest::newRow("each deleted another of two equal entries: both go")
        << Entries({ "X", "A", "X" }) << QStringList({ u"-3"_s }) << Entries({ "A", "X" })
        << Entries({ "A" });
    // When the file already ends with the run's additions, they are written once.
    QTest::newRow("both added the same entries: once")
        << Entries({ "A" }) << QStringList({ u"+B"_s, u"+C"_s }) << Entries({ "A", "B", "C" })
        << Entries({ "A", "B", "C" });
    // The file's "B" after "X" is not taken as the run's addition, so both are kept.
    QTest::newRow("both added, the same entry among others: both")
        << Entries({ "A" }) << QStringList({ u"+B"_s }) << Entries({ "A", "X", "B" })
        << Entries({ "A", "X", "B", "B" });
    // The run added "C", then deleted row 2, the loaded "B". The other copy's "X" stays in the
    // middle.
    QTest::newRow("added in the middle there")
        << Entries({ "A", "B" }) << QStringList({ u"+C"_s, u"-2"_s }) << Entries({ "A", "X", "B" })
        << Entries({ "A", "X", "C" });
    // "Z" is not the "A" the run deleted, so it stays.
    QTest::newRow("changed there, deleted here: the changed entry stays") << Entries(
        { "A", "B" }) << QStringList({ u"-1"_s }) << Entries({ "Z", "B" }) << Entries({ "Z", "B" });
    QTest::newRow("moved there, deleted here: the moved entry stays")
        << Entries({ "A", "B", "C" }) << QStringList({ u"-1"_s }) << Entries({ "B", "C", "A" })
        << Entries({ "B", "C", "A" });
    // Deleting the last empty entry and adding an empty one gives the same file back, in the same
    // place.
    QTest::newRow("empty entries are entries")
        << Entries({ "", "A", "" }) << QStringList({ u"-3"_s, u"+"_s }) << Entries({ "", "A", "" })
        << Entries({ "", "A", "" });
}

void tst_ColorBase::merge()
{
    QFETCH(Entries, start);
    QFETCH(QStringList, changes);
    QFETCH(Entries, file);
    QFETCH(Entries, merged);
    BaseList list = listOf(start);
    perform(list, changes);
    // The merge's return value holds what the save would write.
    QCOMPARE(mergedInto(list, file), merged);
    // The list takes the merge in place: it is what the save wrote.
    QCOMPARE(entriesOf(list), merged);
}

// Whatever mix of deletions and re-additions of equal entries the run made, merging with the file
// it loaded gives its own list in its own order.
void tst_ColorBase::mergeOfAnUnchangedFileIsTheRunsList()
{
    const Entries start = { "X", "A", "X", "B", "X", "A" };
    BaseList list = listOf(start);
    perform(list, { u"-3"_s, u"+X"_s, u"+A"_s, u"-1"_s, u"-6"_s, u"+C"_s, u"-2"_s });
    const Entries runs = entriesOf(list);
    QCOMPARE(mergedInto(list, start), runs);
    QCOMPARE(entriesOf(list), runs);
}

void tst_ColorBase::mergeKeepsBothSidesChanges_data()
{
    // The number of entries loaded is drawn in each round from 0 up to this bound.
    QTest::addColumn<int>("loaded");  // at most, entries the run loaded
    QTest::addColumn<int>("changes"); // at most, on either side
    QTest::addColumn<int>("rounds");

    QTest::newRow("small bases, many rounds") << 40 << 12 << 400;
    QTest::newRow("a base of 200,000, scattered changes") << 200'000 << 120 << 3;
}

// Distinct entries, so that which one each side deleted is plain: this run deletes and adds,
// the other side deletes and adds anywhere. The merge is the other side's entries without the
// ones this run deleted, then this run's additions.
void tst_ColorBase::mergeKeepsBothSidesChanges()
{
    QFETCH(int, loaded);
    QFETCH(int, changes);
    QFETCH(int, rounds);
    // A fixed seed makes every round repeat exactly on each run.
    QRandomGenerator random(18);
    for (int round = 0; round < rounds; ++round) {
        Entries start;
        const int size = int(random.bounded(loaded + 1));
        for (int i = 0; i < size; ++i)
            start.append("L" + QByteArray::number(i));
        BaseList list = listOf(start);
        QSet<QByteArray> deletedHere;
        Entries addedHere;
        for (int change = int(random.bounded(changes + 1)); change > 0; --change) {
            // Half the changes delete when the list has at least one entry; rows are drawn from 1
            // to RowCount() - 1.
            if (list.RowCount() > 1 && random.bounded(2) == 0) {
                const int row = 1 + int(random.bounded(list.RowCount() - 1));
                const QByteArray text = list.cellText(1, row).toByteArray();
                // An "L" text is a loaded entry, so deleting it is a deletion of the file's. Any
                // other text is this run's own addition, which is dropped from addedHere.
                if (text.startsWith('L'))
                    deletedHere.insert(text);
                else
                    addedHere.removeOne(text);
                list.DeleteBaseRow(row);
            } else {
                // "O" texts are distinct within the round, because change counts down.
                addedHere.append("O" + QByteArray::number(change));
                list.addCurrent(QString::fromLatin1(addedHere.constLast()));
            }
        }
        Entries file = start;
        // The other side's "T" texts never equal this run's "O" texts or any loaded "L" text.
        for (int change = int(random.bounded(changes + 1)); change > 0; --change) {
            if (!file.isEmpty() && random.bounded(2) == 0)
                file.removeAt(random.bounded(file.size()));
            else
                file.insert(random.bounded(file.size() + 1), "T" + QByteArray::number(change));
        }

        // The expected result is the file in its order, without this run's deletions, followed by
        // this run's remaining additions in order.
        Entries expected;
        for (const QByteArray &entry : file) {
            if (!deletedHere.contains(entry))
                expected.append(entry);
        }
        expected += addedHere;
        const Entries written = mergedInto(list, file);
        // QFAIL names the round and size in place of a QCOMPARE that would print lists of up to
        // 200,000 entries.
        if (written != expected)
            QFAIL(qPrintable(u"round %1 of %2 entries"_s.arg(round).arg(size)));
        QCOMPARE(entriesOf(list), expected);
    }
}

// Of equal entries, which one either side deleted cannot always be told; still no entry of
// the file goes but for a deletion of this run's, and a file nobody else changed gives the
// run's own list.
void tst_ColorBase::mergeOfEqualEntriesLosesNoneNobodyDeleted()
{
    QRandomGenerator random(7);
    // Three texts make equal entries common, so which copy of a text was deleted is often
    // ambiguous.
    const QByteArray texts[] = { "A", "B", "C" };
    const auto countOf = [](const Entries &entries, const QByteArray &text) {
        return qsizetype(std::count(entries.begin(), entries.end(), text));
    };
    for (int round = 0; round < 1000; ++round) {
        Entries start;
        for (int i = int(random.bounded(12)); i > 0; --i)
            start.append(texts[random.bounded(3)]);
        BaseList list = listOf(start);
        QHash<QByteArray, int> deletedHere;
        Entries addedHere;
        for (int change = int(random.bounded(6)); change > 0; --change) {
            // Two changes in three are deletions while the list has an entry.
            if (list.RowCount() > 1 && random.bounded(3) != 0) {
                const int row = 1 + int(random.bounded(list.RowCount() - 1));
                // The loaded entries still present fill rows up to RowCount() - 1 -
                // addedEntries(); rows past that are this run's additions, at the end of the list.
                if (row <= list.RowCount() - 1 - list.changes().addedEntries())
                    ++deletedHere[list.cellText(1, row).toByteArray()];
                else
                    addedHere.removeAt(row - (list.RowCount() - addedHere.size()));
                list.DeleteBaseRow(row);
            } else {
                addedHere.append(texts[random.bounded(3)]);
                list.addCurrent(QString::fromLatin1(addedHere.constLast()));
            }
        }
        // In one round in four the file stays as loaded, which must give the run's list exactly.
        const bool untouched = random.bounded(4) == 0;
        Entries file = start;
        if (!untouched) {
            for (int change = int(random.bounded(6)); change > 0; --change) {
                if (!file.isEmpty() && random.bounded(2) == 0)
                    file.removeAt(random.bounded(file.size()));
                else
                    file.insert(random.bounded(file.size() + 1), texts[random.bounded(3)]);
            }
        }

        const Entries runs = entriesOf(list);
        const Entries merged = mergedInto(list, file);
        if (untouched)
            QCOMPARE(merged, runs);
        // The file's entries, less at most this run's deletions, and this run's additions.
        for (const QByteArray &text : texts) {
            // A text may lose at most as many of its copies in the file as this run deleted, and
            // gain at most as many as this run added.
            QVERIFY(countOf(merged, text) >= countOf(file, text) - deletedHere.value(text));
            QVERIFY(countOf(merged, text) <= countOf(file, text) + countOf(addedHere, text));
        }
    }
}

// A file turned upside down lines up with hardly anything the run loaded; the merge still
// ends soon and keeps every entry of the file that this run did not delete.
void tst_ColorBase::mergeOfARewrittenFileKeepsItsEntries()
{
    Entries start;
    // 20,000 distinct entries.
    for (int i = 0; i < 20'000; ++i)
        start.append("L" + QByteArray::number(i));
    BaseList list = listOf(start);
    QSet<QByteArray> deletedHere;
    // Every 997th row is deleted; rows shift after each deletion, but deletedHere records the
    // actual text.
    for (int row = 1; row < list.RowCount(); row += 997) {
        deletedHere.insert(list.cellText(1, row).toByteArray());
        list.DeleteBaseRow(row);
    }
    list.addCurrent(u"OURS"_s);
    Entries file = start;
    // Reversed, the file shares almost no ordered run with what was loaded.
    std::reverse(file.begin(), file.end());

    const Entries merged = mergedInto(list, file);
    // The run's one addition comes last.
    QCOMPARE(merged.constLast(), QByteArray("OURS"));
    QSet<QByteArray> present(merged.begin(), merged.end());
    for (const QByteArray &entry : file)
        QVERIFY(present.contains(entry) || deletedHere.contains(entry));
    // With every file entry removed, only "OURS" must remain, so the merge added nothing else.
    present.subtract(QSet<QByteArray>(file.begin(), file.end()));
    QCOMPARE(present, QSet<QByteArray>({ "OURS" }));
}

void tst_ColorBase::saveRules_data()
{
    QTest::addColumn<SaveRule>("rule");
    // The column is text, so rows can pass plain string literals.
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
    // A closing save does not bring back a file that is gone.
    QTest::newRow("closing, gone")
        << SaveRule::Closing << "gone" << QByteArray("<missing>") << runs;
    QTest::newRow("request, unchanged") << SaveRule::Request << "unchanged" << whole << runs;
    QTest::newRow("request, changed")
        << SaveRule::Request << "changed" << merged << Entries({ "B", "X", "C" });
    // A requested save writes the whole list when the file is gone.
    QTest::newRow("request, gone") << SaveRule::Request << "gone" << whole << runs;
    QTest::newRow("end of run, unchanged") << SaveRule::EndOfRun << "unchanged" << whole << runs;
    // At the end of the run the merged file is written, but the list keeps the run's entries.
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
    // The file starts with LF line ends.
    files.files.insert(Path, "A\nB\n");
    Copy copy(files);
    copy.base.load(Path);
    perform(copy.list, { u"-1"_s, u"+C"_s });
    if (file == u"changed")
        files.files.insert(Path, "A\nB\nX\n");
    else if (file == u"gone")
        files.files.remove(Path);

    copy.base.save(Path, rule);
    // value() gives "<missing>" when no file is at Path, which is what the "gone" rows expect.
    QTEST(files.files.value(Path, "<missing>"), "saved");
    QTEST(entriesOf(copy.list), "list");
    // savesDone() counts the writes: none when the file is gone under a closing or end-of-run
    // save, one otherwise.
    QCOMPARE(copy.base.savesDone(), file == u"gone" && rule != SaveRule::Request ? 0 : 1);

    // Whatever was written is what the run now knows the file as: saving again changes nothing.
    const QByteArray after = files.files.value(Path, "<missing>");
    // The end-of-run save is not repeated; for the other rules the second save must leave the file
    // byte for byte as it was.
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
    // The third read is the one that would find the end. Failing there after two full chunks still
    // counts as a failed load.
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
    // Four-byte chunks spread the eight-byte file over three reads.
    memory.chunkSize = 4;
    memory.files.insert(Path, "AB\nCD\nEF");
    // FaultyFiles makes the nth call of the given kind fail with the given errno and passes every
    // other call on to memory.
    FaultyFiles files(memory, call, nth, error);
    Copy copy(files);
    QCOMPARE(failureOf([&] { copy.base.load(Path); }), message);
    // A change after the failed load, which a save could write over the file.
    copy.list.addCurrent(u"FF0000"_s);

    // Closing and end-of-run saves report no failure and write nothing.
    QCOMPARE(failureOf([&] { copy.base.save(Path, SaveRule::Closing); }), QString());
    QCOMPARE(failureOf([&] { copy.base.save(Path, SaveRule::EndOfRun); }), QString());
    // "Сохранить" raises the load's own failure again, every time, also with the file gone.
    QCOMPARE(failureOf([&] { copy.base.save(Path, SaveRule::Request); }), message);
    memory.files.remove(Path);
    QCOMPARE(failureOf([&] { copy.base.save(Path, SaveRule::Request); }), message);
    // The file is not recreated.
    QVERIFY(!memory.files.contains(Path));
    QCOMPARE(copy.base.savesDone(), 0);
}

void tst_ColorBase::failedMergedSaveKeepsTheChanges()
{
    MemoryFiles memory;
    memory.files.insert(Path, "A\r\n");
    // The first write fails with ENOSPC, reported as error 28.
    FaultyFiles files(memory, Call::Write, 1, ENOSPC);
    Copy copy(files);
    copy.base.load(Path);
    perform(copy.list, { u"+B"_s });
    // Another copy changes the file after the load, so the save has to merge.
    memory.files.insert(Path, "A\r\nX\r\n");

    QCOMPARE(failureOf([&] { copy.base.save(Path, SaveRule::Closing); }), u"I/O error 28"_s);
    // The failed save leaves both the file and the list unmerged.
    QCOMPARE(memory.files.value(Path), QByteArray("A\r\nX\r\n"));
    QCOMPARE(entriesOf(copy.list), Entries({ "A", "B" }));

    // The next attempt merges again, once.
    QVERIFY(copy.base.save(Path, SaveRule::Closing));
    QCOMPARE(memory.files.value(Path), QByteArray("A\r\nX\r\nB\r\n"));
    QCOMPARE(entriesOf(copy.list), Entries({ "A", "X", "B" }));
    // With nothing new to write, the save returns false and the file stays as it is.
    QVERIFY(!copy.base.save(Path, SaveRule::Closing));
    QCOMPARE(memory.files.value(Path), QByteArray("A\r\nX\r\nB\r\n"));
}

void tst_ColorBase::twoCopiesLoseNothing_data()
{
    QTest::addColumn<QStringList>("first");  // what the first copy does
    QTest::addColumn<QStringList>("second"); // what the second copy does
    QTest::addColumn<QString>("order");      // which copy closes first
    QTest::addColumn<Entries>("saved");

    // Each copy adds one entry, so the order of the two additions follows which copy closed first.
    const QStringList addA = { u"+AAAAAA"_s };
    const QStringList addB = { u"+BBBBBB"_s };
    QTest::newRow("both add, first closes first")
        << addA << addB << "12" << Entries({ "FF0000", "00FF00", "AAAAAA", "BBBBBB" });
    QTest::newRow("both add, second closes first")
        << addA << addB << "21" << Entries({ "FF0000", "00FF00", "BBBBBB", "AAAAAA" });
    const QStringList mixA = { u"+AAAAAA"_s, u"-1"_s };
    // The second copy deletes "00FF00", adds "BBBBBB" and "CCCCCC", then deletes row 2, which is
    // by then its own "BBBBBB".
    const QStringList mixB = { u"-2"_s, u"+BBBBBB"_s, u"+CCCCCC"_s, u"-2"_s };
    QTest::newRow("adds and deletes, first closes first")
        << mixA << mixB << "12" << Entries({ "AAAAAA", "CCCCCC" });
    QTest::newRow("adds and deletes, second closes first")
        << mixA << mixB << "21" << Entries({ "CCCCCC", "AAAAAA" });
    // Both copies delete "FF0000", so it goes only once, and the second copy's addition follows.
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
    // The base file exists on disk before either copy loads it.
    saveBase(listOf({ "FF0000", "00FF00" }), path, diskFiles());

    Copy one(diskFiles());
    Copy two(diskFiles());
    Copy *const copies[] = { &one, &two };
    for (Copy *copy : copies)
        copy->base.load(path);
    perform(one.list, first);
    perform(two.list, second);
    for (const QChar which : order) {
        // Each character of the order is '1' or '2' and picks the copy at that position.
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
    // The file's stamp as it was just after the load.
    const std::optional<FileStamp> loaded = diskFiles().stampOf(path);

    // Written in place with the same size, and the old time put back: only the content shows.
    QVERIFY(writeInPlaceKeepingTime(path, "00FF00\r\n"));
    // "00FF00\r\n" has the same eight bytes as "FF0000\r\n", and the old time is put back, so the
    // stamp still matches the one taken after the load.
    QCOMPARE(diskFiles().stampOf(path), loaded);

    QVERIFY(copy.base.save(path, SaveRule::Closing));
    // The save still sees the new content and merges it with the run's addition.
    QCOMPARE(readAll(path), QByteArray("00FF00\r\nAAAAAA\r\n"));
}

// Runs with a core application and no GUI.
QTEST_GUILESS_MAIN(tst_ColorBase)

#include "tst_colorbase.moc"
