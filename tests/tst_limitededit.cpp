// The edit whose length limit binds only the user: what it notifies, what it lets in.
#include "controls/LimitedEdit.h"
#include "controls/QtStartup.h"
#include "tests/support/EditInWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLocale>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>

// Qt Test runs each private slot as one test; a slot with a matching _data slot runs once per row
// that the _data slot adds, and it reads that row's columns through QFETCH.
class tst_LimitedEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void editSetTextNotifiesOnlyRealChanges();
    void editSetTextIsNeverCut();
    void editSetSameTextKeepsCaretSelectionAndUndo();
    void editTypingRespectsLimit_data();
    void editTypingRespectsLimit();
    void editTypingNotifiesOncePerKeystroke();
    void editEveryTypedCharacterRespectsLimit_data();
    void editEveryTypedCharacterRespectsLimit();
    void editPasteIsCutToLimit_data();
    void editPasteIsCutToLimit();
    void editInputMethodCommitIsCutToLimit();
    void editStockMenuPasteRespectsLimit_data();
    void editStockMenuPasteRespectsLimit();
    void editRefusesDrops();
    void editPopupMenuTakesThePlaceOfTheStockMenu_data();
    void editPopupMenuTakesThePlaceOfTheStockMenu();
};

namespace {

// A length of zero or less gives no selection and puts the caret at start; a positive length
// selects that many characters from start.
void placeSelection(LimitedEdit *edit, int start, int length)
{
    if (length > 0)
        edit->setSelection(start, length);
    else
        edit->setCursorPosition(start);
}

} // namespace

void tst_LimitedEdit::editSetTextNotifiesOnlyRealChanges()
{
    // The first setText() runs before the spy exists, so it is not counted; every later count
    // comes only from the calls below.
    LimitedEdit edit;
    edit.setText(QStringLiteral("ff8000"));
    QSignalSpy changed(&edit, &LimitedEdit::changed);

    // The handler runs inside setText(), before it returns.
    int seenInside = -1;
    // The spy was connected first, so it has already counted the emission when this handler runs;
    // seenInside == 1 shows that the signal fired synchronously, within the second differing
    // setText().
    connect(&edit, &LimitedEdit::changed, this, [&] { seenInside = int(changed.size()); });

    edit.setText(QStringLiteral("ff8000"));
    QCOMPARE(changed.size(), 0);
    edit.setText(QStringLiteral("FF8000")); // letter case counts as a change
    QCOMPARE(changed.size(), 1);
    QCOMPARE(seenInside, 1);
    // An empty string differs from "FF8000", so clearing counts as the second change.
    edit.setText(QString());
    QCOMPARE(changed.size(), 2);
}

void tst_LimitedEdit::editSetTextIsNeverCut()
{
    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QStringLiteral("000000"));
    // The limit of 6 is not applied here: the seven-character text is kept whole, and so is the
    // twelve-character one below.
    edit->setText(QStringLiteral("053E700"));
    QCOMPARE(edit->text(), QStringLiteral("053E700"));
    edit->setText(QStringLiteral("FFFFFFFF0000"));
    QCOMPARE(edit->text(), QStringLiteral("FFFFFFFF0000"));

    // Once longer than the limit, typing adds nothing; deleting still works.
    edit->end(false);
    // At 12 characters against a limit of 6, there is no room, so the typed key is refused.
    QTest::keyClick(edit, Qt::Key_1);
    QCOMPARE(edit->text(), QStringLiteral("FFFFFFFF0000"));
    // Deleting is allowed while over the limit: 12 characters become 11, which is still above 6.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("FFFFFFFF000"));
}

void tst_LimitedEdit::editSetSameTextKeepsCaretSelectionAndUndo()
{
    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QStringLiteral("ff80"));
    edit->end(false);
    // Typing "00" after "ff80" gives "ff8000", six characters, which fills the field to its limit.
    QTest::keyClicks(edit, QStringLiteral("00"));
    // This selects "f8" at indices 1 and 2 and leaves the caret at 3. The identical setText()
    // below must keep both.
    edit->setSelection(1, 2);
    QSignalSpy changed(edit, &LimitedEdit::changed);

    edit->setText(QStringLiteral("ff8000"));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(edit->selectedText(), QStringLiteral("f8"));
    QCOMPARE(edit->cursorPosition(), 3);
    QVERIFY(edit->isUndoAvailable());
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier); // the typing is one step
    QCOMPARE(edit->text(), QStringLiteral("ff80"));

    // Another letter case is another text.
    edit->setText(QStringLiteral("FF80"));
    // Two notifications: the undo back to "ff80" and the change of case to "FF80". The differing
    // setText() puts the caret at the end (4) and clears the undo history.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(edit->cursorPosition(), 4);
    QVERIFY(!edit->isUndoAvailable());
}

void tst_LimitedEdit::editTypingRespectsLimit_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // Each row starts a field with a limit of 6, places the caret or selection, types the keys one
    // by one and compares the result.
    QTest::newRow("room left") << "12345" << 5 << 0 << "67"
                               << "123456";
    QTest::newRow("full, caret at end") << "123456" << 6 << 0 << "7"
                                        << "123456";
    QTest::newRow("full, caret inside") << "123456" << 2 << 0 << "9"
                                        << "123456";
    // The first key replaces the selection "23", giving "1a456" (5 characters), and "b" fills the
    // sixth place. That leaves no room for "c", so the result is "1ab456".
    QTest::newRow("full, over a selection") << "123456" << 1 << 2 << "abc"
                                            << "1ab456";
    // The first "f" replaces all six characters, so the field holds "f", and the second "f" makes
    // "ff".
    QTest::newRow("all selected") << "000000" << 0 << 6 << "ff"
                                  << "ff";
}

void tst_LimitedEdit::editTypingRespectsLimit()
{
    QFETCH(QString, start);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, start);
    placeSelection(edit, selectionStart, selectionLength);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), expected);
}

void tst_LimitedEdit::editTypingNotifiesOncePerKeystroke()
{
    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QString());
    QStringList seen;
    connect(edit, &LimitedEdit::changed, this, [&] { seen << edit->text(); });
    // Seven keys go into an empty field with a limit of 6. The seventh key ("X") is refused, so it
    // adds nothing to the list and sends no notification.
    QTest::keyClicks(edit, QStringLiteral("1F40C0X"));
    QCOMPARE(seen,
        QStringList({ QStringLiteral("1"), QStringLiteral("1F"), QStringLiteral("1F4"),
            QStringLiteral("1F40"), QStringLiteral("1F40C"), QStringLiteral("1F40C0") }));
    // Deleting one character is one change, with one notification that shows the shortened text.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(seen.last(), QStringLiteral("1F40C"));
}

void tst_LimitedEdit::editEveryTypedCharacterRespectsLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");

    // Each row sends key events whose modifiers might otherwise make them shortcuts, or whose text
    // is invisible or private-use. All of them must still count against the limit.
    QTest::newRow("plain") << "7" << int(Qt::NoModifier);
    QTest::newRow("Meta") << "a" << int(Qt::MetaModifier);
    QTest::newRow("AltGr, as Ctrl+Alt") << "7" << int(Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("zero-width joiner") << QString(QChar(0x200D)) << int(Qt::NoModifier);
    QTest::newRow("zero-width non-joiner with Ctrl+Shift")
        << QString(QChar(0x200C)) << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("private use") << QString(QChar(0xE000)) << int(Qt::NoModifier);
    // U+1F600 is two UTF-16 units. With only one place left, neither half may go in.
    QTest::newRow("surrogate pair, no room for both halves")
        << QString::fromUcs4(U"\U0001F600") << int(Qt::NoModifier);
}

void tst_LimitedEdit::editEveryTypedCharacterRespectsLimit()
{
    QFETCH(QString, text);
    QFETCH(int, modifiers);

    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QStringLiteral("12345"));
    edit->end(false);
    // Into a field with room for one character each key types; then the field is full.
    QKeyEvent first(QEvent::KeyPress, Qt::Key_unknown, Qt::KeyboardModifiers(modifiers), text);
    QCoreApplication::sendEvent(edit, &first);
    const QString typed = text.size() == 1 ? text : QString(); // a pair needs two places
    QCOMPARE(edit->text(), QStringLiteral("12345") + typed);
    // The second key arrives when the field is full, or, for the pair, when one place is still too
    // few. The length must not change either way.
    QKeyEvent second(QEvent::KeyPress, Qt::Key_unknown, Qt::KeyboardModifiers(modifiers), text);
    QCoreApplication::sendEvent(edit, &second);
    QCOMPARE(edit->text().size(), 5 + typed.size());
}

void tst_LimitedEdit::editPasteIsCutToLimit_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole field replaced") << "ff8000"
                                          << "000000" << 0 << 6 << "ff8000";
    // All six characters are selected, so there is room for six. The seven-character "#FF8000" is
    // cut to "#FF800".
    QTest::newRow("long text cut") << "#FF8000"
                                   << "000000" << 0 << 6 << "#FF800";
    QTest::newRow("into empty field") << "0123456789"
                                      << "" << 0 << 0 << "012345";
    // Four characters leave room for two, so only "AB" goes in at the caret (index 2), which gives
    // "12AB34".
    QTest::newRow("only the room left") << "ABCDEF"
                                        << "1234" << 2 << 0 << "12AB34";
    QTest::newRow("full field, no selection") << "9"
                                              << "123456" << 6 << 0 << "123456";
    // An empty clip still deletes the selected "123", which is a change and notifies once.
    QTest::newRow("selection replaced by empty clip") << ""
                                                      << "123456" << 0 << 3 << "456";
    // The line breaks are removed before cutting, leaving "12345678", which is then cut to six.
    // The breaks therefore never take up room.
    QTest::newRow("line breaks dropped before the limit") << "12\r\n34\n5678"
                                                          << "" << 0 << 0 << "123456";
    QTest::newRow("byte 26, tab and DEL dropped") << QStringLiteral("\u001A"
                                                                    "A\tB\u007F"
                                                                    "C")
                                                  << "" << 0 << 0 << "ABC";
    // Once the control characters are removed, nothing is left to paste, so the text stays "123"
    // and there is no notification.
    QTest::newRow("nothing but control characters") << "\r\n"
                                                    << "123" << 3 << 0 << "123";
}

void tst_LimitedEdit::editPasteIsCutToLimit()
{
    QFETCH(QString, clip);
    QFETCH(QString, start);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QString, expected);

    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, start);

    // Every way of pasting: the command, Ctrl+V and Shift+Insert.
    const std::function<void()> pastes[] = {
        [&] { edit->pasteWithinLimit(); },
        [&] { QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier); },
        [&] { QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier); },
    };
    // Each way of pasting starts again from the same clipboard, text and selection, so no run
    // depends on the one before.
    for (const auto &paste : pastes) {
        QGuiApplication::clipboard()->setText(clip);
        edit->setText(start);
        placeSelection(edit, selectionStart, selectionLength);
        QSignalSpy changed(edit, &LimitedEdit::changed);
        paste();
        QCOMPARE(edit->text(), expected);
        // A paste notifies exactly once when it changes the text, and not at all when the text
        // stays the same.
        QCOMPARE(changed.size(), expected == start ? 0 : 1);
    }
}

void tst_LimitedEdit::editInputMethodCommitIsCutToLimit()
{
    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QStringLiteral("12"));
    edit->end(false);
    QInputMethodEvent controls;
    // The control characters in the commit are dropped, leaving "34" appended after "12".
    controls.setCommitString(QStringLiteral("3\r\n4\t"));
    QCoreApplication::sendEvent(edit, &controls);
    QCOMPARE(edit->text(), QStringLiteral("1234"));

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("ABCD"));
    // "1234" leaves room for two, so "ABCD" is cut to "AB". The later "Z" finds the field full.
    QCoreApplication::sendEvent(edit, &commit);
    QCOMPARE(edit->text(), QStringLiteral("1234AB"));

    QInputMethodEvent another;
    another.setCommitString(QStringLiteral("Z"));
    QCoreApplication::sendEvent(edit, &another);
    QCOMPARE(edit->text(), QStringLiteral("1234AB"));
}

void tst_LimitedEdit::editStockMenuPasteRespectsLimit_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("shortcutsShown");
    QTest::addColumn<QString>("caption");

    // caption is the Paste entry's text, with its mnemonic ampersand, as the stock menu shows it
    // in that language.
    QTest::newRow("English") << "en_US" << true << "&Paste";
    QTest::newRow("Russian") << "ru_RU" << true << "В&ставить";
    QTest::newRow("theme without shortcuts in menus") << "en_US" << false << "&Paste";
}

void tst_LimitedEdit::editStockMenuPasteRespectsLimit()
{
    QFETCH(QString, language);
    QFETCH(bool, shortcutsShown);
    QFETCH(QString, caption);

    const std::unique_ptr<QTranslator> translation(loadQtTranslations(QLocale(language)));
    // No translator is loaded for en_US, so the pointer is null there and set for every other
    // language. The unique_ptr owns whatever is loaded.
    QCOMPARE(bool(translation), language != u"en_US");
    // This attribute is application-wide. The scope guard below sets it back to false when the
    // test ends, so later rows start from the default.
    QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, !shortcutsShown);
    const auto restore = qScopeGuard(
        [] { QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, false); });
    QWidget window;
    // With a limit of 3, the clip "1\n2345" loses its line break and becomes "12345", which is cut
    // to "123".
    LimitedEdit *edit = makeEdit(window, 3, QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("1\n2345"));

    // The stock menu opens asynchronously; find it and trigger its Paste.
    QTimer::singleShot(0, this, [&] {
        // A zero-delay timer runs once an event loop turns; here that is the stock menu's own
        // loop, so the active popup is that menu.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        const auto paste = std::find_if(actions.begin(), actions.end(),
            [&](QAction *action) { return action->text().section(u'\t', 0, 0) == caption; });
        QVERIFY(paste != actions.end());
        QCOMPARE((*paste)->text().contains(u'\t'), shortcutsShown);
        (*paste)->trigger();
        // Closing the menu ends its loop, which lets sendEvent() below return.
        menu->close();
    });
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(edit, &event);
    // QTRY_COMPARE keeps processing events until the paste has landed or the time runs out.
    QTRY_COMPARE(edit->text(), QStringLiteral("123"));
}

void tst_LimitedEdit::editRefusesDrops()
{
    LimitedEdit edit;
    QVERIFY(!edit.acceptDrops());
}

void tst_LimitedEdit::editPopupMenuTakesThePlaceOfTheStockMenu_data()
{
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("fromKeyboard");
    QTest::addColumn<QString>("selected");

    // A right click moves the focus in and selects all the text only when the edit did not have
    // the focus. With the focus already there, the caret at 2 stays.
    QTest::newRow("right click, focus elsewhere: all selected") << false << false << "1F40C0";
    QTest::newRow("right click, focus here: the caret stays") << true << false << "";
    QTest::newRow("context-menu key: at the top left corner") << true << true << "";
}

void tst_LimitedEdit::editPopupMenuTakesThePlaceOfTheStockMenu()
{
    QFETCH(bool, focused);
    QFETCH(bool, fromKeyboard);
    QFETCH(QString, selected);

    QWidget window;
    window.resize(200, 80);
    // A second edit, owned by the window, that can take the focus away from the tested edit.
    auto *other = new LimitedEdit(&window);
    LimitedEdit *edit = makeEdit(window, 6, QStringLiteral("1F40C0"));
    // Moving the edit makes its coordinates differ from the window's, so the mapTo() and
    // mapToGlobal() mappings below are actually checked.
    edit->move(0, 40);
    QMenu menu;
    menu.addAction(QStringLiteral("Вставить"));
    edit->setPopupMenu(&menu);
    // Focus changes only take effect in an active window, so the test waits before moving the
    // caret and the focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setCursorPosition(2);
    if (!focused)
        other->setFocus();

    const QPoint at(20, 10);
    if (fromKeyboard) {
        QContextMenuEvent key(QContextMenuEvent::Keyboard, at, edit->mapToGlobal(at));
        // A keyboard request goes to the window. The expected menu position is the edit's top-left
        // corner, whatever point the event carries.
        QCoreApplication::sendEvent(window.windowHandle(), &key);
    } else {
        // Through the window, as the platform sends it: the press moves the focus first.
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, edit->mapTo(&window, at));
    }
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(QApplication::activePopupWidget(), &menu);
    QCOMPARE(menu.pos(), edit->mapToGlobal(fromKeyboard ? QPoint(0, 0) : at));
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), selected);
    // The caret position is only checked when no selection was expected.
    if (selected.isEmpty())
        QCOMPARE(edit->cursorPosition(), 2);
    // The popup is hidden so that it does not outlive this row's window.
    menu.hide();
}

// QTEST_MAIN supplies main(), creates the application object and runs every test slot.
QTEST_MAIN(tst_LimitedEdit)
#include "tst_limitededit.moc"
