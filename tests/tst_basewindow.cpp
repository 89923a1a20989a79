// The colour base seen from the windows: loading at first show, adding, the base window's
// list, its painting and its four buttons, and saving at closing.
#include "base/BaseFile.h"
#include "base/BaseGrid.h"
#include "base/BaseList.h"
#include "base/Unit2.h"
#include "controls/LimitedEdit.h"
#include "controls/StartupShow.h"
#include "controls/TrackBar.h"
#include "editor/Unit1.h"
#include "tests/support/BaseEntries.h"
#include "tests/support/DiskTools.h"
#include "tests/support/FileLayerDoubles.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/StandardErrorCapture.h"
#include "tests/support/Windows.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

using Call = FaultyFiles::Call;

namespace {

// Every test reads and writes the base file at this one path, beside the running executable, so it
// is the one the windows load; cleanup() clears it after each test, and the tests never run side
// by side.
QString basePath()
{
    return QCoreApplication::applicationDirPath() + u"/base.txt"_s;
}

// Clears whatever stands at the base path, whether a file or an empty folder made in its place.
// Each step may fail without harm, so calling it when nothing is there is fine.
void removeBase()
{
    // Windows removes no read-only file.
    QFile::setPermissions(basePath(), QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(basePath());
    // A plain file is gone by now; rmdir only removes an empty folder, such as the one
    // saveButtonWritesAtOnceAndReportsFailure puts where the file belongs.
    QDir().rmdir(basePath());
}

// The bytes go in exactly as given, with no line-ending translation, so a test can write mixed
// "\n" and "\r\n" endings or a last line without one. Clearing first means a read-only mode or a
// folder left at the path does not stop the open.
void writeBase(const QByteArray &bytes)
{
    removeBase();
    QFile file(basePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Samples one pixel inside a cell. The default offset (10, 12) keeps clear of the grid lines and
// the focus dots on the cell's edges; callers pass another offset to test a corner.
QColor pixelIn(const QImage &image, const QRect &cell, QPoint offset = { 10, 12 })
{
    return image.pixelColor(cell.topLeft() + offset);
}

} // namespace

// Drives the program's two windows inside this process through Windows: form1, with the colour
// field, menu and bars, and form2, the base window. Each test writes the base file it needs before
// the windows load it and reads the file back after a save; the modal dialogs are answered by
// ModalAnswerer.
class tst_BaseWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set once, before any window is made; the standard error lines the tests compare begin with
    // "Tintora: ".
    void initTestCase() { QCoreApplication::setApplicationName(u"Tintora"_s); }
    // Runs after every test function, also after a failed or skipped one, so no base file passes
    // from one test to the next.
    void cleanup() { removeBase(); }

    void withoutBaseFileTheBaseStaysOutOfReach();
    void loadsOnFirstShowAndSavesAtClosing();
    void addCurrentAppendsAndShowsNextTime();
    void unloadedListIsNotWrittenAtClosing();
    void baseFileDeletedDuringRunIsNotRecreatedAtClosing();
    void loadFailureIsReportedBeforeTheWindowShows();
    void shownAgainItDoesNotLoadAgain();
    void startedMinimisedLoadsAtTheFirstRestore();
    void startedMaximisedLoadsAtOnce();
    void sessionEndSavesAsClosing();
    void sessionEndClosesWithoutABox();
    void secondFailingCloseQuitsUnsaved();
    void failedLoadIsNeverWrittenBack_data();
    void failedLoadIsNeverWrittenBack();
    void closingMergesWithAChangedFile();
    void saveButtonShowsTheMergedList();
    void endOfRunSavesAsClosingWithoutABox();
    void saveThatGivesUpOnTheLockSaysSo_data();
    void saveThatGivesUpOnTheLockSaysSo();
    void pastedControlsNeverReachTheFile();
    void addingAndLoadingTellTheGrid();
    void runEndsWithTheBaseWindowShown();

    // From here the tests look at the base window itself: its size and place, keys and focus,
    // painting, and what its four buttons do to the list.
    void windowSettings();
    void controlGeometry_data();
    void controlGeometry();
    void firstFocusAndKeys();
    void enterAndEscWithModifiersDoNothing_data();
    void enterAndEscWithModifiersDoNothing();
    void typingInTheListMovesNothing();
    void focusRectangleIsDotted();
    void titleRowIsNeverDeleted();
    void deletingKeepsTheCurrentRowInView();
    void painting();
    void currentRowMarkedOnlyWhereTheSwatchFails();
    void selectBringsEntryIntoEditor_data();
    void selectBringsEntryIntoEditor();
    void doubleClickSelects();
    void titleRowDoubleClick_data();
    void titleRowDoubleClick();
    void emptyBaseMakesTitleRowCurrent();
    void deleteRules();
    void saveButtonWritesAtOnceAndReportsFailure();
};

// With no base file at the first show, the base stays out of reach for the whole run: the menu
// items are disabled, a file made later is never loaded, and closing leaves it as written.
void tst_BaseWindow::withoutBaseFileTheBaseStaysOutOfReach()
{
    removeBase();
    Windows windows;
    QVERIFY(windows.show());
    QVERIFY(!windows.form1.N3->menuAction()->isEnabled());
    QVERIFY(!windows.form1.N4->isEnabled());
    QVERIFY(!windows.form1.N5->isEnabled());

    // Created later, the file still changes nothing for this run.
    writeBase("FF0000\r\n");
    windows.form1.color->setFocus();
    // Ctrl+D would add the field's code and Ctrl+F open the base window; here neither acts, so the
    // base window stays hidden and the field keeps its start value 000000.
    QTest::keyClick(windows.form1.color, Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(windows.form1.color, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!windows.form2.isVisible());
    // Two rows, the same count as a list that was never loaded (see the line before the first show
    // in loadsOnFirstShowAndSavesAtClosing); nothing was added.
    QCOMPARE(windows.form2.baseList().RowCount(), 2);
    QCOMPARE(windows.form1.color->text(), u"000000"_s);
    QVERIFY(windows.form1.close());
    QCOMPARE(readAll(basePath()), QByteArray("FF0000\r\n"));
}

// Loading takes "\n" and "\r\n" endings alike, keeps a blank line as an empty entry and takes a
// last line that has no ending: "FF0000\n00FF00\r\n\n0000FF" gives four entries, the third empty.
void tst_BaseWindow::loadsOnFirstShowAndSavesAtClosing()
{
    writeBase("FF0000\n00FF00\r\n\n0000FF");
    Windows windows;
    // Constructing the windows reads nothing; the file is read at the first show.
    QCOMPARE(windows.form2.baseList().RowCount(), 2); // nothing is read before the first show
    QVERIFY(windows.show());
    const BaseList &list = windows.form2.baseList();
    QCOMPARE(entriesOf(list), Entries({ "FF0000", "00FF00", "", "0000FF" }));
    // Once loaded, the code column is 80 wide; a list that was never loaded keeps 50, as
    // loadFailureIsReportedBeforeTheWindowShows checks.
    QCOMPARE(list.columnWidth(1), 80);
    QVERIFY(windows.form1.N3->menuAction()->isEnabled());

    QVERIFY(windows.form1.close());
    // The save writes "\r\n" after every entry, the empty one and the last included, so the mixed
    // endings read earlier come back uniform.
    QCOMPARE(readAll(basePath()), QByteArray("FF0000\r\n00FF00\r\n\r\n0000FF\r\n"));
}

// Hiding and showing the main window again does not reload: the file rewritten in between is
// ignored and the list keeps the first load.
void tst_BaseWindow::shownAgainItDoesNotLoadAgain()
{
    writeBase("FF0000\r\n");
    Windows windows;
    QVERIFY(windows.show());
    windows.form1.hide();
    writeBase("123456\r\n00FF00\r\n");
    windows.form1.show();
    QCOMPARE(entriesOf(windows.form2.baseList()), Entries({ "FF0000" }));
}

// A start minimised shows the window without loading; the menu is enabled already, and the first
// restore does the load.
void tst_BaseWindow::startedMinimisedLoadsAtTheFirstRestore()
{
    Windows windows;
    windows.form1.showAsStarted(StartupShow::Minimized);
    QVERIFY(windows.form1.isVisible());
    QVERIFY(windows.form1.isMinimized());
    // FormShow has not run: the base file made now is the one the first restore reads.
    QVERIFY(windows.form1.N3->menuAction()->isEnabled());
    // The title row's first cell is still empty, which shows that no load has run yet.
    QCOMPARE(windows.form2.baseList().cellText(1, 0), QByteArrayView());
    writeBase("FF0000\r\n");

    windows.form1.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.form1));
    QCOMPARE(entriesOf(windows.form2.baseList()), Entries({ "FF0000" }));
    QVERIFY(windows.form1.N3->menuAction()->isEnabled());

    // Minimising and restoring later read nothing again.
    writeBase("123456\r\n");
    windows.form1.showMinimized();
    windows.form1.showNormal();
    QCOMPARE(entriesOf(windows.form2.baseList()), Entries({ "FF0000" }));
}

// A maximised start loads at once, with no restore needed first.
void tst_BaseWindow::startedMaximisedLoadsAtOnce()
{
    writeBase("FF0000\r\n");
    Windows windows;
    windows.form1.showAsStarted(StartupShow::Maximized);
    QVERIFY(QTest::qWaitForWindowExposed(&windows.form1));
    QVERIFY(windows.form1.isMaximized());
    QCOMPARE(entriesOf(windows.form2.baseList()), Entries({ "FF0000" }));
}

// Logging off asks the program first; the window stays, as the session may go on.
void tst_BaseWindow::sessionEndSavesAsClosing()
{
    writeBase("FF0000\r\n");
    Windows windows;
    QVERIFY(windows.show());
    windows.form1.color->setText(u"ABCDEF"_s);
    windows.form1.N4->trigger();
    // Saving for the session's end merges the run's addition into the file as a closing would, and
    // answers true so the session may end.
    QVERIFY(windows.form1.saveForClosing());
    QCOMPARE(readAll(basePath()), QByteArray("FF0000\r\nABCDEF\r\n"));
    QVERIFY(windows.form1.isVisible());

    // A save that fails keeps the session once, as it keeps the window.
    ReadOnlyFile readOnly(basePath(), "FF0000\r\n");
    if (!readOnly.isValid())
        QSKIP("A read-only base file needs root here, to mount a read-only file system");
    ModalAnswerer answerer;
    // The first failure answers false, so the session is kept; the second failure in a row answers
    // true although nothing was saved. Each of the two shows the same box, and the file keeps its
    // content.
    QVERIFY(!windows.form1.saveForClosing());
    QVERIFY(windows.form1.saveForClosing());
    QCOMPARE(answerer.texts(), QStringList(2, u"File access denied."_s));
    QCOMPARE(readAll(basePath()), QByteArray("FF0000\r\n"));
}

// The session's end says the program quits, and then closes its windows: the program goes,
// with the quiet save of a run that ends.
void tst_BaseWindow::sessionEndClosesWithoutABox()
{
    ReadOnlyFile readOnly(basePath(), "FF0000\r\n");
    if (!readOnly.isValid())
        QSKIP("A read-only base file needs root here, to mount a read-only file system");
    Windows windows;
    QVERIFY(windows.show());
    windows.form1.N4->trigger();
    ModalAnswerer answerer;
    StandardErrorCapture standardError;
    // Emits qApp's aboutToQuit by name, as a session that ends would do, before the window is
    // closed.
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
    QVERIFY(windows.form1.close());
    QVERIFY(answerer.texts().isEmpty());
    QCOMPARE(standardError.text(), QByteArray("Tintora: File access denied.\n"));
    QCOMPARE(readAll(basePath()), QByteArray("FF0000\r\n"));
}

// An empty file loads as an empty base. Additions go into the list only; nothing reaches the file
// until a save, here the one at closing.
void tst_BaseWindow::addCurrentAppendsAndShowsNextTime()
{
    writeBase("");
    Windows windows;
    QVERIFY(windows.show());
    windows.form1.color->setText(u"ff8000"_s);
    // Ctrl+D twice adds the same code twice: the base keeps duplicates, and the lower case as
    // typed.
    QTest::keyClick(windows.form1.color, Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(windows.form1.color, Qt::Key_D, Qt::ControlModifier);
    windows.form1.color->setText(u"12"_s); // stored untested
    windows.form1.N4->trigger();
    QCOMPARE(windows.form1.color->text(), u"12"_s); // the shortcut never reached the field
    QCOMPARE(entriesOf(windows.form2.baseList()), Entries({ "ff8000", "ff8000", "12" }));
    QCOMPARE(readAll(basePath()), QByteArray()); // nothing written until a save

    int shownRows = 0;
    // viewBase shows the modal base window and runs the lambda while it is up; Button1 ("Закрыть")
    // closes it, so the call returns.
    windows.viewBase([&] {
        shownRows = windows.form2.StringGrid1()->model()->rowCount();
        windows.form2.Button1()->click();
    });
    // An empty base leaves no fixed title row: it is a row of the model too.
    QCOMPARE(shownRows, 4);

    QVERIFY(windows.form1.close());
    // The closing save writes every entry in the order added, each ended by "\r\n".
    QCOMPARE(readAll(basePath()), QByteArray("ff8000\r\nff8000\r\n12\r\n"));
}

void tst_BaseWindow::unloadedListIsNotWrittenAtClosing()
{
    // The main window never shown: the list was never loaded, so the file stays.
    writeBase("ABCDEF\r\n");
    {
        Windows windows;
        // Closing a main window that was never shown succeeds and, with nothing loaded, has
        // nothing to write.
        QVERIFY(windows.form1.close());
    }
    QCOMPARE(readAll(basePath()), QByteArray("ABCDEF\r\n"));
}

// A base file removed while the program runs is left missing at closing; readAll gives "<missing>"
// where no file is. The save button, in contrast, makes a missing file again (see
// saveButtonWritesAtOnceAndReportsFailure).
void tst_BaseWindow::baseFileDeletedDuringRunIsNotRecreatedAtClosing()
{
    writeBase("ABCDEF\r\n");
    Windows windows;
    QVERIFY(windows.show());
    removeBase();
    QVERIFY(windows.form1.close());
    QCOMPARE(readAll(basePath()), QByteArray("<missing>"));
}

// The load's failure is reported in a box before the main window is visible; the window appears
// once the box is answered, and the list keeps its unloaded state.
void tst_BaseWindow::loadFailureIsReportedBeforeTheWindowShows()
{
    removeBase();
    const UnreadableFile unreadable(basePath());
    QVERIFY(unreadable.isValid());
    Windows windows;
    bool visibleDuringBox = true;
    // Runs for each box: records whether the main window's native window is visible at that
    // moment, then presses the box's first button to answer it.
    ModalAnswerer answerer([&](QWidget *box) {
        visibleDuringBox
            = windows.form1.windowHandle() && windows.form1.windowHandle()->isVisible();
        static_cast<QMessageBox *>(box)->buttons().constFirst()->click();
    });
    windows.form1.show();
    // Polls with the event loop running until the one box has come and been answered.
    QTRY_COMPARE(answerer.boxes().size(), 1);
    QCOMPARE(answerer.boxes().constFirst().text, UnreadableFile::message() + u'.');
    QVERIFY(!visibleDuringBox);
    QVERIFY(windows.form1.isVisible());
    // The list keeps what was done; the titles stay empty, the menu enabled.
    const BaseList &list = windows.form2.baseList();
    // Two rows with an empty title cell and a code column of 50: the same state as a list that was
    // never loaded.
    QCOMPARE(list.RowCount(), 2);
    QCOMPARE(list.cellText(1, 0), QByteArrayView());
    QCOMPARE(list.columnWidth(1), 50);
    QVERIFY(windows.form1.N3->menuAction()->isEnabled());
    // A list read only in part is not written over the file at closing.
    QVERIFY(windows.form1.close());
    // Still the one box from the load: the closing neither wrote nor reported anything, since the
    // list was only partly read.
    QCOMPARE(answerer.boxes().size(), 1);
}

// A closing whose save fails keeps the window once; a second failure in a row closes it unsaved. A
// save that succeeds in between starts the count again.
void tst_BaseWindow::secondFailingCloseQuitsUnsaved()
{
    ReadOnlyFile readOnly(basePath(), "FF0000\r\n");
    if (!readOnly.isValid())
        QSKIP("A read-only base file needs root here, to mount a read-only file system");
    Windows windows;
    QVERIFY(windows.show());
    windows.form1.color->setText(u"ABCDEF"_s);
    windows.form1.N4->trigger();
    ModalAnswerer answerer;

    // The first failure keeps the window open, so the user can make room or save.
    QVERIFY(!windows.form1.close());
    QCOMPARE(answerer.texts(), QStringList({ u"File access denied."_s }));
    QVERIFY(windows.form1.isVisible());

    // A save that succeeds in between starts afresh: the next failure keeps it open again.
    removeBase();
    windows.viewBase([&] {
        windows.form2.Button2()->click();
        windows.form2.Button1()->click();
    });
    QCOMPARE(readAll(basePath()), QByteArray("FF0000\r\nABCDEF\r\n"));
    // Restores the read-only file with its FF0000 content, so that the next closing fails again.
    readOnly.putBack();
    QVERIFY(!windows.form1.close());
    QVERIFY(windows.form1.isVisible());

    // A second failure in a row ends the program, unsaved, after the box.
    QVERIFY(windows.form1.close());
    QCOMPARE(answerer.texts(), QStringList(3, u"File access denied."_s));
    QCOMPARE(readAll(basePath()), QByteArray("FF0000\r\n"));
}

// Three ways a load fails: a file that cannot be read, the third read call failing with EIO
// part-way, and the opening failing with EACCES. For the faults at opening, 1 is RowCount 2 minus
// the title row: the list as before any load.
void tst_BaseWindow::failedLoadIsNeverWrittenBack_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("entries"); // what the list shows after the failure

    QTest::newRow("unreadable file") << "unreadable" << UnreadableFile::message() + u'.' << 1;
    QTest::newRow("read error part-way") << "read" << u"I/O error 5."_s << 16385;
    QTest::newRow("no right to read") << "open" << u"File access denied."_s << 1;
}

void tst_BaseWindow::failedLoadIsNeverWrittenBack()
{
    QFETCH(QString, fault);
    QFETCH(int, entries);
    QByteArray bytes;
    // 25000 six-digit codes of 8 bytes each with "\r\n", 200000 bytes, enough that reading needs
    // more than two read calls, so the third can fail after some entries are in.
    for (int i = 0; i < 25000; ++i)
        bytes += QByteArray::number(i).rightJustified(6, '0') + "\r\n";
    writeBase(bytes);
    std::optional<UnreadableFile> unreadable;
    if (fault == u"unreadable") {
        removeBase();
        // The unreadable-file case replaces the file and uses the disk layer as it is; FaultyFiles
        // is installed only for the other two.
        QVERIFY(unreadable.emplace(basePath()).isValid());
    }
    const bool partWay = fault == u"read";
    // FaultyFiles wraps the disk layer and fails one kind of call at its given use with the given
    // errno: the third read with EIO, or the first opening for input with EACCES.
    FaultyFiles files(diskFiles(), partWay ? Call::Read : Call::OpenInput, partWay ? 3 : 1,
        partWay ? EIO : EACCES);
    Windows windows;
    if (!unreadable)
        windows.form2.colorBase().setFiles(files);
    {
        // Scoped, so this answerer sees only the box from the load, and the later answerers start
        // empty.
        ModalAnswerer answerer;
        QVERIFY(windows.show());
        QTRY_COMPARE(answerer.texts().size(), 1);
        QTEST(answerer.texts().constFirst(), "message");
    }
    // RowCount counts the title row; minus one is the number of entries shown after the failure.
    QCOMPARE(windows.form2.baseList().RowCount() - 1, entries);
    windows.form1.color->setText(u"ABCDEF"_s);
    windows.form1.N4->trigger();

    // "Сохранить" shows why the list is not saved; nothing writes the file in this run.
    windows.viewBase([&] {
        ModalAnswerer answerer;
        windows.form2.Button2()->click();
        QTEST(answerer.texts().value(0), "message");
        QCOMPARE(answerer.texts().size(), 1);
        windows.form2.Button1()->click();
    });
    // The quiet end-of-run save writes nothing either, and the closing after it shows no box.
    windows.form2.saveAtEnd();
    ModalAnswerer answerer;
    QVERIFY(windows.form1.close());
    QVERIFY(answerer.texts().isEmpty());
    if (unreadable)
        QVERIFY(unreadable->untouched());
    else
        QCOMPARE(readAll(basePath()), bytes);
}

// The closing save merges with what the file holds now: the other copy's deletion of FF0000 and
// its addition 123456 stay, and this run's addition ABCDEF follows them, giving 00FF00, 123456,
// ABCDEF.
void tst_BaseWindow::closingMergesWithAChangedFile()
{
    writeBase("FF0000\r\n00FF00\r\n");
    Windows windows;
    QVERIFY(windows.show());
    windows.form1.color->setText(u"ABCDEF"_s);
    windows.form1.N4->trigger();
    // Another copy deleted an entry and added one meanwhile.
    writeBase("00FF00\r\n123456\r\n");
    QVERIFY(windows.form1.close());
    QCOMPARE(readAll(basePath()), QByteArray("00FF00\r\n123456\r\nABCDEF\r\n"));
}

// The save button merges as a closing does and then shows the result: deleting FF0000 here plus
// 123456 added in the file gives 00FF00 and 123456, in the file, the list and the grid alike.
void tst_BaseWindow::saveButtonShowsTheMergedList()
{
    writeBase("FF0000\r\n00FF00\r\n");
    Windows windows;
    QVERIFY(windows.show());
    BaseGrid *grid = windows.form2.StringGrid1();
    windows.viewBase([&] {
        // On first showing the first entry is current, so Button3 ("Удалить") deletes FF0000.
        windows.form2.Button3()->click(); // FF0000
        writeBase("FF0000\r\n00FF00\r\n123456\r\n");
        windows.form2.Button2()->click();
        QCOMPARE(readAll(basePath()), QByteArray("00FF00\r\n123456\r\n"));
        QCOMPARE(entriesOf(windows.form2.baseList()), Entries({ "00FF00", "123456" }));
        QCOMPARE(grid->model()->rowCount(), 2);
        // Grid model rows are the entries only, the title being the header: model row 1 column 1
        // holds the second entry's code.
        QCOMPARE(grid->model()->index(1, 1).data().toString(), u"123456"_s);
        windows.form2.Button1()->click();
    });

    // A file that is gone is nothing to merge with: "Сохранить" writes the whole list.
    removeBase();
    windows.viewBase([&] {
        windows.form2.Button2()->click();
        windows.form2.Button1()->click();
    });
    QCOMPARE(readAll(basePath()), QByteArray("00FF00\r\n123456\r\n"));
}

// The end-of-run save writes the same merged result as a closing, with no box; its failure goes to
// standard error, and the windows stay as they are.
void tst_BaseWindow::endOfRunSavesAsClosingWithoutABox()
{
    writeBase("FF0000\r\n");
    Windows windows;
    QVERIFY(windows.show());
    windows.form1.color->setText(u"ABCDEF"_s);
    windows.form1.N4->trigger();
    ModalAnswerer answerer;
    windows.form2.saveAtEnd();
    QCOMPARE(readAll(basePath()), QByteArray("FF0000\r\nABCDEF\r\n"));

    // A failure goes to standard error.
    ReadOnlyFile readOnly(basePath(), "FF0000\r\n");
    if (!readOnly.isValid())
        QSKIP("A read-only base file needs root here, to mount a read-only file system");
    StandardErrorCapture standardError;
    windows.form2.saveAtEnd();
    QCOMPARE(standardError.text(), QByteArray("Tintora: File access denied.\n"));
    QVERIFY(answerer.texts().isEmpty());
    QVERIFY(windows.form1.isVisible());
}

// The save is asked for in three ways: by Button2 ("Сохранить"), by closing the main window, and
// by the end-of-run save.
void tst_BaseWindow::saveThatGivesUpOnTheLockSaysSo_data()
{
    QTest::addColumn<QString>("save");
    QTest::newRow("Сохранить") << "button";
    QTest::newRow("closing") << "closing";
    QTest::newRow("end of run") << "end";
}

// Another copy holds the lock longer than any save could take: the save gives up, says so
// where the save was asked for, and writes nothing; the run's changes wait for the next save.
void tst_BaseWindow::saveThatGivesUpOnTheLockSaysSo()
{
    QFETCH(QString, save);
    writeBase("FF0000\r\n");
    Windows windows;
    // The file layer built from these two durations is installed before the first show, so the
    // load and every later save go through it.
    const std::unique_ptr<FileLayer> impatient
        = diskFiles({ std::chrono::milliseconds(100), std::chrono::milliseconds(0) });
    windows.form2.colorBase().setFiles(*impatient);
    QVERIFY(windows.show());
    windows.form1.color->setText(u"ABCDEF"_s);
    windows.form1.N4->trigger();
    // HeldSaveLock takes the save lock on the base file, as another copy saving would, until
    // release() is called.
    HeldSaveLock other(basePath());
    QVERIFY(other.held());

    ModalAnswerer answerer;
    if (save == u"button") {
        windows.viewBase([&] {
            windows.form2.Button2()->click();
            QVERIFY(windows.form2.isVisible());
            windows.form2.Button1()->click();
        });
        // The box text is the lock's message with a final full stop, and the window stays open
        // after it.
        QCOMPARE(answerer.texts(), QStringList({ HeldSaveLock::message() + u"."_s }));
    } else if (save == u"closing") {
        // The closing save gives up, so close() refuses and the window stays.
        QVERIFY(!windows.form1.close());
        QVERIFY(windows.form1.isVisible());
        QCOMPARE(answerer.texts(), QStringList({ HeldSaveLock::message() + u"."_s }));
    } else {
        StandardErrorCapture standardError;
        windows.form2.saveAtEnd();
        QCOMPARE(
            standardError.text(), (u"Tintora: "_s + HeldSaveLock::message() + u".\n"_s).toUtf8());
        QVERIFY(answerer.texts().isEmpty());
    }
    // Whichever way it was asked for, the save that gave up left the file as it was.
    QCOMPARE(readAll(basePath()), QByteArray("FF0000\r\n"));

    other.release();
    QVERIFY(windows.form1.close());
    // Once the lock is free, the closing save writes the addition that waited since the failed
    // save.
    QCOMPARE(readAll(basePath()), QByteArray("FF0000\r\nABCDEF\r\n"));
}

// Pasted text loses every control character before it reaches the file: "AB\x1ACD\r\n" is stored
// as ABCD, "\nEF\r" as EF, and "1\t2\x7F3" as 123.
void tst_BaseWindow::pastedControlsNeverReachTheFile()
{
    writeBase("");
    Windows windows;
    QVERIFY(windows.show());
    for (const QString &clip : { u"AB\u001ACD\r\n"_s, u"\nEF\r"_s, u"1\t2\u007f3"_s }) {
        QGuiApplication::clipboard()->setText(clip);
        // Selecting all first makes each paste replace the field's text, not append to it.
        windows.form1.color->selectAll();
        windows.form1.Paster1->trigger();
        windows.form1.N4->trigger();
    }
    QVERIFY(windows.form1.close());
    QCOMPARE(readAll(basePath()), QByteArray("ABCD\r\nEF\r\n123\r\n"));
}

// The grid's model is told of loading and adding without the base window being shown: one reset at
// the load, then one row inserted at row 3 for the addition.
void tst_BaseWindow::addingAndLoadingTellTheGrid()
{
    writeBase("FF0000\r\n00FF00\r\n0000FF\r\n");
    Windows windows;
    BaseGrid *grid = windows.form2.StringGrid1();
    QSignalSpy reset(grid->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(grid->model(), &QAbstractItemModel::rowsInserted);
    QVERIFY(windows.show());
    // The base window was never shown, and its list knows all the same.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(grid->verticalHeader()->count(), 3);
    windows.form1.N4->trigger();
    QCOMPARE(inserted.size(), 1);
    // Argument 1 of rowsInserted is the first new row: 3, after the three loaded entries at 0 to
    // 2.
    QCOMPARE(inserted.constFirst().value(1).toInt(), 3);
    QCOMPARE(grid->verticalHeader()->count(), 4);
}

void tst_BaseWindow::runEndsWithTheBaseWindowShown()
{
    // As main() returns after a signal that came while the base window was shown; the
    // sanitizer run sees a read of the list's cells after they are gone.
    writeBase("FF0000\r\n");
    auto windows = std::make_unique<Windows>();
    QVERIFY(windows->show());
    windows->form2.show();
    QVERIFY(QTest::qWaitForWindowExposed(&windows->form2));
    // Destroys both windows while the base window is still shown; the test passes when nothing is
    // read after it is freed.
    windows.reset();
}

// The base window's fixed settings: size and place, a fixed size, no minimise or maximise button,
// modal, the four button texts with Button6 as default, and the grid's font, column widths, row
// height and read-only row selection.
void tst_BaseWindow::windowSettings()
{
    writeBase("FF0000\r\n");
    Windows windows;
    QVERIFY(windows.show());
    windows.viewBase([&] {
        TForm2 &form2 = windows.form2;
        QCOMPARE(form2.windowTitle(), u"База цветов"_s);
        QCOMPARE(form2.size(), QSize(297, 260));
        QCOMPARE(form2.minimumSize(), form2.maximumSize());
        QCOMPARE(form2.pos(), QPoint(319, 235));
        QVERIFY(!(form2.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form2.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form2.isModal());
        QCOMPARE(QApplication::activeModalWidget(), &form2);
        QCOMPARE(form2.Button6()->text(), u"Выбрать"_s);
        QCOMPARE(form2.Button3()->text(), u"Удалить"_s);
        QCOMPARE(form2.Button2()->text(), u"Сохранить"_s);
        QCOMPARE(form2.Button1()->text(), u"Закрыть"_s);
        QVERIFY(form2.Button6()->isDefault());
        QCOMPARE(form2.StringGrid1()->font().family(), u"Arial"_s);
        QCOMPARE(form2.StringGrid1()->font().pixelSize(), 13);
        // The grid's widths add its line width to the cell's own: 50 and 80 for the columns, 18
        // for the row height.
        QCOMPARE(form2.StringGrid1()->columnWidth(0), 50 + BaseGrid::GridLineWidth);
        QCOMPARE(form2.StringGrid1()->columnWidth(1), 80 + BaseGrid::GridLineWidth);
        QCOMPARE(form2.StringGrid1()->rowHeight(0), 18 + BaseGrid::GridLineWidth);
        QCOMPARE(form2.StringGrid1()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(form2.StringGrid1()->selectionBehavior(), QAbstractItemView::SelectRows);
        form2.Button1()->click();
    });
}

void tst_BaseWindow::controlGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("StringGrid1") << "StringGrid1" << QRect(10, 10, 160, 241);
    QTest::newRow("Button6") << "Button6" << QRect(180, 90, 109, 25);
    QTest::newRow("Button3") << "Button3" << QRect(180, 156, 109, 25);
    QTest::newRow("Button2") << "Button2" << QRect(180, 190, 109, 25);
    QTest::newRow("Button1") << "Button1" << QRect(180, 220, 109, 25);
}

// A TForm2 made on its own, without Windows: its controls only exist after the first show, and
// each then has the geometry given in the data.
void tst_BaseWindow::controlGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    TForm2 form2;
    // The controls are made when the window is first shown.
    QVERIFY(!form2.findChild<QWidget *>(name));
    form2.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form2));
    auto *widget = form2.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
}

// On first showing focus is on Button6 ("Выбрать"), and Tab goes through Button3, Button2, Button1
// and the list back to Button6.
void tst_BaseWindow::firstFocusAndKeys()
{
    writeBase("FF0000\r\n00FF00\r\n");
    Windows windows;
    QVERIFY(windows.show());
    TForm2 &form2 = windows.form2;

    // First showing: focus on "Выбрать", Tab order on through the buttons to the list.
    windows.viewBase([&] {
        QCOMPARE(QApplication::focusWidget(), form2.Button6());
        const QList<QWidget *> order = { form2.Button3(), form2.Button2(), form2.Button1(),
            form2.StringGrid1(), form2.Button6() };
        for (QWidget *expected : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        QTest::keyClick(form2.Button6(), Qt::Key_Escape); // Esc closes
    });
    // Closing by Esc took nothing into the field: it still shows the start value 000000.
    QCOMPARE(windows.form1.color->text(), u"000000"_s);

    // Enter on the list selects its current entry.
    windows.viewBase([&] {
        form2.StringGrid1()->setFocus();
        // Down moves from the first entry, current at first showing, to the second, 00FF00, which
        // Return then selects.
        QTest::keyClick(form2.StringGrid1(), Qt::Key_Down);
        QTest::keyClick(form2.StringGrid1(), Qt::Key_Return);
    });
    QCOMPARE(windows.form1.color->text(), u"00FF00"_s);

    // Enter on another button presses that button: "Закрыть" here, not "Выбрать".
    windows.form1.color->setText(u"x"_s);
    windows.viewBase([&] {
        form2.Button1()->setFocus();
        QTest::keyClick(form2.Button1(), Qt::Key_Return);
    });
    QCOMPARE(windows.form1.color->text(), u"x"_s);
    // Three rows, the title and the two entries: Return on "Закрыть" neither selected nor deleted
    // anything.
    QCOMPARE(form2.baseList().RowCount(), 3);
}

void tst_BaseWindow::enterAndEscWithModifiersDoNothing_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    // Three modifiers, five focus targets and two keys give 30 data rows.
    const std::pair<const char *, Qt::KeyboardModifier> held[] = { { "Shift", Qt::ShiftModifier },
        { "Ctrl", Qt::ControlModifier }, { "Alt", Qt::AltModifier } };
    for (const auto &[name, modifier] : held) {
        for (const char *focus : { "StringGrid1", "Button6", "Button3", "Button2", "Button1" }) {
            QTest::addRow("%s+Enter on %s", name, focus)
                << focus << int(Qt::Key_Return) << int(modifier);
            QTest::addRow("%s+Esc on %s", name, focus)
                << focus << int(Qt::Key_Escape) << int(modifier);
        }
    }
}

// Enter or Esc with a modifier held does nothing wherever the focus is: the window stays open, the
// field keeps x, all three entries stay and the file is untouched.
void tst_BaseWindow::enterAndEscWithModifiersDoNothing()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    writeBase("111111\r\n222222\r\n333333\r\n");
    Windows windows;
    QVERIFY(windows.show());
    windows.form1.color->setText(u"x"_s);
    bool stayedOpen = false;
    windows.viewBase([&] {
        auto *target = windows.form2.findChild<QWidget *>(focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        stayedOpen = windows.form2.isVisible();
        windows.form2.Button1()->click();
    });
    QVERIFY(stayedOpen);
    QCOMPARE(windows.form1.color->text(), u"x"_s);
    QCOMPARE(windows.form2.baseList().RowCount(), 4);
    QCOMPARE(readAll(basePath()), QByteArray("111111\r\n222222\r\n333333\r\n"));
}

// Typing a character in the list does not jump to an entry that starts with it: after clicking the
// first entry, "3" leaves list row 1 current, not 333333.
void tst_BaseWindow::typingInTheListMovesNothing()
{
    writeBase("111111\r\n222222\r\n333333\r\n");
    Windows windows;
    QVERIFY(windows.show());
    BaseGrid *grid = windows.form2.StringGrid1();
    windows.viewBase([&] {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
            grid->visualRect(grid->model()->index(0, 1)).center());
        QTest::keyClicks(grid, u"3"_s);
        QCOMPARE(windows.form2.baseList().currentRow(), 1);
        windows.form2.Button1()->click();
    });
}

// The focused current row gets a dotted rectangle: along its top edge neighbouring pixels change
// colour at most positions, while a solid line would give almost no changes.
void tst_BaseWindow::focusRectangleIsDotted()
{
    writeBase("FF0000\r\n00FF00\r\n");
    Windows windows;
    QVERIFY(windows.show());
    TForm2 &form2 = windows.form2;
    form2.show();
    QVERIFY(QTest::qWaitForWindowActive(&form2));
    BaseGrid *grid = form2.StringGrid1();
    // Model row 1 is the second entry, 00FF00; the union of its two cells is the whole row.
    const QRect second = grid->visualRect(grid->model()->index(1, 0))
                             .united(grid->visualRect(grid->model()->index(1, 1)));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    QTRY_VERIFY(grid->hasFocus());
    const QImage image = grid->viewport()->grab().toImage();
    // Along the row's top edge the dots alternate with the cells' own colours.
    int changes = 0;
    // Counts the places where a pixel differs from the one to its left; if the row were 130 pixels
    // wide, more than 65 changes would be needed to pass.
    for (int x = second.left() + 1; x < second.right(); ++x)
        changes += image.pixelColor(x, second.top()) != image.pixelColor(x - 1, second.top());
    QVERIFY2(changes > second.width() / 2, qPrintable(QString::number(changes)));

    // Without the focus, no rectangle: the row's edge is the swatch's own colour.
    form2.Button6()->setFocus();
    const QImage unfocused = grid->viewport()->grab().toImage();
    // Without focus the row's top edge shows the swatch's own green, 00FF00.
    QCOMPARE(unfocused.pixelColor(second.left() + 10, second.top()), QColor(0, 255, 0));
    form2.close();
}

// The title row cannot be deleted: with an empty base it is an ordinary row and the current one,
// and Button3 ("Удалить") with it current leaves it and both entries in place.
void tst_BaseWindow::titleRowIsNeverDeleted()
{
    // An empty base leaves the title row as an ordinary, current row.
    writeBase("");
    Windows windows;
    QVERIFY(windows.show());
    for (const char *code : { "AAAAAA", "BBBBBB" }) {
        windows.form1.color->setText(QString::fromLatin1(code));
        windows.form1.N4->trigger();
    }
    BaseList &list = windows.form2.baseList();
    QCOMPARE(list.RowCount(), 3);
    QCOMPARE(list.currentRow(), 0);
    windows.viewBase([&] {
        windows.form2.Button3()->click();
        windows.form2.Button1()->click();
    });
    // The title cell keeps its bytes, so it was not the row that was deleted.
    QCOMPARE(list.cellText(1, 0), QByteArrayView("\xCA\xEE\xE4")); // "Код"
    QCOMPARE(entriesOf(list), Entries({ "AAAAAA", "BBBBBB" }));
}

// Sixty entries are list rows 1 to 60; deleting the last makes row 59 current and scrolls it into
// view, though the grid was scrolled to the top before.
void tst_BaseWindow::deletingKeepsTheCurrentRowInView()
{
    QByteArray bytes;
    for (int i = 0; i < 60; ++i)
        bytes += QByteArray::number(i).rightJustified(6, '0') + "\r\n";
    writeBase(bytes);
    Windows windows;
    QVERIFY(windows.show());
    BaseGrid *grid = windows.form2.StringGrid1();
    windows.viewBase([&] {
        // Model row 59 is list row 60, the last entry.
        grid->setCurrentIndex(grid->model()->index(59, 1));
        grid->scrollToTop();
        windows.form2.Button3()->click();
        QCOMPARE(windows.form2.baseList().currentRow(), 59);
        QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
        windows.form2.Button1()->click();
    });
}

// A swatch takes its colour from the entry's first six characters as hex pairs, in either case; an
// entry with no full blue pair or an empty one shows the window colour.
void tst_BaseWindow::painting()
{
    writeBase("FF0000\r\n0000ff\r\n12345\r\nFF8\r\n\r\nABCDEF0123456789ABCDEF\r\n");
    Windows windows;
    QVERIFY(windows.show());
    TForm2 &form2 = windows.form2;
    form2.baseList().setCurrentRow(1);
    form2.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form2));
    BaseGrid *grid = form2.StringGrid1();
    const QImage image = grid->grab().toImage();
    // Visual rects are in viewport coordinates, below the header; adding the viewport's origin
    // places them in the grab of the whole grid.
    const QPoint origin = grid->viewport()->mapTo(grid, QPoint(0, 0));
    // Takes a list row, counted with the title row as 0, and turns it into the grid's model row,
    // which leaves the title out.
    auto cell = [&](int column, int row) {
        return grid->visualRect(grid->model()->index(row - 1, column)).translated(origin);
    };
    const QColor windowColor = grid->palette().color(QPalette::Base);

    QCOMPARE(pixelIn(image, cell(0, 1)), QColor(255, 0, 0));
    QCOMPARE(pixelIn(image, cell(0, 2)), QColor(0, 0, 255));     // lower case is read
    // "12345" reads as 0x12 = 18 red and 0x34 = 52 green, and the single "5" left as blue gives 5.
    QCOMPARE(pixelIn(image, cell(0, 3)), QColor(18, 52, 5));     // blue pair is the single "5"
    QCOMPARE(pixelIn(image, cell(0, 4)), windowColor);           // FF8: no blue pair
    QCOMPARE(pixelIn(image, cell(0, 5)), windowColor);           // empty entry
    // "ABCDEF0123…" uses only ABCDEF: 0xAB = 171, 0xCD = 205, 0xEF = 239.
    QCOMPARE(pixelIn(image, cell(0, 6)), QColor(171, 205, 239)); // first six characters

    // Codes black on white, from the cell's very corner; the long one cut at the edge.
    const QRect code = cell(1, 6);
    QCOMPARE(pixelIn(image, code, { code.width() - 1, 1 }), QColor(Qt::white));
    bool dark = false;
    // A dark pixel within the first two columns of the code cell means the text starts at the
    // cell's left edge.
    for (int x = 0; x < 2 && !dark; ++x) {
        for (int y = 0; y < code.height() && !dark; ++y)
            dark = image.pixelColor(code.left() + x, code.top() + y).lightness() < 100;
    }
    QVERIFY2(dark, "text starts at the cell's left edge");
    // Past the last column the viewport shows its base colour at every height, so the long code is
    // not drawn beyond its cell.
    const int beyond = code.right() + 4;
    for (int y = code.top(); y <= code.bottom(); ++y)
        QCOMPARE(image.pixelColor(beyond, y), windowColor);

    // The title row: white on grey.
    const QRect title = grid->horizontalHeader()->geometry();
    // A point inside the header's first section away from its text: the title background is grey,
    // 128, 128, 128.
    const QColor titleBack = image.pixelColor(title.left() + 45, title.top() + 16);
    QCOMPARE(titleBack, QColor(128, 128, 128));
    bool white = false;
    for (int x = title.left(); x < title.left() + 40 && !white; ++x) {
        for (int y = title.top(); y < title.top() + 17 && !white; ++y)
            white = image.pixelColor(x, y) == QColor(Qt::white);
    }
    QVERIFY(white);
    form2.close();
}

// The current row is marked only in a swatch that has no colour: FF8's cell shows the highlight
// colour while current and the base colour once Down moves on, while FF0000's swatch stays red in
// both cases.
void tst_BaseWindow::currentRowMarkedOnlyWhereTheSwatchFails()
{
    writeBase("FF8\r\nFF0000\r\n");
    Windows windows;
    QVERIFY(windows.show());
    TForm2 &form2 = windows.form2;
    form2.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form2));
    BaseGrid *grid = form2.StringGrid1();
    const QPoint origin = grid->viewport()->mapTo(grid, QPoint(0, 0));
    const QRect failing = grid->visualRect(grid->model()->index(0, 0)).translated(origin);
    const QRect red = grid->visualRect(grid->model()->index(1, 0)).translated(origin);

    QImage image = grid->grab().toImage();
    QCOMPARE(pixelIn(image, failing), grid->palette().color(QPalette::Highlight));
    QCOMPARE(pixelIn(image, red), QColor(255, 0, 0));

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    image = grid->grab().toImage();
    QCOMPARE(pixelIn(image, failing), grid->palette().color(QPalette::Base));
    QCOMPARE(pixelIn(image, red), QColor(255, 0, 0));
    form2.close();
}

// Row counts entries from 1, the title row being 0. C80000 gives red 200, "0a0000" stays lower
// case and gives 10, and FF8 goes into the field with the red bar left at 0.
void tst_BaseWindow::selectBringsEntryIntoEditor_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("red");

    QTest::newRow("complete code") << 2 << "C80000" << 200;
    QTest::newRow("lower case stays") << 3 << "0a0000" << 10;
    QTest::newRow("incomplete entry changes nothing else") << 1 << "FF8" << 0;
}

void tst_BaseWindow::selectBringsEntryIntoEditor()
{
    QFETCH(int, row);
    QFETCH(QString, code);
    QFETCH(int, red);

    writeBase("FF8\r\nC80000\r\n0a0000\r\n");
    Windows windows;
    QVERIFY(windows.show());
    bool closedBeforeEditor = false;
    // Records at the field's change whether the base window is already hidden; this as context
    // ends the connection with the test object.
    connect(windows.form1.color, &LimitedEdit::changed, this,
        [&] { closedBeforeEditor = !windows.form2.isVisible(); });
    windows.viewBase([&] {
        // The list row is turned into a model row by taking one off, as the title row is the
        // header.
        windows.form2.StringGrid1()->setCurrentIndex(
            windows.form2.StringGrid1()->model()->index(row - 1, 1));
        windows.form2.Button6()->click();
    });
    QCOMPARE(windows.form1.color->text(), code);
    QCOMPARE(windows.form1.RBar->position(), red);
    QVERIFY(closedBeforeEditor);
}

// A double click on an entry selects it and closes the window; a double click on the fixed title
// row selects whichever entry is current, here 333333 from the click before.
void tst_BaseWindow::doubleClickSelects()
{
    writeBase("111111\r\n222222\r\n333333\r\n");
    Windows windows;
    QVERIFY(windows.show());
    BaseGrid *grid = windows.form2.StringGrid1();
    windows.viewBase([&] {
        const QRect third = grid->visualRect(grid->model()->index(2, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, third.center());
    });
    QCOMPARE(windows.form1.color->text(), u"333333"_s);

    // On the fixed title row, the double click selects the entry that is current.
    windows.viewBase([&] {
        // A point inside the header's first section, where the title row is shown.
        QTest::mouseDClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 8));
    });
    QCOMPARE(windows.form1.color->text(), u"333333"_s);
    QCOMPARE(windows.form2.baseList().currentRow(), 3);
}

// Only a left double click on the title row selects; the right and middle buttons leave the window
// open.
void tst_BaseWindow::titleRowDoubleClick_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("selects");

    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
}

void tst_BaseWindow::titleRowDoubleClick()
{
    QFETCH(int, button);
    writeBase("111111\r\n222222\r\n");
    Windows windows;
    QVERIFY(windows.show());
    windows.form2.baseList().setCurrentRow(2);
    bool stayedOpen = false;
    windows.viewBase([&] {
        QTest::mouseDClick(windows.form2.StringGrid1()->horizontalHeader()->viewport(),
            Qt::MouseButton(button), {}, QPoint(20, 8));
        stayedOpen = windows.form2.isVisible();
        windows.form2.Button1()->click();
    });
    QTEST(!stayedOpen, "selects");
    // When nothing was selected the field keeps its start value 000000; a selection brings 222222,
    // list row 2, made current before the showing.
    QCOMPARE(windows.form1.color->text(), !stayedOpen ? u"222222"_s : u"000000"_s);
}

// An empty base makes a single row, the title row, not fixed and current, with the header hidden.
// Button6 ("Выбрать") takes its text into the field, and the red bar stays at 0.
void tst_BaseWindow::emptyBaseMakesTitleRowCurrent()
{
    writeBase("");
    Windows windows;
    QVERIFY(windows.show());
    const BaseList &list = windows.form2.baseList();
    QCOMPARE(list.RowCount(), 1);
    QVERIFY(!list.titleRowFixed());
    QCOMPARE(list.currentRow(), 0);
    windows.viewBase([&] {
        QVERIFY(windows.form2.StringGrid1()->horizontalHeader()->isHidden());
        windows.form2.Button3()->click(); // fewer than three rows: nothing
        QCOMPARE(list.RowCount(), 1);
        windows.form2.Button6()->click();
    });
    QCOMPARE(windows.form1.color->text(), u"Код"_s);
    QCOMPARE(windows.form1.RBar->position(), 0);
}

// Button3 ("Удалить") does nothing below three rows, title included, so a single entry stays.
// Deleting the first of three makes the entry that moved up current; deleting the last makes the
// new last row current.
void tst_BaseWindow::deleteRules()
{
    writeBase("AAAAAA\r\n");
    Windows windows;
    QVERIFY(windows.show());
    BaseList &list = windows.form2.baseList();
    TForm2 &form2 = windows.form2;
    windows.viewBase([&] {
        form2.Button3()->click(); // the only entry stays
        QCOMPARE(entriesOf(list), Entries({ "AAAAAA" }));
        form2.Button1()->click();
    });

    for (const char *code : { "BBBBBB", "CCCCCC" }) {
        windows.form1.color->setText(QString::fromLatin1(code));
        windows.form1.N4->trigger();
    }
    windows.viewBase([&] {
        // Deleting the first of three moves the others up; the next one is current.
        form2.StringGrid1()->setCurrentIndex(form2.StringGrid1()->model()->index(0, 0));
        form2.Button3()->click();
        QCOMPARE(entriesOf(list), Entries({ "BBBBBB", "CCCCCC" }));
        // List row 1 is model row 0, now BBBBBB, the entry that moved up.
        QCOMPARE(list.currentRow(), 1);
        QCOMPARE(form2.StringGrid1()->currentIndex().row(), 0);
        // Deleting the last row makes the new last row current.
        form2.StringGrid1()->setCurrentIndex(form2.StringGrid1()->model()->index(1, 0));
        form2.Button3()->click();
        QCOMPARE(entriesOf(list), Entries({ "BBBBBB" }));
        QCOMPARE(list.currentRow(), 1);
        QCOMPARE(form2.StringGrid1()->model()->rowCount(), 1);
        form2.Button1()->click();
    });
    QCOMPARE(readAll(basePath()), QByteArray("AAAAAA\r\n")); // closing the window never saves
}

// The save button writes at once. A folder in the file's place fails with "File access denied."
// and the window stays open; once the folder is gone, the same button makes the missing file
// again.
void tst_BaseWindow::saveButtonWritesAtOnceAndReportsFailure()
{
    writeBase("AAAAAA\r\n");
    Windows windows;
    QVERIFY(windows.show());
    windows.form1.color->setText(u"BBBBBB"_s);
    windows.form1.N4->trigger();
    windows.viewBase([&] {
        windows.form2.Button2()->click();
        QCOMPARE(readAll(basePath()), QByteArray("AAAAAA\r\nBBBBBB\r\n"));

        // A folder in the file's place: the box names the error, the window stays open.
        removeBase();
        QVERIFY(QDir().mkdir(basePath()));
        ModalAnswerer answerer;
        windows.form2.Button2()->click();
        QCOMPARE(answerer.texts(), QStringList({ u"File access denied."_s }));
        QVERIFY(windows.form2.isVisible());
        QDir().rmdir(basePath());

        // Saving on request creates a missing file.
        windows.form2.Button2()->click();
        QCOMPARE(readAll(basePath()), QByteArray("AAAAAA\r\nBBBBBB\r\n"));
        windows.form2.Button1()->click();
    });
}

// QTEST_MAIN makes the application object that the windows need and runs every test slot in the
// order declared.
QTEST_MAIN(tst_BaseWindow)
#include "tst_basewindow.moc"
