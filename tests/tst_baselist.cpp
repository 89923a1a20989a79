// The colour base list: its rows, the title row, the current row, adding and deleting.
#include "base/BaseFile.h"
#include "base/BaseList.h"
#include "base/Cp1251.h"
#include "tests/support/BaseEntries.h"
#include "tests/support/FileLayerDoubles.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Names only an entry in the in-memory files of deleteKeepsTitleRow, so no disk path is ever
// touched.
const QString Path = u"/base/base.txt"_s;

// Takes the column before the row, as cellText does; column 1 holds an entry's text and column 0
// the other title cell.
QByteArray cellOf(const BaseList &list, int column, int row)
{
    return list.cellText(column, row).toByteArray();
}

// The list keeps its title cells as Cp1251 bytes, so expected titles are encoded the same way
// before they are compared.
QByteArray titleBytes(const char16_t *text)
{
    return Cp1251::encode(QStringView(text));
}

} // namespace

class tst_BaseList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listAsCreated();
    void setRowCount_data();
    void setRowCount();
    void rowCountDropsAndAddsRows();
    void titleRowUnfixedForGood();
    void currentRowStaysOnExistingRows();
    void addCurrent();
    void cellSetFromAnotherCell();
    void deleteBaseRow_data();
    void deleteBaseRow();
    void deleteKeepsTitleRow();
    void changesNameTheLoadedEntries_data();
    void changesNameTheLoadedEntries();
    void editEntries_data();
    void editEntries();
};

// A new list has two rows: the fixed title row 0 and one empty entry row 1, which is current.
void tst_BaseList::listAsCreated()
{
    const BaseList list;
    QCOMPARE(list.RowCount(), 2);
    QCOMPARE(cellOf(list, 1, 1), QByteArray());
    QCOMPARE(cellOf(list, 0, 0), QByteArray());
    QCOMPARE(cellOf(list, 1, 0), QByteArray());
    QVERIFY(list.titleRowFixed());
    QCOMPARE(list.currentRow(), 1);
    QCOMPARE(list.columnWidth(0), 50);
    QCOMPARE(list.columnWidth(1), 50);
}

// Any count below 1 gives a single row; once only the title row is left it is no longer fixed, and
// row 0 becomes current.
void tst_BaseList::setRowCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<int>("current");

    QTest::newRow("grow") << 5 << 5 << true << 1;
    QTest::newRow("same") << 2 << 2 << true << 1;
    QTest::newRow("one") << 1 << 1 << false << 0;
    QTest::newRow("zero gives one") << 0 << 1 << false << 0;
    QTest::newRow("negative gives one") << -3 << 1 << false << 0;
}

void tst_BaseList::setRowCount()
{
    QFETCH(int, count);
    BaseList list;
    list.setRowCount(count);
    QTEST(list.RowCount(), "rowCount");
    QTEST(list.titleRowFixed(), "fixed");
    QTEST(list.currentRow(), "current");
    // Every row after the title row is an entry and all start empty; a count of 5 gives 4 empty
    // entries.
    QCOMPARE(entriesOf(list), Entries(list.RowCount() - 1));
}

// Shrinking drops rows from the end and growing adds empty ones: a count of 2 keeps the title row
// and A only.
void tst_BaseList::rowCountDropsAndAddsRows()
{
    BaseList list = listOf({ "A", "B", "C" });
    list.setRowCount(2);
    QCOMPARE(entriesOf(list), Entries({ "A" }));
    list.setRowCount(4);
    QCOMPARE(entriesOf(list), Entries({ "A", "", "" }));
}

// Growing the list again does not fix the title row once more, so row 0 can still be made current.
void tst_BaseList::titleRowUnfixedForGood()
{
    BaseList list;
    list.setRowCount(1);
    QVERIFY(!list.titleRowFixed());
    QCOMPARE(list.currentRow(), 0);

    list.setRowCount(4);
    QVERIFY(!list.titleRowFixed());
    QCOMPARE(list.currentRow(), 0);
    list.setCurrentRow(2);
    list.setCurrentRow(0);
    QCOMPARE(list.currentRow(), 0);
}

// The current row is kept within the rows: 99 on five rows gives the last row, 4, and shrinking to
// three rows moves it to 2.
void tst_BaseList::currentRowStaysOnExistingRows()
{
    BaseList list = listOf({ "A", "B", "C", "D" });
    list.setCurrentRow(0);
    QCOMPARE(list.currentRow(), 1); // the fixed title row cannot be current
    list.setCurrentRow(99);
    QCOMPARE(list.currentRow(), 4);
    list.setRowCount(3);
    QCOMPARE(list.currentRow(), 2);
}

// Each call appends a row, duplicates included, so five calls make six rows with the title row; a
// character Cp1251 has no code for, such as the smiley, is stored as '?'.
void tst_BaseList::addCurrent()
{
    BaseList list = listOf({});
    list.addCurrent(u"FF0000"_s);
    list.addCurrent(u"FF0000"_s);
    list.addCurrent(u"FF8"_s);
    list.addCurrent(u"Жёлтый €"_s);
    list.addCurrent(u"☺"_s);
    QCOMPARE(list.RowCount(), 6);
    QCOMPARE(entriesOf(list),
        Entries({ "FF0000", "FF0000", "FF8", "\xC6\xB8\xEB\xF2\xFB\xE9 \x88", "?" }));
}

void tst_BaseList::cellSetFromAnotherCell()
{
    // The text's view points into the list's own store, which may move while it is copied.
    BaseList list = listOf({ "A", "BB", QByteArray(5000, 'c') });
    // Row 1 takes row 3's long text, then row 2 takes the first three bytes of row 1's new text;
    // both must arrive whole.
    list.setCellText(1, 1, list.cellText(1, 3));
    list.setCellText(1, 2, list.cellText(1, 1).first(3));
    QCOMPARE(entriesOf(list), Entries({ QByteArray(5000, 'c'), "ccc", QByteArray(5000, 'c') }));
}

// Rows count the title row as 0, so row 1 is the first entry; a row past the end deletes the last
// entry (7 on three entries removes 0000FF), and row 0 or a negative row changes nothing.
void tst_BaseList::deleteBaseRow_data()
{
    QTest::addColumn<Entries>("before");
    QTest::addColumn<int>("row");
    QTest::addColumn<Entries>("after");

    const Entries three = { "FF0000", "00FF00", "0000FF" };
    QTest::newRow("last row") << three << 3 << Entries({ "FF0000", "00FF00" });
    QTest::newRow("first of three") << three << 1 << Entries({ "00FF00", "0000FF" });
    QTest::newRow("middle") << three << 2 << Entries({ "FF0000", "0000FF" });
    QTest::newRow("only entry") << Entries({ "A" }) << 1 << Entries();
    QTest::newRow("below the rows shortens") << three << 7 << Entries({ "FF0000", "00FF00" });
    QTest::newRow("title row does nothing") << three << 0 << three;
    QTest::newRow("negative does nothing") << three << -1 << three;
}

void tst_BaseList::deleteBaseRow()
{
    QFETCH(Entries, before);
    QFETCH(int, row);
    BaseList list = listOf(before);
    list.DeleteBaseRow(row);
    QTEST(entriesOf(list), "after");
}

// Loading names the two title cells, so this case checks them after a deletion aimed at row 0.
void tst_BaseList::deleteKeepsTitleRow()
{
    MemoryFiles files;
    files.files.insert(Path, "A\r\nB\r\nC\r\n");
    BaseList list;
    loadBase(list, Path, files);
    list.setCurrentRow(3);
    list.DeleteBaseRow(3);
    // Deleting the current last row, 3, moves the current row up to the new last row, 2.
    QCOMPARE(list.currentRow(), 2); // the new last row
    list.DeleteBaseRow(0);
    QCOMPARE(cellOf(list, 1, 0), titleBytes(u"Код"));
    QCOMPARE(cellOf(list, 0, 0), titleBytes(u"Цвет"));
    QCOMPARE(entriesOf(list), Entries({ "A", "B" }));
}

// Deletions are reported by index among the loaded entries, not by row. "-2, -2, -1" removes B
// (index 1), then C, now in row 2 (index 2), then A (index 0); the list comes back sorted, so "-4,
// -1" gives 0, 3.
void tst_BaseList::changesNameTheLoadedEntries_data()
{
    QTest::addColumn<QStringList>("changes"); // "+TEXT" adds, "-N" deletes entry row N
    QTest::addColumn<QList<int>>("deleted");  // indices among the loaded A, B, C, D
    QTest::addColumn<int>("added");

    QTest::newRow("none") << QStringList() << QList<int>() << 0;
    QTest::newRow("a loaded entry") << QStringList({ u"-2"_s }) << QList<int>({ 1 }) << 0;
    QTest::newRow("rows move up after a deletion")
        << QStringList({ u"-2"_s, u"-2"_s, u"-1"_s }) << QList<int>({ 0, 1, 2 }) << 0;
    QTest::newRow("later first") << QStringList({ u"-4"_s, u"-1"_s }) << QList<int>({ 0, 3 }) << 0;
    QTest::newRow("additions are the last entries")
        << QStringList({ u"+X"_s, u"-1"_s, u"+Y"_s }) << QList<int>({ 0 }) << 2;
    // On A, B, C, D, X, Y row 5 is X; an addition deleted again only lowers the count of additions
    // and is not listed as a deletion.
    QTest::newRow("an addition deleted again")
        << QStringList({ u"+X"_s, u"+Y"_s, u"-5"_s }) << QList<int>() << 1;
    // Row 9 deletes the last entry, here the addition X, so no loaded entry is reported.
    QTest::newRow("a row past the end: the last, an addition")
        << QStringList({ u"+X"_s, u"-9"_s }) << QList<int>() << 0;
    QTest::newRow("a row past the end: the last, loaded")
        << QStringList({ u"-9"_s }) << QList<int>({ 3 }) << 0;
}

void tst_BaseList::changesNameTheLoadedEntries()
{
    QFETCH(QStringList, changes);
    QFETCH(QList<int>, deleted);
    BaseList list = listOf({ "A", "B", "C", "D" });
    for (const QString &change : changes) {
        if (change.startsWith(u'+'))
            list.addCurrent(change.mid(1));
        else
            list.DeleteBaseRow(change.mid(1).toInt());
    }
    QList<int> indices;
    for (const BaseChanges::Deleted &gone : list.changes().deleted()) {
        indices.append(gone.loaded);
        // Each deletion keeps its loaded text, so index 0 must carry "A", index 1 "B", and so on.
        QCOMPARE(gone.text, QByteArray(1, char('A' + gone.loaded)));
    }
    QCOMPARE(indices, deleted);
    QTEST(list.changes().addedEntries(), "added");
    list.forgetChanges();
    QVERIFY(list.changes().isEmpty());
}

// Dropped rows and the rows insertions go before are both numbered on the list as it was before
// the edit, so an insertion before row 5, one past the last entry, appends.
void tst_BaseList::editEntries_data()
{
    QTest::addColumn<QList<int>>("dropped");
    QTest::addColumn<QList<int>>("before"); // the row each insertion goes before
    QTest::addColumn<Entries>("after");

    // On the list A, B, C, D; insertions are X1, X2, ... in order.
    QTest::newRow("nothing") << QList<int>() << QList<int>() << Entries({ "A", "B", "C", "D" });
    QTest::newRow("drop") << QList<int>({ 1, 3 }) << QList<int>() << Entries({ "B", "D" });
    QTest::newRow("insert") << QList<int>() << QList<int>({ 1, 3, 5 })
                            << Entries({ "X1", "A", "B", "X2", "C", "D", "X3" });
    QTest::newRow("two before one row")
        << QList<int>() << QList<int>({ 2, 2 }) << Entries({ "A", "X1", "X2", "B", "C", "D" });
    // X1 goes before row 2, which is dropped, so it takes B's place between A and C.
    QTest::newRow("into a dropped row's place")
        << QList<int>({ 2 }) << QList<int>({ 2 }) << Entries({ "A", "X1", "C", "D" });
    // Every entry is dropped; X1 lands where C was and X2 at the end, leaving just those two.
    QTest::newRow("all dropped, some put in")
        << QList<int>({ 1, 2, 3, 4 }) << QList<int>({ 3, 5 }) << Entries({ "X1", "X2" });
}

void tst_BaseList::editEntries()
{
    QFETCH(QList<int>, dropped);
    QFETCH(QList<int>, before);
    BaseList list = listOf({ "A", "B", "C", "D" });
    std::vector<QByteArray> texts;
    for (int i = 0; i < before.size(); ++i)
        texts.push_back("X" + QByteArray::number(i + 1));
    std::vector<BaseList::Insertion> inserted;
    for (int i = 0; i < before.size(); ++i)
        inserted.push_back({ before[i], texts[std::size_t(i)] });
    list.setCurrentRow(4);
    list.editEntries(std::vector<int>(dropped.begin(), dropped.end()), inserted);
    QTEST(entriesOf(list), "after");
    // The current row, set to 4, is kept on an existing row, so it falls back to the last row when
    // the edit leaves fewer entries.
    QCOMPARE(list.currentRow(), std::min(4, list.RowCount() - 1));
    QVERIFY(list.titleRowFixed());
    // Unlike addCurrent and DeleteBaseRow, an edit of entries records no changes.
    QVERIFY(list.changes().isEmpty());
}

QTEST_APPLESS_MAIN(tst_BaseList)
#include "tst_baselist.moc"
