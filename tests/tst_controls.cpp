// The control behaviour the editor's synchronisation is built on.
#include "codes/Failure.h"
#include "controls/ColorContrast.h"
#include "controls/ColorSwatch.h"
#include "controls/ErrorBox.h"
#include "controls/KeyPreview.h"
#include "controls/LimitedEdit.h"
#include "controls/Magnifier.h"
#include "controls/MenuShortcuts.h"
#include "controls/ModalCapture.h"
#include "controls/QtStartup.h"
#include "controls/TextColor.h"
#include "controls/TrackBar.h"
#include "controls/Underlays.h"
#include "tests/support/FakePixels.h"
#include "tests/support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;

// Each test builds its own widgets, mostly on the stack, and checks one control on its own,
// without the editor's form.
class tst_Controls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // guardShowsFailureAndReleasesGrab expects this name, Tintora, as the title of its error box.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Tintora")); }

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

    void trackBarSetPositionClampsAndNotifiesOnChange_data();
    void trackBarSetPositionClampsAndNotifiesOnChange();
    void trackBarUserStepsAlwaysNotifyOnce_data();
    void trackBarUserStepsAlwaysNotifyOnce();
    void trackBarHandlerSeesNewPosition();
    void trackBarTrackClickAndWheelNotify_data();
    void trackBarTrackClickAndWheelNotify();
    void trackBarDragNotifiesEvenInPlace();
    void trackBarLetsGoOfAPressAModalWindowInterrupts();

    void swatchKeepsAndPaintsItsColor();
    void swatchShowsFocusWithoutChangingItsColor_data();
    void swatchShowsFocusWithoutChangingItsColor();

    void readableTextColorFollowsThePalette();

    void errorBoxText_data();
    void errorBoxText();
    void guardShowsFailureAndReleasesGrab();

    void keyPreviewChangesTypedCharacters_data();
    void keyPreviewChangesTypedCharacters();
    void keyPreviewFailureKeepsTheCharacter();
    void menuShortcutsNeverReachAControl_data();
    void menuShortcutsNeverReachAControl();
    void modalWindowEndsGrabsAndPresses_data();
    void modalWindowEndsGrabsAndPresses();

    void underlaysKeepWhatLayBeneath();
    void underlaysKeepEveryStripOfManySmallMoves();
    void underlaysForgetPlacesLeftLongAgo_data();
    void underlaysForgetPlacesLeftLongAgo();
    void magnifierPlace_data();
    void magnifierPlace();
    void magnifierShowsThePixelsAroundThePointer();
    void magnifierTakesNoInputAndGoesForAModalWindow();
};

namespace {

// Sets the limit before the text; because setText is never cut by the limit, a start text longer
// than the limit stays whole. The edit belongs to window and takes focus once the window is shown.
LimitedEdit *makeEdit(QWidget &window, int limit, const QString &text)
{
    auto *edit = new LimitedEdit(&window);
    edit->setLengthLimit(limit);
    edit->setText(text);
    window.show();
    edit->setFocus();
    return edit;
}

// A zero length places the caret at start instead of selecting, since the data rows use 0 to mean
// no selection.
void placeSelection(LimitedEdit *edit, int start, int length)
{
    if (length > 0)
        edit->setSelection(start, length);
    else
        edit->setCursorPosition(start);
}

// The key presses a widget receives, but for Ctrl alone: key, modifiers and text.
class KeyRecorder : public QObject {
public:
    // Installed as the widget's event filter; eventFilter returns false, so each key still reaches
    // the widget after it has been recorded.
    explicit KeyRecorder(QWidget *widget) { widget->installEventFilter(this); }

    QStringList keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // Each entry is the key sequence and the text, separated by a space: a typed lower-case a
        // records "A a", and a key whose text was changed to y records "X y".
        const auto *key = static_cast<QKeyEvent *>(event);
        // QTest presses the modifiers on their own before the key.
        if (key->key() != Qt::Key_Control)
            keys << QKeySequence(key->keyCombination()).toString() + u' ' + key->text();
        return false;
    }
};

// A widget that counts how often a modal window had it let go.
class Interruptible : public QWidget, public ModalInterruptible {
public:
    using QWidget::QWidget;
    // Each call is counted, so a test can check how many times a modal window interrupted this
    // widget.
    void interruptedByModal() override { ++interruptions; }
    int interruptions = 0;
};

// A screen for the underlays: what the other windows show (every pixel a colour of its own),
// and a window of ours in magenta over it, whose pixels stay where it was until repainted.
class StaleScreen {
public:
    // Our window's colour, opaque magenta; no world pixel has it, since every world pixel has a
    // blue value of 0x80.
    static constexpr QRgb Ours = 0xFFFF00FF;

    StaleScreen()
        : world(60, 60, QImage::Format_RGB32)
    {
        // Red is x * 4 and green is y * 4, so across the 60 by 60 image no two pixels share a
        // colour, and a wrong pixel from the underlays cannot pass unnoticed.
        for (int y = 0; y < world.height(); ++y)
            for (int x = 0; x < world.width(); ++x)
                world.setPixel(x, y, qRgb(x * 4, y * 4, 0x80));
        shown = world;
    }

    void cover(const QRect &area, qint64 now)
    {
        // The area is copied into the underlays before it is painted magenta; in the other order,
        // the underlays would keep the window's own pixels.
        underlays.cover(area, shown.copy(area), now);
        QPainter(&shown).fillRect(area, QColor::fromRgb(Ours));
    }
    // What the windows beneath do once they have heard of it.
    void repaint(const QRect &area) { QPainter(&shown).drawImage(area, world, area); }
    QImage read(const QRect &area, qint64 now)
    {
        // Starts from what the screen shows, stale magenta included, and lets the underlays patch
        // the area as of time now.
        QImage image = shown.copy(area);
        underlays.patch(image, area, now);
        return image;
    }

    QImage world;
    QImage shown;
    Underlays underlays;
};

// A screen whose pixels around the pointer each have a colour of their own.
class PatternedPixels : public FakePixels {
public:
    // Each step of a column or row adds 16 to red or green, with blue fixed at 0x80, so
    // neighbouring magnified pixels differ.
    static QColor at(int column, int row) { return QColor(column * 16, row * 16, 0x80); }
    // Ignores the point and returns a square with sides of 2 * radius + 1 pixels.
    QImage pixelsAround(QPointF, int radius) override
    {
        QImage around(2 * radius + 1, 2 * radius + 1, QImage::Format_RGB32);
        for (int row = 0; row < around.height(); ++row)
            for (int column = 0; column < around.width(); ++column)
                around.setPixelColor(column, row, at(column, row));
        return around;
    }
};

} // namespace

void tst_Controls::editSetTextNotifiesOnlyRealChanges()
{
    LimitedEdit edit;
    edit.setText(QStringLiteral("ff8000"));
    // The spy is connected before the handler below, so when the handler runs the spy has already
    // counted the signal; seenInside then becomes 1, which shows that the signal fires during
    // setText.
    QSignalSpy changed(&edit, &LimitedEdit::changed);

    // The handler runs inside setText(), before it returns.
    int seenInside = -1;
    connect(&edit, &LimitedEdit::changed, this, [&] { seenInside = int(changed.size()); });

    edit.setText(QStringLiteral("ff8000"));
    QCOMPARE(changed.size(), 0);
    edit.setText(QStringLiteral("FF8000")); // letter case counts as a change
    QCOMPARE(changed.size(), 1);
    QCOMPARE(seenInside, 1);
    // Going from a text to an empty one is also a change and notifies.
    edit.setText(QString());
    QCOMPARE(changed.size(), 2);
}

void tst_Controls::editSetTextIsNeverCut()
{
    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QStringLiteral("000000"));
    // setText keeps a text longer than the limit of 6 whole: seven and twelve characters both
    // stay.
    edit->setText(QStringLiteral("053E700"));
    QCOMPARE(edit->text(), QStringLiteral("053E700"));
    edit->setText(QStringLiteral("FFFFFFFF0000"));
    QCOMPARE(edit->text(), QStringLiteral("FFFFFFFF0000"));

    // Once longer than the limit, typing adds nothing; deleting still works.
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_1);
    QCOMPARE(edit->text(), QStringLiteral("FFFFFFFF0000"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("FFFFFFFF000"));
}

void tst_Controls::editSetSameTextKeepsCaretSelectionAndUndo()
{
    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QStringLiteral("ff80"));
    edit->end(false);
    // Typing "00" after "ff80" makes "ff8000", the same text that setText is given below.
    QTest::keyClicks(edit, QStringLiteral("00"));
    // A selection from 1 with a length of 2 covers "f8" and leaves the cursor at 3.
    edit->setSelection(1, 2);
    QSignalSpy changed(edit, &LimitedEdit::changed);

    // Setting the identical text must not touch the selection, the caret or the undo history, and
    // it emits nothing.
    edit->setText(QStringLiteral("ff8000"));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(edit->selectedText(), QStringLiteral("f8"));
    QCOMPARE(edit->cursorPosition(), 3);
    QVERIFY(edit->isUndoAvailable());
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier); // the typing is one step
    QCOMPARE(edit->text(), QStringLiteral("ff80"));

    // Another letter case is another text.
    edit->setText(QStringLiteral("FF80"));
    // The undo above changed the text once and this setText changes it again, which makes two
    // notifications; the caret goes to the end, at 4, and the undo history is cleared.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(edit->cursorPosition(), 4);
    QVERIFY(!edit->isUndoAvailable());
}

// Traces with a limit of 6: over the selection "23", a replaces it, b fits into the freed place
// and c is refused, giving "1ab456"; with everything selected, the first f replaces all of it.
void tst_Controls::editTypingRespectsLimit_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("room left") << "12345" << 5 << 0 << "67"
                               << "123456";
    QTest::newRow("full, caret at end") << "123456" << 6 << 0 << "7"
                                        << "123456";
    QTest::newRow("full, caret inside") << "123456" << 2 << 0 << "9"
                                        << "123456";
    QTest::newRow("full, over a selection") << "123456" << 1 << 2 << "abc"
                                            << "1ab456";
    QTest::newRow("all selected") << "000000" << 0 << 6 << "ff"
                                  << "ff";
}

void tst_Controls::editTypingRespectsLimit()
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

void tst_Controls::editTypingNotifiesOncePerKeystroke()
{
    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QString());
    QStringList seen;
    // Each accepted keystroke emits once, with the text already changed; the seventh key, X, is
    // refused and emits nothing.
    connect(edit, &LimitedEdit::changed, this, [&] { seen << edit->text(); });
    QTest::keyClicks(edit, QStringLiteral("1F40C0X"));
    QCOMPARE(seen,
        QStringList({ QStringLiteral("1"), QStringLiteral("1F"), QStringLiteral("1F4"),
            QStringLiteral("1F40"), QStringLiteral("1F40C"), QStringLiteral("1F40C0") }));
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Backspace is a change, so one more notification follows, with "1F40C".
    QCOMPARE(seen.last(), QStringLiteral("1F40C"));
}

// No modifier lets a character past the limit, whether the key looks like a shortcut (Meta,
// Ctrl+Alt, Ctrl+Shift) or the character is invisible or for private use.
void tst_Controls::editEveryTypedCharacterRespectsLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("plain") << "7" << int(Qt::NoModifier);
    QTest::newRow("Meta") << "a" << int(Qt::MetaModifier);
    QTest::newRow("AltGr, as Ctrl+Alt") << "7" << int(Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("zero-width joiner") << QString(QChar(0x200D)) << int(Qt::NoModifier);
    QTest::newRow("zero-width non-joiner with Ctrl+Shift")
        << QString(QChar(0x200C)) << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("private use") << QString(QChar(0xE000)) << int(Qt::NoModifier);
    // An emoji outside the Basic Multilingual Plane takes two UTF-16 units, while the field has
    // only one place left.
    QTest::newRow("surrogate pair, no room for both halves")
        << QString::fromUcs4(U"\U0001F600") << int(Qt::NoModifier);
}

void tst_Controls::editEveryTypedCharacterRespectsLimit()
{
    QFETCH(QString, text);
    QFETCH(int, modifiers);

    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QStringLiteral("12345"));
    edit->end(false);
    // Into a field with room for one character each key types; then the field is full.
    QKeyEvent first(QEvent::KeyPress, Qt::Key_unknown, Qt::KeyboardModifiers(modifiers), text);
    // Key_unknown carries no key code, so only the text decides what is typed.
    QCoreApplication::sendEvent(edit, &first);
    const QString typed = text.size() == 1 ? text : QString(); // a pair needs two places
    QCOMPARE(edit->text(), QStringLiteral("12345") + typed);
    QKeyEvent second(QEvent::KeyPress, Qt::Key_unknown, Qt::KeyboardModifiers(modifiers), text);
    QCoreApplication::sendEvent(edit, &second);
    // The second key finds the field full after a one-unit text, or still one place short for the
    // pair, which again cannot fit; either way nothing more is added.
    QCOMPARE(edit->text().size(), 5 + typed.size());
}

// Traces: "0123456789" into an empty field keeps "012345"; "ABCDEF" at caret 2 in "1234" has room
// for two letters; the line-break row loses its breaks, becoming "12345678", before it is cut to
// "123456"; an empty clip only removes the selected "123".
void tst_Controls::editPasteIsCutToLimit_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole field replaced") << "ff8000"
                                          << "000000" << 0 << 6 << "ff8000";
    QTest::newRow("long text cut") << "#FF8000"
                                   << "000000" << 0 << 6 << "#FF800";
    QTest::newRow("into empty field") << "0123456789"
                                      << "" << 0 << 0 << "012345";
    QTest::newRow("only the room left") << "ABCDEF"
                                        << "1234" << 2 << 0 << "12AB34";
    QTest::newRow("full field, no selection") << "9"
                                              << "123456" << 6 << 0 << "123456";
    QTest::newRow("selection replaced by empty clip") << ""
                                                      << "123456" << 0 << 3 << "456";
    QTest::newRow("line breaks dropped before the limit") << "12\r\n34\n5678"
                                                          << "" << 0 << 0 << "123456";
    QTest::newRow("byte 26, tab and DEL dropped") << QStringLiteral("\u001A"
                                                                    "A\tB\u007F"
                                                                    "C")
                                                  << "" << 0 << 0 << "ABC";
    QTest::newRow("nothing but control characters") << "\r\n"
                                                    << "123" << 3 << 0 << "123";
}

void tst_Controls::editPasteIsCutToLimit()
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
    // Each route starts again from the same clipboard, text and selection, and must emit exactly
    // once when the text changes and not at all when it stays the same.
    for (const auto &paste : pastes) {
        QGuiApplication::clipboard()->setText(clip);
        edit->setText(start);
        placeSelection(edit, selectionStart, selectionLength);
        QSignalSpy changed(edit, &LimitedEdit::changed);
        paste();
        QCOMPARE(edit->text(), expected);
        QCOMPARE(changed.size(), expected == start ? 0 : 1);
    }
}

void tst_Controls::editInputMethodCommitIsCutToLimit()
{
    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QStringLiteral("12"));
    edit->end(false);
    QInputMethodEvent controls;
    // The carriage return, line feed and tab in the commit are dropped, so only 3 and 4 are added.
    controls.setCommitString(QStringLiteral("3\r\n4\t"));
    QCoreApplication::sendEvent(edit, &controls);
    QCOMPARE(edit->text(), QStringLiteral("1234"));

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("ABCD"));
    QCoreApplication::sendEvent(edit, &commit);
    // "1234" leaves room for two characters, so the commit "ABCD" is cut to "AB"; once the field
    // is full, "Z" adds nothing.
    QCOMPARE(edit->text(), QStringLiteral("1234AB"));

    QInputMethodEvent another;
    another.setCommitString(QStringLiteral("Z"));
    QCoreApplication::sendEvent(edit, &another);
    QCOMPARE(edit->text(), QStringLiteral("1234AB"));
}

// The caption is compared together with its & mnemonic marker; the Russian row needs the Qt
// translation that is loaded below.
void tst_Controls::editStockMenuPasteRespectsLimit_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("shortcutsShown");
    QTest::addColumn<QString>("caption");

    QTest::newRow("English") << "en_US" << true << "&Paste";
    QTest::newRow("Russian") << "ru_RU" << true << "В&ставить";
    QTest::newRow("theme without shortcuts in menus") << "en_US" << false << "&Paste";
}

void tst_Controls::editStockMenuPasteRespectsLimit()
{
    QFETCH(QString, language);
    QFETCH(bool, shortcutsShown);
    QFETCH(QString, caption);

    // For en_US no translator is loaded and a null pointer comes back; for the other locale one
    // must be found.
    const std::unique_ptr<QTranslator> translation(loadQtTranslations(QLocale(language)));
    QCOMPARE(bool(translation), language != u"en_US");
    // The attribute applies to the whole application; the scope guard sets it back to false even
    // when a check below fails and returns early.
    QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, !shortcutsShown);
    const auto restore = qScopeGuard(
        [] { QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, false); });
    QWidget window;
    LimitedEdit *edit = makeEdit(window, 3, QString());
    // With a limit of 3, the line feed is dropped and "12345" is cut to "123".
    QGuiApplication::clipboard()->setText(QStringLiteral("1\n2345"));

    // The stock menu opens asynchronously; find it and trigger its Paste.
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        // Only the text before a tab is compared, since with shortcuts shown the menu text ends
        // with a tab and the key sequence.
        const auto paste = std::find_if(actions.begin(), actions.end(),
            [&](QAction *action) { return action->text().section(u'\t', 0, 0) == caption; });
        QVERIFY(paste != actions.end());
        QCOMPARE((*paste)->text().contains(u'\t'), shortcutsShown);
        (*paste)->trigger();
        menu->close();
    });
    // The timer was set before this event is sent, so its lambda runs from the event loop once the
    // menu is up; a failing QVERIFY inside it only returns from the lambda, and QTRY_COMPARE then
    // times out.
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(edit, &event);
    // QTRY_COMPARE keeps the event loop running until the paste triggered from the timer has
    // landed.
    QTRY_COMPARE(edit->text(), QStringLiteral("123"));
}

// The edit accepts no drops, straight from construction.
void tst_Controls::editRefusesDrops()
{
    LimitedEdit edit;
    QVERIFY(!edit.acceptDrops());
}

void tst_Controls::editPopupMenuTakesThePlaceOfTheStockMenu_data()
{
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("fromKeyboard");
    QTest::addColumn<QString>("selected");

    QTest::newRow("right click, focus elsewhere: all selected") << false << false << "1F40C0";
    QTest::newRow("right click, focus here: the caret stays") << true << false << "";
    QTest::newRow("context-menu key: at the top left corner") << true << true << "";
}

void tst_Controls::editPopupMenuTakesThePlaceOfTheStockMenu()
{
    QFETCH(bool, focused);
    QFETCH(bool, fromKeyboard);
    QFETCH(QString, selected);

    QWidget window;
    window.resize(200, 80);
    // The second edit, at the window's top-left, holds focus in the unfocused row; the edit under
    // test is moved 40 pixels down from it.
    auto *other = new LimitedEdit(&window);
    LimitedEdit *edit = makeEdit(window, 6, QStringLiteral("1F40C0"));
    edit->move(0, 40);
    QMenu menu;
    menu.addAction(QStringLiteral("Вставить"));
    // setPopupMenu makes this menu open in place of the edit's stock menu, as activePopupWidget
    // shows below.
    edit->setPopupMenu(&menu);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setCursorPosition(2);
    if (!focused)
        other->setFocus();

    const QPoint at(20, 10);
    if (fromKeyboard) {
        QContextMenuEvent key(QContextMenuEvent::Keyboard, at, edit->mapToGlobal(at));
        // The keyboard event goes to the window, which hands it to the focused edit.
        QCoreApplication::sendEvent(window.windowHandle(), &key);
    } else {
        // Through the window, as the platform sends it: the press moves the focus first.
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, edit->mapTo(&window, at));
    }
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(QApplication::activePopupWidget(), &menu);
    // A mouse menu opens at the click point and a keyboard one at the edit's (0, 0), both in
    // global coordinates.
    QCOMPARE(menu.pos(), edit->mapToGlobal(fromKeyboard ? QPoint(0, 0) : at));
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), selected);
    // With nothing selected, the caret must still be where it was put, at 2.
    if (selected.isEmpty())
        QCOMPARE(edit->cursorPosition(), 2);
    menu.hide();
}

// Traces over 0 to 255: 300 clamps to 255 and notifies; 999 also clamps to 255, but from 255, so
// nothing changes and nothing is sent; -5 clamps to 0 from 10.
void tst_Controls::trackBarSetPositionClampsAndNotifiesOnChange_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("notifications");

    QTest::newRow("moves") << 0 << 200 << 200 << 1;
    QTest::newRow("same position") << 200 << 200 << 200 << 0;
    QTest::newRow("above range") << 0 << 300 << 255 << 1;
    QTest::newRow("above range at the end") << 255 << 999 << 255 << 0;
    QTest::newRow("below range") << 10 << -5 << 0 << 1;
}

void tst_Controls::trackBarSetPositionClampsAndNotifiesOnChange()
{
    QFETCH(int, start);
    QFETCH(int, set);
    QFETCH(int, expected);
    QFETCH(int, notifications);

    TrackBar bar;
    bar.setRange(0, 255);
    bar.setPosition(start);
    QSignalSpy changed(&bar, &TrackBar::changed);
    QSignalSpy actions(&bar, &QAbstractSlider::actionTriggered);
    int seenInside = -1;
    // The handler records the position while the signal is being sent, which shows that the
    // position already holds the clamped value.
    connect(&bar, &TrackBar::changed, this, [&] { seenInside = bar.position(); });

    bar.setPosition(set);
    QCOMPARE(bar.position(), expected);
    QCOMPARE(changed.size(), notifications);
    if (notifications)
        QCOMPARE(seenInside, expected);
    // actionTriggered is QAbstractSlider's signal for user actions; setting the position from code
    // must not emit it.
    QCOMPARE(actions.size(), 0); // no scroll notification from code
}

// With a page step of 2: Right and Left move by 1, PageUp and PageDown by 2; at either end the key
// moves nothing but still notifies once.
void tst_Controls::trackBarUserStepsAlwaysNotifyOnce_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    QTest::newRow("arrow up a step") << 10 << int(Qt::Key_Right) << 11;
    QTest::newRow("arrow down a step") << 10 << int(Qt::Key_Left) << 9;
    QTest::newRow("page up") << 10 << int(Qt::Key_PageUp) << 12;
    QTest::newRow("page down") << 10 << int(Qt::Key_PageDown) << 8;
    QTest::newRow("arrow at the top end") << 255 << int(Qt::Key_Right) << 255;
    QTest::newRow("page at the bottom end") << 0 << int(Qt::Key_PageDown) << 0;
}

void tst_Controls::trackBarUserStepsAlwaysNotifyOnce()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);

    TrackBar bar;
    bar.setRange(0, 255);
    bar.setPageStep(2);
    bar.setPosition(start);
    bar.show();
    QSignalSpy changed(&bar, &TrackBar::changed);
    QTest::keyClick(&bar, Qt::Key(key));
    QCOMPARE(bar.position(), expected);
    QCOMPARE(changed.size(), 1);
}

void tst_Controls::trackBarHandlerSeesNewPosition()
{
    TrackBar bar;
    bar.setRange(0, 255);
    bar.setPosition(100);
    bar.show();
    QList<int> seen;
    connect(&bar, &TrackBar::changed, this, [&] {
        seen << bar.position();
        bar.setPosition(bar.position()); // what the editor's chain does: nothing may follow
    });
    QTest::keyClick(&bar, Qt::Key_Right);
    // Only one entry: the handler's own setPosition with the unchanged value sends nothing more.
    QCOMPARE(seen, QList<int>({ 101 }));
}

// Clicks on the groove and on the tick marks below it must both page; y counts from the top of the
// 25-pixel-high bar.
void tst_Controls::trackBarTrackClickAndWheelNotify_data()
{
    QTest::addColumn<int>("y");
    QTest::newRow("on the groove") << 5;
    QTest::newRow("on the tick marks") << 20;
}

void tst_Controls::trackBarTrackClickAndWheelNotify()
{
    QFETCH(int, y);
    TrackBar bar;
    bar.setRange(0, 255);
    bar.setPageStep(2);
    bar.setTickPosition(QSlider::TicksBelow);
    bar.setTickInterval(5);
    bar.resize(166, 25);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy changed(&bar, &TrackBar::changed);

    // A click on the track far right of the thumb pages by 2.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(150, y));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(150, y));
    // From 0, one page of 2 gives position 2, with one notification for the click.
    QCOMPARE(bar.position(), 2);
    QCOMPARE(changed.size(), 1);

    // One wheel notch of 120 eighths of a degree must move the bar and notify once; the direction
    // is not checked.
    QWheelEvent wheel(QPointF(80, 12), bar.mapToGlobal(QPointF(80, 12)), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&bar, &wheel);
    QCOMPARE(changed.size(), 2);
    QVERIFY(bar.position() != 2);
}

void tst_Controls::trackBarDragNotifiesEvenInPlace()
{
    TrackBar bar;
    bar.setRange(0, 255);
    bar.setTickPosition(QSlider::TicksBelow);
    bar.resize(166, 25);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy changed(&bar, &TrackBar::changed);

    // The thumb sits at the left end; a move within the same position still notifies.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(4, 6));
    QVERIFY(bar.isSliderDown());
    QTest::mouseMove(&bar, QPoint(4, 7));
    QCOMPARE(bar.position(), 0);
    QCOMPARE(changed.size(), 1);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(4, 7));
    QCOMPARE(changed.size(), 2); // the end of the drag
    QVERIFY(!bar.isSliderDown());

    // A drag that a modal window cut short ends without its release.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(4, 6));
    // cancelDrag lets go of the thumb, so the release that follows is no drag's end and sends
    // nothing.
    bar.cancelDrag();
    QVERIFY(!bar.isSliderDown());
    const qsizetype before = changed.size();
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(4, 6));
    QCOMPARE(changed.size(), before);
}

void tst_Controls::trackBarLetsGoOfAPressAModalWindowInterrupts()
{
    TrackBar bar;
    bar.setRange(0, 255);
    bar.setPageStep(2);
    bar.resize(166, 25);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The first step shows a modal window, which cancels the press as the editor's hook does.
    int steps = 0;
    // steps counts every notification, across both of the presses below.
    connect(&bar, &TrackBar::changed, this, [&] {
        if (++steps == 1)
            bar.cancelDrag();
    });

    // The button stays down past the page repeat's delay: no step follows the first.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(150, 5));
    QTest::qWait(700);
    // After 700 ms held down, only the first page step has happened, so the position is 2.
    QCOMPARE(steps, 1);
    QCOMPARE(bar.position(), 2);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(150, 5));

    // Without a modal window the held press pages on.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(150, 5));
    QTest::qWait(700);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(150, 5));
    // steps was 1 after the first press, so more than 2 means that the second held press paged at
    // least twice.
    QVERIFY(steps > 2);
}

// The same checks as in the swatch's own test file: black at first, and RGB(200, 128, 0) stored as
// 0x0080C8 and painted at the centre, (10, 5).
void tst_Controls::swatchKeepsAndPaintsItsColor()
{
    ColorSwatch swatch;
    swatch.resize(20, 10);
    QCOMPARE(swatch.color(), RGB(0, 0, 0));
    swatch.setColor(RGB(200, 128, 0));
    QCOMPARE(swatch.color(), ColorValue(0x0080C8));
    const QImage picture = swatch.grab().toImage();
    QCOMPARE(picture.pixelColor(10, 5), QColor(200, 128, 0));
}

// Colours from black to white, plus two saturated ones; the focus cue must contrast with each of
// them.
void tst_Controls::swatchShowsFocusWithoutChangingItsColor_data()
{
    QTest::addColumn<ColorValue>("color");
    QTest::newRow("black") << RGB(0, 0, 0);
    QTest::newRow("white") << RGB(255, 255, 255);
    QTest::newRow("mid grey") << RGB(128, 128, 128);
    QTest::newRow("navy") << RGB(0, 0, 128);
    QTest::newRow("lime") << RGB(0, 255, 0);
}

void tst_Controls::swatchShowsFocusWithoutChangingItsColor()
{
    QFETCH(ColorValue, color);
    const QColor fill = toQColor(color);

    QWidget window;
    auto *swatch = new ColorSwatch(&window);
    swatch->setGeometry(10, 10, 111, 45);
    swatch->setFocusPolicy(Qt::StrongFocus);
    swatch->setColor(color);
    auto *other = new LimitedEdit(&window);
    other->move(10, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus sits on the other field, so the first grab shows an unfocused swatch, all of it fill.
    other->setFocus();

    const auto pixels = [&] { return swatch->grab().toImage(); };
    const QImage unfocused = pixels();
    for (int y = 0; y < unfocused.height(); ++y) {
        for (int x = 0; x < unfocused.width(); ++x)
            QCOMPARE(unfocused.pixelColor(x, y), fill);
    }

    swatch->setFocus(Qt::TabFocusReason);
    QVERIFY(swatch->hasFocus());
    const QImage focused = pixels();
    const int inset = ColorSwatch::FocusCueInset;
    // The cue rectangle is the swatch shrunk by FocusCueInset on each side; only its one-pixel
    // border may change colour.
    const QRect cue = swatch->rect().adjusted(inset, inset, -inset, -inset);
    // The dotted check below needs cuePixels strictly between a third and two thirds of
    // ringPixels: with a ring of 100 pixels, 34 to 66 pass.
    int cuePixels = 0;
    int ringPixels = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            const QColor pixel = focused.pixelColor(x, y);
            const bool onRing = cue.contains(x, y)
                && (x == cue.left() || x == cue.right() || y == cue.top() || y == cue.bottom());
            if (!onRing) {
                QCOMPARE(pixel, fill); // the edge, the inside: the colour itself
                continue;
            }
            ++ringPixels;
            if (pixel != fill) {
                ++cuePixels;
                QVERIFY(contrastRatio(pixel, fill) >= ReadableContrast);
            }
        }
    }
    // Dotted: about every other pixel of the ring.
    QVERIFY2(cuePixels * 3 > ringPixels && cuePixels * 3 < ringPixels * 2,
        qPrintable(QStringLiteral("%1 of %2").arg(cuePixels).arg(ringPixels)));
    // Showing focus changes only the painting, not the stored colour.
    QCOMPARE(swatch->color(), color);

    other->setFocus();
    // Moving focus away restores the unfocused picture pixel for pixel.
    QCOMPARE(pixels(), unfocused);
}

void tst_Controls::readableTextColorFollowsThePalette()
{
    const QPalette original = QApplication::palette();
    // The application palette is restored at scope exit, whichever check fails.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    const QColor lightWindow(0xef, 0xef, 0xef);
    const QColor darkWindow(0x22, 0x20, 0x20);
    const QColor darkBase(0x3d, 0x3d, 0x3d);
    QPalette light = original;
    light.setColor(QPalette::Window, lightWindow);
    light.setColor(QPalette::Base, Qt::white);
    QPalette dark = original;
    dark.setColor(QPalette::Window, darkWindow);
    dark.setColor(QPalette::Base, darkBase);
    const QColor maroon(128, 0, 0);
    const QColor navy(0, 0, 128);
    const auto label
        = [](QWidget *widget) { return widget->palette().color(QPalette::WindowText); };
    const auto field = [](QWidget *widget) { return widget->palette().color(QPalette::Text); };

    QApplication::setPalette(light);
    QWidget parent;
    auto *caption = new QLabel(QStringLiteral("Красный"), &parent);
    // Setting the colour twice keeps only the later one: maroon for the caption, navy for the
    // field.
    setReadableTextColor(caption, QPalette::WindowText, navy);
    setReadableTextColor(caption, QPalette::WindowText, maroon); // the later colour holds
    auto *edit = new LimitedEdit(&parent);                       // an edit has children of its own
    edit->move(0, 20);
    setReadableTextColor(edit, QPalette::Text, maroon);
    setReadableTextColor(edit, QPalette::Text, navy);
    QCOMPARE(label(caption), maroon);
    QCOMPARE(field(edit), navy);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    // Changed while the program runs (Qt tells the windows in posted events): both follow,
    // either way, each against its own background.
    QApplication::setPalette(dark);
    // QTRY waits for the posted palette events; until they are handled, the widgets still hold the
    // light palette.
    QTRY_COMPARE(caption->palette().color(QPalette::Window), darkWindow);
    QTRY_COMPARE(edit->palette().color(QPalette::Base), darkBase);
    // Against the dark window the caption gets textColorOn(maroon, darkWindow) instead of maroon,
    // and that colour must reach ReadableContrast.
    QCOMPARE(label(caption), textColorOn(maroon, darkWindow));
    QVERIFY(contrastRatio(label(caption), darkWindow) >= ReadableContrast);
    QCOMPARE(field(edit), textColorOn(navy, darkBase));
    QVERIFY(contrastRatio(field(edit), darkBase) >= ReadableContrast);
    QApplication::setPalette(light);
    QTRY_COMPARE(caption->palette().color(QPalette::Window), lightWindow);
    QTRY_COMPARE(edit->palette().color(QPalette::Base), QColor(Qt::white));
    // Back on the light palette the requested colours return, so the colour asked for is kept
    // apart from the one shown on the dark palette.
    QCOMPARE(label(caption), maroon);
    QCOMPARE(field(edit), navy);

    // And when only the parent's background changes.
    QPalette parentPalette = parent.palette();
    parentPalette.setColor(QPalette::Window, Qt::black);
    // Only the parent's Window colour becomes black: the caption, drawn on Window, follows it,
    // while the edit, drawn on Base, keeps navy.
    parent.setPalette(parentPalette);
    QCOMPARE(label(caption), textColorOn(maroon, Qt::black));
    QCOMPARE(field(edit), navy);
}

// In these rows a full stop is added after a letter, a digit or a slash, and not to an empty text
// or to one that ends in a full stop, a blank, an exclamation mark or a closing parenthesis.
void tst_Controls::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("plain") << "'' is not a valid integer value"
                           << "'' is not a valid integer value.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("blank") << "Done "
                           << "Done ";
    QTest::newRow("exclamation") << "Done!"
                                 << "Done!";
    QTest::newRow("parenthesis") << "I/O error (5)"
                                 << "I/O error (5)";
    QTest::newRow("slash is code 47") << "a/"
                                      << "a/.";
    QTest::newRow("digit") << "I/O error 28"
                           << "I/O error 28.";
    QTest::newRow("Cyrillic") << "Ошибка"
                              << "Ошибка.";
}

void tst_Controls::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // The :: selects the free function errorBoxText rather than this class's slot of the same
    // name.
    QCOMPARE(::errorBoxText(message), shown);
}

void tst_Controls::guardShowsFailureAndReleasesGrab()
{
    QWidget grabber;
    grabber.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grabber));
    // The mouse grab is taken so that the check below can show that showing the failure released
    // it.
    grabber.grabMouse();
    QCOMPARE(QWidget::mouseGrabber(), &grabber);

    ModalAnswerer answerer;
    bool after = false;
    // runGuarded catches the exception that the callable throws, so the statement after the throw
    // never runs.
    runGuarded([&] {
        throw ConversionError(QStringLiteral("'' is not a valid integer value"));
        after = true;
    });
    QVERIFY(!after);
    QCOMPARE(answerer.boxes().size(), 1);
    // Exactly one box is shown: critical, titled Tintora, and with a full stop added to the
    // message.
    const ShownBox box = answerer.boxes().constFirst();
    QCOMPARE(box.title, QStringLiteral("Tintora"));
    QCOMPARE(box.text, QStringLiteral("'' is not a valid integer value."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(QWidget::mouseGrabber(), nullptr);

    // A standard exception is shown too, its what() text with a full stop added.
    runGuarded([] { throw std::runtime_error("out of order"); });
    QCOMPARE(answerer.texts().last(), QStringLiteral("out of order."));
}

// received lists what the edit's KeyRecorder sees, as "key text"; an input-method commit sends no
// key presses, so its list is empty.
void tst_Controls::keyPreviewChangesTypedCharacters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("inputMethod");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("received");

    QTest::newRow("typed x becomes y")
        << "axb" << false << "ayb" << QStringList({ u"A a"_s, u"X y"_s, u"B b"_s });
    QTest::newRow("other keys pass")
        << "ab" << false << "ab" << QStringList({ u"A a"_s, u"B b"_s });
    QTest::newRow("input method commit") << "xxa" << true << "yya" << QStringList();
}

void tst_Controls::keyPreviewChangesTypedCharacters()
{
    QFETCH(QString, typed);
    QFETCH(bool, inputMethod);

    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QString());
    QStringList previewed;
    // The preview belongs to window as its parent; its callback gets each typed character by
    // reference, records it and may replace it, here x with y.
    new KeyPreview(&window, [&](QChar &key) {
        previewed << QString(key);
        if (key == u'x')
            key = u'y';
    });
    KeyRecorder recorder(edit);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    if (inputMethod) {
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QCoreApplication::sendEvent(edit, &commit);
    } else {
        QTest::keyClicks(edit, typed);
    }
    // QTEST compares with the column of that name in the current row.
    QTEST(edit->text(), "shown");
    // The control receives the key as typed, with the text the preview gave it.
    QTEST(recorder.keys, "received");
    // Each character, typed or committed, passed through the preview once, in order.
    QCOMPARE(previewed.join(QString()), typed);

    // Another window's controls keep what is typed.
    QWidget another;
    LimitedEdit *outside = makeEdit(another, 6, QString());
    QVERIFY(QTest::qWaitForWindowActive(&another));
    QTest::keyClicks(outside, QStringLiteral("xx"));
    QCOMPARE(outside->text(), QStringLiteral("xx"));
}

void tst_Controls::keyPreviewFailureKeepsTheCharacter()
{
    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QString());
    // The callback throws on x and makes every other character a capital.
    new KeyPreview(&window, [](QChar &key) {
        if (key == u'x')
            throw Failure(QStringLiteral("Boom"));
        key = key.toUpper();
    });
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ModalAnswerer answerer;
    QTest::keyClicks(edit, QStringLiteral("axb"));
    // The failure is shown once, as a box with a full stop added, and the character that failed
    // reaches the field unchanged while a and b become capitals.
    QCOMPARE(answerer.texts(), QStringList({ u"Boom."_s }));
    QCOMPARE(edit->text(), QStringLiteral("AxB"));
}

void tst_Controls::menuShortcutsNeverReachAControl_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("triggered");

    QTest::newRow("enabled item takes its key") << true << 1;
    QTest::newRow("disabled item keeps its key") << false << 0;
}

void tst_Controls::menuShortcutsNeverReachAControl()
{
    QFETCH(bool, enabled);

    QMainWindow window;
    auto *edit = new LimitedEdit;
    window.setCentralWidget(edit);
    QMenu *top = window.menuBar()->addMenu(QStringLiteral("Меню"));
    QMenu *sub = top->addMenu(QStringLiteral("База цветов"));
    QAction *add = sub->addAction(QStringLiteral("Добавить текущий"));
    add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    add->setEnabled(enabled);
    // The item and its submenu are enabled or disabled together.
    sub->menuAction()->setEnabled(enabled);
    QSignalSpy triggered(add, &QAction::triggered);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    edit->setText(QStringLiteral("123456"));
    edit->setCursorPosition(0);

    // Without the guard, the key of a disabled item goes on to the focused control.
    KeyRecorder recorder(edit);
    // An enabled item takes Ctrl+D for itself, so the edit records nothing.
    QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(recorder.keys.size(), enabled ? 0 : 1);
    // The text, the caret and both counters are reset so that the second half starts from the same
    // state.
    edit->setText(QStringLiteral("123456"));
    edit->setCursorPosition(0);
    triggered.clear();
    recorder.keys.clear();

    // The guard belongs to the menu bar as its parent and takes effect for the very next key.
    new MenuShortcuts(window.menuBar());
    QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier);
    QTEST(int(triggered.size()), "triggered");
    // With the guard in place, Ctrl+D reaches the edit in neither row, and the text and the caret
    // at 0 stay as they were.
    QCOMPARE(recorder.keys, QStringList());
    QCOMPARE(edit->text(), QStringLiteral("123456"));
    QCOMPARE(edit->cursorPosition(), 0);
    // A key no item bears still reaches the control.
    QTest::keyClick(edit, Qt::Key_End);
    // End moves the caret from 0 to 6.
    QCOMPARE(edit->cursorPosition(), 6);
}

void tst_Controls::modalWindowEndsGrabsAndPresses_data()
{
    QTest::addColumn<bool>("modal");
    QTest::newRow("modal box") << true;
    QTest::newRow("window that is not modal") << false;
}

void tst_Controls::modalWindowEndsGrabsAndPresses()
{
    QFETCH(bool, modal);

    // With the guard alive for the whole test, a modal box must release the mouse and keyboard
    // grabs, end the slider's press and call interruptedByModal on the Interruptible widget; a
    // window that is not modal must do none of these.
    ModalCaptureGuard guard;
    QWidget window;
    auto *grabber = new QWidget(&window);
    auto *bar = new TrackBar(&window);
    bar->setRange(0, 255);
    bar->setGeometry(0, 40, 166, 25);
    auto *other = new Interruptible(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    grabber->grabMouse();
    grabber->grabKeyboard();
    // A press on the thumb at the left end holds the slider down.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(4, 12));
    QVERIFY(bar->isSliderDown());

    bool grabbedWhileShown = true;
    bool heldWhileShown = true;
    QWidget box;
    if (modal) {
        // The answerer's callback runs while the box is shown: it records the grabs and the
        // slider's press at that moment, then closes the box with its first button so that
        // information() returns.
        ModalAnswerer answerer([&](QWidget *shown) {
            grabbedWhileShown = QWidget::mouseGrabber() || QWidget::keyboardGrabber();
            heldWhileShown = bar->isSliderDown();
            static_cast<QMessageBox *>(shown)->buttons().constFirst()->click();
        });
        QMessageBox::information(nullptr, QStringLiteral("Tintora"), QStringLiteral("Boom"));
        QCOMPARE(answerer.boxes().size(), 1);
    } else {
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        grabbedWhileShown
            = QWidget::mouseGrabber() == grabber && QWidget::keyboardGrabber() == grabber;
        heldWhileShown = bar->isSliderDown();
    }
    QCOMPARE(grabbedWhileShown, !modal);
    QCOMPARE(heldWhileShown, !modal);
    // Only the modal row calls interruptedByModal, and then exactly once.
    QCOMPARE(other->interruptions, modal ? 1 : 0);
    // The grabs and the press are ended by hand, so that both rows finish in the same plain state.
    grabber->releaseMouse();
    grabber->releaseKeyboard();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(4, 12));
}

void tst_Controls::underlaysKeepWhatLayBeneath()
{
    StaleScreen screen;
    const QRect everything = screen.world.rect();
    const QRect first(10, 10, 20, 20);
    screen.cover(first, 0);
    // The underlays report covering from the first cover until leave.
    QVERIFY(screen.underlays.covering());
    // Read at time 1, the magenta area comes back as the world beneath it, both whole and one
    // pixel at a time.
    QCOMPARE(screen.read(everything, 1), screen.world);
    QCOMPARE(screen.read(QRect(15, 12, 1, 1), 1), screen.world.copy(15, 12, 1, 1));

    // A move by a few pixels: the new place is read where the window still shows itself.
    const QRect second = first.translated(3, 2);
    // The second place overlaps the first, so part of what it covers is the first place's stale
    // magenta; the whole read at 6 must still match the world.
    screen.cover(second, 5);
    QCOMPARE(screen.read(everything, 6), screen.world);
    // Far away, and gone: every place left shows the window still, for a while after it left.
    screen.cover(QRect(35, 35, 20, 20), 7);
    screen.underlays.leave(8);
    QVERIFY(!screen.underlays.covering());
    // The first place was left at 5, when the second was covered, and a read at 5 +
    // KeptAfterLeaving still finds its pixels kept.
    QCOMPARE(screen.read(everything, 5 + Underlays::KeptAfterLeaving), screen.world);
}

void tst_Controls::underlaysKeepEveryStripOfManySmallMoves()
{
    // A thousand moves a second, a pixel down and right each: the pointer may come back to
    // where the window was dozens of moves before, long before that has repainted.
    StaleScreen screen;
    // Move m covers [m, m + 11] in each direction, at time m; pixel (2, 2) was covered only by
    // moves 0 to 2 and is read at time 40.
    for (int move = 0; move < 40; ++move)
        screen.cover(QRect(move, move, 12, 12), move);
    QCOMPARE(screen.read(screen.world.rect(), 40), screen.world);
    QCOMPARE(screen.read(QRect(2, 2, 1, 1), 40), screen.world.copy(2, 2, 1, 1));
}

// With the first place left at 1, a read at 1 + KeptAfterLeaving still keeps it and a read one
// tick later does not; a single place never left stays kept; MostKept places all fit, and one more
// drops the oldest.
void tst_Controls::underlaysForgetPlacesLeftLongAgo_data()
{
    QTest::addColumn<int>("places");
    QTest::addColumn<qint64>("readAt");
    QTest::addColumn<bool>("firstPlaceKept");

    QTest::newRow("left lately") << 2 << qint64(1 + Underlays::KeptAfterLeaving) << true;
    QTest::newRow("left long ago") << 2 << qint64(2 + Underlays::KeptAfterLeaving) << false;
    QTest::newRow("still covered, however long") << 1 << qint64(100000) << true;
    QTest::newRow("the latest places") << Underlays::MostKept << qint64(1) << true;
    QTest::newRow("one place too many") << Underlays::MostKept + 1 << qint64(1) << false;
}

void tst_Controls::underlaysForgetPlacesLeftLongAgo()
{
    QFETCH(int, places);
    QFETCH(qint64, readAt);
    QFETCH(bool, firstPlaceKept);

    // Each place left at 1 for the next, apart from one another.
    StaleScreen screen;
    const QRect first(0, 0, 10, 10);
    // Places sit 12 pixels apart, in rows of five across the 60-pixel screen: place 5 at (0, 12),
    // place 7 at (24, 12). The first is covered at 0 and each later one at 1, which is when the
    // first is left.
    for (int place = 0; place < places; ++place)
        screen.cover(first.translated(place * 12 % 60, place * 12 / 60 * 12), place == 0 ? 0 : 1);
    // What lay beneath has repainted itself in another colour meanwhile.
    QPainter(&screen.shown).fillRect(first, Qt::cyan);
    // A kept underlay gives back the world; a forgotten one lets the cyan repaint show through.
    const QImage read = screen.read(first, readAt);
    QCOMPARE(read, firstPlaceKept ? screen.world.copy(first) : screen.shown.copy(first));
}

// The rows put the corner at the floored pointer plus Gap plus 1, as with 640.5 giving 665; where
// the square of Side would cross the screen's edge, they put it at the floored pointer minus Gap
// minus Side.
void tst_Controls::magnifierPlace_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("corner");

    const QRect first(0, 0, 1280, 1024);
    const QRect second(1280, 0, 1920, 1080);
    const int side = Magnifier::Side;
    const int gap = Magnifier::Gap;
    QTest::newRow("below and right") << QPointF(640.5, 512.75) << first << QPoint(665, 537);
    QTest::newRow("top left corner") << QPointF(0, 0) << first << QPoint(25, 25);
    QTest::newRow("just fits at the right")
        << QPointF(1279 - side - gap, 10) << first << QPoint(1280 - side, 35);
    QTest::newRow("right edge: left of it")
        << QPointF(1280 - side - gap, 10) << first << QPoint(1280 - side - gap - gap - side, 35);
    QTest::newRow("bottom edge: above it")
        << QPointF(300, 1010) << first << QPoint(325, 1010 - gap - side);
    // The pointer at 1279.5 floors to 1279, the last pixel, so the square goes to the left and
    // above on both axes.
    QTest::newRow("bottom right corner")
        << QPointF(1279.5, 1023.5) << first << QPoint(1279 - gap - side, 1023 - gap - side);
    QTest::newRow("second screen") << QPointF(1290.25, 5) << second << QPoint(1315, 30);
    QTest::newRow("second screen's right edge")
        << QPointF(3190, 5) << second << QPoint(3190 - gap - side, 30);
}

void tst_Controls::magnifierPlace()
{
    QFETCH(QPointF, pointer);
    QFETCH(QRect, screen);
    QFETCH(QPoint, corner);

    const QRect place = Magnifier::placeFor(pointer, screen, Magnifier::Side);
    QCOMPARE(place, QRect(corner, QSize(Magnifier::Side, Magnifier::Side)));
    // In every case the square stays wholly on the pointer's screen.
    QVERIFY(screen.contains(place));
    // Never under the pointer: Gap whole pixels between them, across or down.
    const QPoint at(qFloor(pointer.x()), qFloor(pointer.y()));
    // across and down count the whole pixels between the pointer's pixel and the square: for the
    // first row, across is 665 - 640 - 1.
    const int across = std::max(place.left() - at.x(), at.x() - place.right()) - 1;
    const int down = std::max(place.top() - at.y(), at.y() - place.bottom()) - 1;
    QVERIFY(across >= Magnifier::Gap && down >= Magnifier::Gap);
}

void tst_Controls::magnifierShowsThePixelsAroundThePointer()
{
    QWidget owner;
    Magnifier magnifier(&owner);
    PatternedPixels screen;
    const QPointF pointer(100.5, 60.25);
    // follow samples the pixels around the pointer from the given source and shows the magnifier
    // where placeFor puts it on the primary screen.
    magnifier.follow(pointer, screen);
    QVERIFY(QTest::qWaitForWindowExposed(&magnifier));
    QCOMPARE(magnifier.geometry(),
        Magnifier::placeFor(
            pointer, QGuiApplication::primaryScreen()->geometry(), Magnifier::Side));

    const QImage shown = magnifier.grab().toImage();
    const int zoom = Magnifier::Zoom;
    QCOMPARE(shown.size(), QSize(Magnifier::Side, Magnifier::Side));
    for (int row = 0; row <= 2 * Magnifier::Radius; ++row) {
        for (int column = 0; column <= 2 * Magnifier::Radius; ++column) {
            // Each pixel a square of its colour, to its corners.
            const QRect cell(column * zoom, row * zoom, zoom, zoom);
            // Besides the centre, the pixel one step in from the top-left corner and the one from
            // the bottom-right corner are checked, clear of the one-pixel outline on the centre
            // cell.
            for (const QPoint spot : { cell.center(), cell.topLeft() + QPoint(1, 1),
                     cell.bottomRight() - QPoint(1, 1) }) {
                QCOMPARE(shown.pixelColor(spot), PatternedPixels::at(column, row));
            }
        }
    }
    // The sampled pixel outlined in what contrasts with it; its neighbours keep their edges.
    const int centre = Magnifier::Radius * zoom;
    // The outline is the colour that blackOrWhiteAgainst picks for the centre pixel's colour.
    const QColor outline = blackOrWhiteAgainst(PatternedPixels::at(7, 7));
    // Four points a few pixels along the left, right, top and bottom edges of the centre cell; the
    // pixels just outside it, in cells 6 and 8, keep their own colours, so the outline is drawn
    // inside the cell.
    QCOMPARE(shown.pixelColor(centre, centre + 3), outline);
    QCOMPARE(shown.pixelColor(centre + zoom - 1, centre + 3), outline);
    QCOMPARE(shown.pixelColor(centre + 3, centre), outline);
    QCOMPARE(shown.pixelColor(centre + 3, centre + zoom - 1), outline);
    QCOMPARE(shown.pixelColor(centre - 1, centre + 3), PatternedPixels::at(6, 7));
    QCOMPARE(shown.pixelColor(centre + zoom, centre + 3), PatternedPixels::at(8, 7));
}

void tst_Controls::magnifierTakesNoInputAndGoesForAModalWindow()
{
    ModalCaptureGuard guard;
    QWidget owner;
    auto *edit = makeEdit(owner, 6, u"123456"_s);
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    Magnifier magnifier(&owner);
    FakePixels screen;
    magnifier.follow(QPointF(100, 100), screen);
    QVERIFY(QTest::qWaitForWindowExposed(&magnifier));
    // The magnifier window takes no input, takes no focus and has no frame, so showing it leaves
    // the owner active and the edit focused.
    QVERIFY(magnifier.windowFlags() & Qt::WindowTransparentForInput);
    QVERIFY(magnifier.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    QVERIFY(magnifier.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(magnifier.focusPolicy(), Qt::NoFocus);
    QCOMPARE(QApplication::activeWindow(), &owner);
    QCOMPARE(QApplication::focusWidget(), edit);

    // The callback closes the box with its first button; with the guard alive, showing the box
    // hides the magnifier.
    ModalAnswerer answerer([&](QWidget *shown) {
        static_cast<QMessageBox *>(shown)->buttons().constFirst()->click();
    });
    QMessageBox::information(nullptr, QStringLiteral("Tintora"), QStringLiteral("Boom"));
    QCOMPARE(answerer.boxes().size(), 1);
    QVERIFY(!magnifier.isVisible());
}

QTEST_MAIN(tst_Controls)
#include "tst_controls.moc"
