// The code field's commands: the key preview, copying, pasting, its popup menu and the hints.
#include "controls/ColorSwatch.h"
#include "controls/Hint.h"
#include "controls/LimitedEdit.h"
#include "controls/TrackBar.h"
#include "editor/Unit1.h"
#include "tests/support/CopyCases.h"
#include "tests/support/Windows.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace Qt::StringLiterals;

// Each test gets a fresh set of windows from init() and loses them in cleanup(), so no text, focus
// or popup carries over from one test to the next.
class tst_Commands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void typedHexLettersBecomeCapitals_data();
    void typedHexLettersBecomeCapitals();
    void typedCodeMovesTheSliders();
    void inputMethodCommitBecomesCapitals_data();
    void inputMethodCommitBecomesCapitals();
    void otherWindowsKeepTheirLetters();
    void pastedTextKeepsItsCase();

    void copyTakesTheFieldAsItStands_data();
    void copyTakesTheFieldAsItStands();
    void pasteReplacesSelectionWithinLimit_data();
    void pasteReplacesSelectionWithinLimit();
    void pasteOfCodeWithHashChangesNothingElse();

    void popupMenuItems();
    void rightClickFocusesAndSelectsWhenUnfocused();
    void rightClickKeepsSelectionWhenFocused();
    void menuItemCopiesFromThePopup();
    void contextMenuKeyOpensAtTopLeft();

    void hints_data();
    void hints();

private:
    void typeInto(QLineEdit *edit, const QString &text);
    void rightClick(QWidget *widget, QPoint at);
    void closePopup();

    std::unique_ptr<Windows> windows;
    TForm1 *form = nullptr;
};

void tst_Commands::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tintora"));
}

void tst_Commands::init()
{
    // form points into the Windows object and stays valid only until cleanup() resets it.
    windows = std::make_unique<Windows>();
    form = &windows->form1;
    QVERIFY(windows->showActive());
}

void tst_Commands::cleanup()
{
    // The popup is closed while form still points at live windows; closePopup() itself checks form
    // for null.
    closePopup();
    windows.reset();
    form = nullptr;
}

void tst_Commands::typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    // Selecting everything first makes the typed text replace whatever the field held.
    edit->selectAll();
    // keyClicks() takes Latin-1 only; a Cyrillic key sends its text with no key code.
    for (QChar character : text) {
        // ASCII characters go as real key clicks; any other character, such as Cyrillic, goes as a
        // key event with Qt::Key_unknown that carries only its text.
        if (character.unicode() < 0x80)
            QTest::keyClick(edit, char(character.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character), {});
    }
}

// The point is given in the widget's own coordinates and mapped into the form before the click is
// sent to the form's window.
void tst_Commands::rightClick(QWidget *widget, QPoint at)
{
    // Through the window, as the platform sends it: the window makes the context menu
    // event of the press.
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, widget->mapTo(form, at));
}

void tst_Commands::closePopup()
{
    if (form && form->PopupMenu1->isVisible())
        form->PopupMenu1->hide();
}

// Only the letters a to f are capitalised, in each of the four fields: in "ff80cg" the g stays
// lower case, and "xyzA" is unchanged because x, y and z are not hex letters and A is already a
// capital.
void tst_Commands::typedHexLettersBecomeCapitals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("code") << "color"
                          << "ff80c0"
                          << "FF80C0";
    QTest::newRow("all six letters") << "color"
                                     << "abcdef"
                                     << "ABCDEF";
    QTest::newRow("g stays") << "color"
                             << "ff80cg"
                             << "FF80Cg";
    QTest::newRow("other Latin letters stay") << "color"
                                              << "xyzA"
                                              << "xyzA";
    QTest::newRow("Cyrillic stays") << "color"
                                    << "абвеф"
                                    << "абвеф";
    QTest::newRow("digits stay") << "color"
                                 << "012389"
                                 << "012389";
    QTest::newRow("red field") << "REdit"
                               << "1fa"
                               << "1FA";
    QTest::newRow("green field") << "GEdit"
                                 << "e"
                                 << "E";
    QTest::newRow("blue field") << "BEdit"
                                << "dcg"
                                << "DCg";
}

void tst_Commands::typedHexLettersBecomeCapitals()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    // The field is looked up by object name, so a row that names a missing field fails here
    // instead of crashing.
    auto *edit = form->findChild<LimitedEdit *>(field);
    QVERIFY(edit);
    typeInto(edit, typed);
    QCOMPARE(edit->text(), shown);
}

// Traced: FF gives 255 for red, 80 gives 128 for green and C0 gives 192 for blue.
void tst_Commands::typedCodeMovesTheSliders()
{
    typeInto(form->color, QStringLiteral("ff80c0"));
    QCOMPARE(form->color->text(), QStringLiteral("FF80C0"));
    QCOMPARE(form->RBar->position(), 255);
    QCOMPARE(form->GBar->position(), 128);
    QCOMPARE(form->BBar->position(), 192);
}

// The same capitalising applies to text committed by an input method, not only to key presses; a
// Cyrillic commit passes unchanged.
void tst_Commands::inputMethodCommitBecomesCapitals_data()
{
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("shown");

    QTest::newRow("hex letters") << "fa"
                                 << "FA";
    QTest::newRow("mixed") << "c0ffee"
                           << "C0FFEE";
    QTest::newRow("Cyrillic") << "ёж"
                              << "ёж";
}

void tst_Commands::inputMethodCommitBecomesCapitals()
{
    QFETCH(QString, commit);
    QFETCH(QString, shown);

    form->color->setFocus();
    form->color->selectAll();
    QInputMethodEvent event;
    event.setCommitString(commit);
    QCoreApplication::sendEvent(form->color, &event);
    QCOMPARE(form->color->text(), shown);
}

// A plain QLineEdit in a window of its own keeps its lower-case letters, so the capitalising does
// not reach widgets outside the form.
void tst_Commands::otherWindowsKeepTheirLetters()
{
    QLineEdit other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QTest::keyClicks(&other, QStringLiteral("ff80c0"));
    QCOMPARE(other.text(), QStringLiteral("ff80c0"));
}

// Pasted text is not capitalised: "ff8000" stays lower case, yet the red slider still reads ff as
// 255. Triggering the Paster1 action behaves the same way as the Paste key sequence.
void tst_Commands::pastedTextKeepsItsCase()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("ff8000"));
    form->color->setFocus();
    form->color->selectAll();
    QTest::keySequence(form->color, QKeySequence::Paste);
    QCOMPARE(form->color->text(), QStringLiteral("ff8000"));
    QCOMPARE(form->RBar->position(), 255);

    form->color->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("abcdef"));
    form->Paster1->trigger();
    QCOMPARE(form->color->text(), QStringLiteral("abcdef"));
}

// addCopyCases() supplies the columns command, text and copied, which the X11 copy test shares.
void tst_Commands::copyTakesTheFieldAsItStands_data()
{
    addCopyCases();
}

void tst_Commands::copyTakesTheFieldAsItStands()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(QString, copied);

    // The clipboard held other formats; the copy replaces them all.
    auto *before = new QMimeData;
    before->setHtml(QStringLiteral("<b>old</b>"));
    before->setText(QStringLiteral("old"));
    before->setData(QStringLiteral("application/x-tintora-test"), "old");
    // The clipboard takes ownership of the QMimeData handed to setMimeData.
    QGuiApplication::clipboard()->setMimeData(before);

    form->color->setText(text);
    // N6 and N7 are menu actions and are triggered directly; any other command is the object name
    // of a push button, which is clicked with the left button.
    if (command == u"N6")
        form->N6->trigger();
    else if (command == u"N7")
        form->N7->trigger();
    else
        QTest::mouseClick(form->findChild<QPushButton *>(command), Qt::LeftButton);

    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    // Exactly one format, text/plain, may remain; the HTML and the custom format set above must be
    // gone.
    QCOMPARE(data->formats(), QStringList({ QStringLiteral("text/plain") }));
    QCOMPARE(data->text(), copied);
    // The field must keep its text after the copy.
    QCOMPARE(form->color->text(), text);
}

// Traces: in "into the middle" the selection is "34" and "ab" replaces it; in "middle, cut to the
// room" only two letters of "abcd" fit into the two places freed; "12" with no selection has room
// for four letters of "ABCDEFG". The red column reads the first two characters: C0 gives 0xC0 and
// 12 gives 0x12.
void tst_Commands::pasteReplacesSelectionWithinLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("red");

    QTest::newRow("whole code") << "000000" << 0 << 6 << "ff8000"
                                << "ff8000" << 255;
    QTest::newRow("too long, cut to six") << "000000" << 0 << 6 << "C0FFEE123"
                                          << "C0FFEE" << 0xC0;
    QTest::newRow("into the middle") << "123456" << 2 << 2 << "ab"
                                     << "12ab56" << 0x12;
    QTest::newRow("middle, cut to the room") << "123456" << 2 << 2 << "abcd"
                                             << "12ab56" << 0x12;
    QTest::newRow("at the end, no selection") << "12" << 2 << 0 << "ABCDEFG"
                                              << "12ABCD" << 0x12;
    QTest::newRow("full field, no selection") << "123456" << 6 << 0 << "7"
                                              << "123456" << 0x12;
}

void tst_Commands::pasteReplacesSelectionWithinLimit()
{
    QFETCH(QString, text);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QString, clipboard);
    QFETCH(QString, after);
    QFETCH(int, red);

    form->color->setText(text);
    form->color->setFocus();
    // A zero length puts the caret at selectionStart instead of making an empty selection.
    if (selectionLength > 0)
        form->color->setSelection(selectionStart, selectionLength);
    else
        form->color->setCursorPosition(selectionStart);
    QGuiApplication::clipboard()->setText(clipboard);
    // The paste runs through the form's handler directly, not through a key event.
    form->Paster1Click();
    QCOMPARE(form->color->text(), after);
    QCOMPARE(form->RBar->position(), red);
}

// N7Click() copies the code with a hash, "#FF8000", which is seven characters; pasted over the
// whole field it is cut to "#FF800", while the sliders and Memo1's colour must stay at FF8000,
// that is 255, 128 and 0.
void tst_Commands::pasteOfCodeWithHashChangesNothingElse()
{
    form->color->setText(QStringLiteral("FF8000"));
    form->N7Click();
    form->color->setFocus();
    form->color->selectAll();
    form->Paster1Click();
    QCOMPARE(form->color->text(), QStringLiteral("#FF800"));
    QCOMPARE(form->RBar->position(), 255);
    QCOMPARE(form->GBar->position(), 128);
    QCOMPARE(form->BBar->position(), 0);
    QCOMPARE(form->Memo1->color(), RGB(255, 128, 0));
}

// The menu order is fixed: two copy items, a separator named N9, then paste. Items are compared by
// text, with "-" standing for the separator.
void tst_Commands::popupMenuItems()
{
    QStringList items;
    QStringList names;
    for (QAction *action : form->PopupMenu1->actions()) {
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        names << action->objectName();
    }
    QCOMPARE(items, QStringList({ u"Копировать"_s, u"Копировать с #"_s, u"-"_s, u"Вставить"_s }));
    QCOMPARE(names, QStringList({ u"N6"_s, u"N7"_s, u"N9"_s, u"Paster1"_s }));
}

// With focus on another field, a right click moves focus to the code field and selects all of it;
// the menu opens at the click point, mapped to global coordinates.
void tst_Commands::rightClickFocusesAndSelectsWhenUnfocused()
{
    form->color->setText(QStringLiteral("1F40C0"));
    form->GEdit->setFocus();
    const QPoint at(20, 10);
    rightClick(form->color, at);
    QCOMPARE(QApplication::focusWidget(), form->color);
    QCOMPARE(form->color->selectedText(), QStringLiteral("1F40C0"));
    // Our menu, not the edit's own, where the click was.
    QTRY_VERIFY(form->PopupMenu1->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), form->PopupMenu1);
    QCOMPARE(form->PopupMenu1->pos(), form->color->mapToGlobal(at));

    // "Вставить" now replaces the whole code.
    QGuiApplication::clipboard()->setText(QStringLiteral("ABCDEF"));
    form->Paster1->trigger();
    QCOMPARE(form->color->text(), QStringLiteral("ABCDEF"));
}

// When the field already has focus, the right click leaves the caret at 2 and selects nothing.
void tst_Commands::rightClickKeepsSelectionWhenFocused()
{
    form->color->setText(QStringLiteral("1F40C0"));
    form->color->setFocus();
    form->color->setCursorPosition(2);
    rightClick(form->color, QPoint(20, 10));
    QTRY_VERIFY(form->PopupMenu1->isVisible());
    QVERIFY(!form->color->hasSelectedText());
    QCOMPARE(form->color->cursorPosition(), 2);
}

void tst_Commands::menuItemCopiesFromThePopup()
{
    form->color->setText(QStringLiteral("C0FFEE"));
    rightClick(form->color, QPoint(20, 10));
    QTRY_VERIFY(form->PopupMenu1->isVisible());
    // The N7 item is clicked at the centre of its geometry inside the popup, so the copy runs
    // through the menu itself and the popup closes afterwards.
    QTest::mouseClick(
        form->PopupMenu1, Qt::LeftButton, {}, form->PopupMenu1->actionGeometry(form->N7).center());
    QTRY_VERIFY(!form->PopupMenu1->isVisible());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("#C0FFEE"));
}

// The menu must open at the field's top-left corner, not at the event's (100, 100), and neither
// the caret at 4 nor the empty selection may change.
void tst_Commands::contextMenuKeyOpensAtTopLeft()
{
    form->color->setFocus();
    form->color->setCursorPosition(4);
    // What the platform makes of the context-menu key; the window hands it to the focus.
    QContextMenuEvent key(
        QContextMenuEvent::Keyboard, QPoint(100, 100), form->mapToGlobal(QPoint(100, 100)));
    QCoreApplication::sendEvent(form->windowHandle(), &key);
    QTRY_VERIFY(form->PopupMenu1->isVisible());
    QCOMPARE(form->PopupMenu1->pos(), form->color->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(form->color->cursorPosition(), 4);
    QVERIFY(!form->color->hasSelectedText());
}

// Each row names a push button by object name and gives the tool tip it must show.
void tst_Commands::hints_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hint");
    QTest::newRow("BitBtn1") << "BitBtn1"
                             << "Copy";
    QTest::newRow("BitBtn2") << "BitBtn2"
                             << "Copy with #";
}

void tst_Commands::hints()
{
    QFETCH(QString, button);
    QFETCH(QString, hint);

    auto *widget = form->findChild<QPushButton *>(button);
    QVERIFY(widget);
    QCOMPARE(widget->toolTip(), hint);
    // The timing values checked here belong to the button's Hint child; the 700 ms wait further
    // down is longer than the pause of 500.
    const Hint *timing = widget->findChild<Hint *>();
    QVERIFY(timing);
    QCOMPARE(timing->pause(), 500);
    QCOMPARE(timing->displayTime(), 2500);

    // Two moves inside the button, the second a few pixels further on, leave the pointer resting
    // over it.
    QTest::mouseMove(widget, QPoint(10, 10));
    QTest::mouseMove(widget, QPoint(12, 11));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hint);
    // It goes by itself while the pointer stays, and does not come back on this visit.
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 10000);
    // After the tip has gone, a move within the same button followed by a wait longer than the
    // pause must not bring it back.
    QTest::mouseMove(widget, QPoint(14, 11));
    QTest::qWait(700);
    QVERIFY(!QToolTip::isVisible());
    // Moving the pointer onto the code field ends the visit to the button before cleanup runs.
    QTest::mouseMove(form->color, QPoint(5, 5));
}

QTEST_MAIN(tst_Commands)
#include "tst_commands.moc"
