// The code field's commands under X: the clipboard seen by other programs, real typing, the
// context-menu key, a real right click and the hints.
#include "controls/LimitedEdit.h"
#include "controls/TrackBar.h"
#include "editor/Unit1.h"
#include "tests/support/CopyCases.h"
#include "tests/support/Windows.h"
#include "tests/support/XTools.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <QToolTip>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs xclip to print the CLIPBOARD selection in the given target format, UTF8_STRING by default;
// the ToolRun carries whether the tool succeeded and what it printed.
ToolRun readClipboard(const QString &target = u"UTF8_STRING"_s)
{
    return runTool(u"xclip"_s, { u"-o"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s, target });
}

} // namespace

class tst_CommandsX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void copyIsReadableByOtherPrograms_data();
    void copyIsReadableByOtherPrograms();
    void copyReplacesAnotherProgramsFormats();
    void realTypingUpperCases_data();
    void realTypingUpperCases();
    void contextMenuKeyOpensAtTopLeft();
    void realRightClickOpensPopupMenu();
    void hintShowsUnderRestingPointer();
    void middleClickPasteRespectsLimit_data();
    void middleClickPasteRespectsLimit();

private:
    std::unique_ptr<Windows> windows;
    TForm1 *form = nullptr;
};

void tst_CommandsX11::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tintora"));
    // These tests drive the X server through outside tools, so they fail at once on any platform
    // plugin other than xcb.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void tst_CommandsX11::init()
{
    windows = std::make_unique<Windows>();
    form = &windows->form1;
    QVERIFY(windows->showActive());
}

void tst_CommandsX11::cleanup()
{
    // The popup is hidden before the windows are destroyed.
    form->PopupMenu1->hide();
    windows.reset();
    form = nullptr;
}

void tst_CommandsX11::copyIsReadableByOtherPrograms_data()
{
    addCopyCases();
}

void tst_CommandsX11::copyIsReadableByOtherPrograms()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(QString, copied);

    // Unlike the in-process copy test, a button here is pressed through click() rather than a
    // synthetic mouse event.
    form->color->setText(text);
    if (command == u"N6")
        form->N6->trigger();
    else if (command == u"N7")
        form->N7->trigger();
    else
        form->findChild<QPushButton *>(command)->click();

    // Other programs ask for different targets, and the copied text must come back the same for
    // UTF8_STRING, STRING and text/plain.
    for (const QString &target : { u"UTF8_STRING"_s, u"STRING"_s, u"text/plain"_s }) {
        const ToolRun read = readClipboard(target);
        QVERIFY2(read.ok, qPrintable(target));
        QCOMPARE(QString::fromUtf8(read.output), copied);
    }
}

void tst_CommandsX11::copyReplacesAnotherProgramsFormats()
{
    // Another program holds the clipboard with a rich format of its own.
    QVERIFY(runTool(u"xclip"_s,
        { u"-i"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s, u"text/html"_s }, "<b>old</b>")
                .ok);
    // xclip read "<b>old</b>" from standard input and offers it as text/html; the wait lasts until
    // TARGETS shows that xclip has taken over the clipboard.
    QTRY_VERIFY(readClipboard(u"TARGETS"_s).output.contains("text/html"));

    form->color->setText(QStringLiteral("C0FFEE"));
    form->N7Click();
    const ToolRun targets = readClipboard(u"TARGETS"_s);
    QVERIFY(targets.ok);
    // After the copy, the program owns the clipboard and offers no text/html, and the default
    // target reads back "#C0FFEE".
    QVERIFY2(!targets.output.contains("text/html"), targets.output.constData());
    QCOMPARE(readClipboard().output, QByteArray("#C0FFEE"));
}

void tst_CommandsX11::realTypingUpperCases_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("code") << "color"
                          << "ff80c0"
                          << "FF80C0";
    QTest::newRow("g stays") << "color"
                             << "abcg"
                             << "ABCg";
    QTest::newRow("Cyrillic stays") << "color"
                                    << "жф"
                                    << "жф";
    QTest::newRow("component field") << "REdit"
                                     << "1fa"
                                     << "1FA";
}

void tst_CommandsX11::realTypingUpperCases()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    auto *edit = form->findChild<LimitedEdit *>(field);
    QVERIFY(edit);
    // Letters missing from the keyboard map xdotool binds to a spare key for a moment, too
    // short for a program to follow; with a Russian group they are on the map.
    QVERIFY(runTool(u"setxkbmap"_s, { u"-layout"_s, u"us,ru"_s }).ok);
    edit->setFocus();
    edit->selectAll();
    // xdotool types with 20 ms between keys.
    const bool typedAll = xdotool({ u"type"_s, u"--delay"_s, u"20"_s, typed });
    // The layout is set back to us before typedAll is checked, so a failed typing run still leaves
    // the keyboard as it was.
    QVERIFY(runTool(u"setxkbmap"_s, { u"-layout"_s, u"us"_s }).ok);
    QVERIFY(typedAll);
    QTRY_COMPARE(edit->text(), shown);
    // Only the FF80C0 row checks the sliders: 255, 128 and 192.
    if (field == u"color" && shown == u"FF80C0") {
        QCOMPARE(form->RBar->position(), 255);
        QCOMPARE(form->GBar->position(), 128);
        QCOMPARE(form->BBar->position(), 192);
    }
}

void tst_CommandsX11::contextMenuKeyOpensAtTopLeft()
{
    form->color->setFocus();
    form->color->setCursorPosition(3);
    // xdotool sends the Menu keysym; the popup must open at the field's top-left corner with the
    // caret still at 3 and nothing selected, and then Escape closes it.
    QVERIFY(xdotool({ u"key"_s, u"Menu"_s }));
    QTRY_VERIFY(form->PopupMenu1->isVisible());
    QCOMPARE(form->PopupMenu1->pos(), form->color->mapToGlobal(QPoint(0, 0)));
    QVERIFY(!form->color->hasSelectedText());
    QVERIFY(xdotool({ u"key"_s, u"Escape"_s }));
    QTRY_VERIFY(!form->PopupMenu1->isVisible());
}

void tst_CommandsX11::realRightClickOpensPopupMenu()
{
    form->color->setText(QStringLiteral("1F40C0"));
    form->BEdit->setFocus();
    // The pointer is moved first and the test waits until Qt reports it there, so the button-3
    // click lands on a known global point, which is where the menu must open.
    const QPoint at = form->color->mapToGlobal(QPoint(30, 10));
    QVERIFY(movePointerTo(at));
    QTRY_COMPARE(QCursor::pos(), at);
    QVERIFY(xdotool({ u"click"_s, u"3"_s }));
    QTRY_VERIFY(form->PopupMenu1->isVisible());
    QCOMPARE(form->PopupMenu1->pos(), at);
    QCOMPARE(QApplication::focusWidget(), form->color);
    QCOMPARE(form->color->selectedText(), QStringLiteral("1F40C0"));

    // "Копировать с #" from the menu, read by another program.
    QVERIFY(movePointerTo(
        form->PopupMenu1->mapToGlobal(form->PopupMenu1->actionGeometry(form->N7).center())));
    QVERIFY(xdotool({ u"click"_s, u"1"_s }));
    QTRY_VERIFY(!form->PopupMenu1->isVisible());
    QCOMPARE(readClipboard().output, QByteArray("#1F40C0"));
}

void tst_CommandsX11::hintShowsUnderRestingPointer()
{
    // The pointer starts 60 pixels above the button's centre, so it enters the button from outside
    // before it rests on the centre.
    const QPoint over = form->BitBtn2->mapToGlobal(form->BitBtn2->rect().center());
    QVERIFY(movePointerTo(over - QPoint(0, 60)));
    QVERIFY(movePointerTo(over));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Copy with #"));
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 10000);
}

QTEST_MAIN(tst_CommandsX11)
#include "tst_commands_x11.moc"

void tst_CommandsX11::middleClickPasteRespectsLimit_data()
{
    // The second row mixes a line feed, a carriage return, a tab, byte 26 and DEL in with "abcd";
    // once they are dropped it is plain letters, like the first row.
    QTest::addColumn<QByteArray>("selection");
    QTest::newRow("letters") << QByteArray("abcdefgh");
    QTest::newRow("control characters dropped first") << QByteArray("\na\r\tb\x1A"
                                                                    "cd\x7F");
}

void tst_CommandsX11::middleClickPasteRespectsLimit()
{
    QFETCH(QByteArray, selection);
    // Another program owns the primary selection; a middle click pastes it without its
    // control characters, cut to the room the field has left and in the letter case it came in.
    QVERIFY(runTool(u"xclip"_s, { u"-i"_s, u"-selection"_s, u"primary"_s }, selection).ok);
    // The wait lasts until Qt sees the same bytes as its Selection text, which xclip set through
    // the primary selection.
    QTRY_COMPARE(
        QGuiApplication::clipboard()->text(QClipboard::Selection), QString::fromLatin1(selection));

    form->GEdit->setText(u"1"_s);
    // The point lies 6 pixels in from GEdit's right edge, past its text, so the paste lands after
    // the "1".
    const QPoint target = form->GEdit->mapToGlobal(QPoint(form->GEdit->width() - 6, 10));
    QVERIFY(movePointerTo(target));
    QVERIFY(xdotool({ u"click"_s, u"2"_s }));
    // Traced: "1" leaves room for two more characters, so "abcdefgh" gives "1ab", and the second
    // row, once cleaned to "abcd", also gives "1ab"; the lower case is kept.
    QTRY_COMPARE(form->GEdit->text(), u"1ab"_s);
}
