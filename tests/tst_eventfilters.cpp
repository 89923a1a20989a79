// The event handling a window shares: the key preview, menu shortcuts that never reach a
// control, and the end of every grab and press when a modal window appears.
#include "codes/Failure.h"
#include "controls/KeyPreview.h"
#include "controls/LimitedEdit.h"
#include "controls/MenuShortcuts.h"
#include "controls/ModalCapture.h"
#include "controls/TrackBar.h"
#include "tests/support/EditInWindow.h"
#include "tests/support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QInputMethodEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_EventFilters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Tintora")); }

    void keyPreviewChangesTypedCharacters_data();
    void keyPreviewChangesTypedCharacters();
    void keyPreviewFailureKeepsTheCharacter();
    void menuShortcutsNeverReachAControl_data();
    void menuShortcutsNeverReachAControl();
    void modalWindowEndsGrabsAndPresses_data();
    void modalWindowEndsGrabsAndPresses();
};

namespace {

// The key presses a widget receives, but for Ctrl alone: key, modifiers and text.
class KeyRecorder : public QObject {
public:
    // The filter is installed on the widget at construction, so from then on it sees every event
    // the widget is sent, before the widget does.
    explicit KeyRecorder(QWidget *widget) { widget->installEventFilter(this); }

    QStringList keys;

protected:
    // The filter returns false in every case, so each event still reaches the widget. An entry is
    // the key combination's text, a blank and the event's text, e.g. "X y" when x was typed and
    // the preview turned it to y.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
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
    // The widget counts each call the ModalInterruptible interface makes when a modal window
    // appears.
    void interruptedByModal() override { ++interruptions; }
    int interruptions = 0;
};

} // namespace

void tst_EventFilters::keyPreviewChangesTypedCharacters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("inputMethod");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("received");

    // In the received column the key stays the one typed while its text is the previewed one:
    // typing x gives the X key carrying the text y.
    QTest::newRow("typed x becomes y")
        << "axb" << false << "ayb" << QStringList({ u"A a"_s, u"X y"_s, u"B b"_s });
    QTest::newRow("other keys pass")
        << "ab" << false << "ab" << QStringList({ u"A a"_s, u"B b"_s });
    // An input method commit sends no key presses, so nothing is recorded, yet the preview still
    // changes each committed character.
    QTest::newRow("input method commit") << "xxa" << true << "yya" << QStringList();
}

void tst_EventFilters::keyPreviewChangesTypedCharacters()
{
    QFETCH(QString, typed);
    QFETCH(bool, inputMethod);

    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QString());
    QStringList previewed;
    // The callback gets each character typed into the window's controls by reference and may
    // change it in place. Here it also logs what it saw.
    new KeyPreview(&window, [&](QChar &key) {
        previewed << QString(key);
        if (key == u'x')
            key = u'y';
    });
    KeyRecorder recorder(edit);
    // Typed keys go to the active window, so typing waits until this one is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    if (inputMethod) {
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QCoreApplication::sendEvent(edit, &commit);
    } else {
        QTest::keyClicks(edit, typed);
    }
    QTEST(edit->text(), "shown");
    // The control receives the key as typed, with the text the preview gave it.
    QTEST(recorder.keys, "received");
    // The preview saw every typed character exactly once, in order, as it was before any change.
    QCOMPARE(previewed.join(QString()), typed);

    // Another window's controls keep what is typed.
    QWidget another;
    LimitedEdit *outside = makeEdit(another, 6, QString());
    QVERIFY(QTest::qWaitForWindowActive(&another));
    QTest::keyClicks(outside, QStringLiteral("xx"));
    QCOMPARE(outside->text(), QStringLiteral("xx"));
}

void tst_EventFilters::keyPreviewFailureKeepsTheCharacter()
{
    QWidget window;
    LimitedEdit *edit = makeEdit(window, 6, QString());
    // For x the callback throws before it assigns anything, so x goes through unchanged while a
    // and b come out in upper case.
    new KeyPreview(&window, [](QChar &key) {
        if (key == u'x')
            throw Failure(QStringLiteral("Boom"));
        key = key.toUpper();
    });
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Without the answerer the failure's box would wait for a click and keyClicks would never
    // return.
    ModalAnswerer answerer;
    QTest::keyClicks(edit, QStringLiteral("axb"));
    QCOMPARE(answerer.texts(), QStringList({ u"Boom."_s }));
    QCOMPARE(edit->text(), QStringLiteral("AxB"));
}

void tst_EventFilters::menuShortcutsNeverReachAControl_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("triggered");

    QTest::newRow("enabled item takes its key") << true << 1;
    QTest::newRow("disabled item keeps its key") << false << 0;
}

void tst_EventFilters::menuShortcutsNeverReachAControl()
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
    // The submenu's own action follows the item, so in the disabled row the whole path to the item
    // is off.
    sub->menuAction()->setEnabled(enabled);
    QSignalSpy triggered(add, &QAction::triggered);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    // A known text, with the cursor at the start, lets the test see that Ctrl+D changed nothing in
    // the edit.
    edit->setText(QStringLiteral("123456"));
    edit->setCursorPosition(0);

    // Without the guard, the key of a disabled item goes on to the focused control.
    KeyRecorder recorder(edit);
    QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier);
    // With the item enabled, the shortcut takes the key before the edit sees it. With it disabled,
    // the edit receives the key.
    QCOMPARE(recorder.keys.size(), enabled ? 0 : 1);
    // The text, cursor, spy and recorder are reset, so the second half starts from the same state
    // as the first.
    edit->setText(QStringLiteral("123456"));
    edit->setCursorPosition(0);
    triggered.clear();
    recorder.keys.clear();

    // The guard is attached to the menu bar, not the edit. From here on the recorder sees no
    // Ctrl+D in either row, and the action fires only in the enabled row.
    new MenuShortcuts(window.menuBar());
    QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier);
    // The spy's size is a qsizetype; QTEST needs the same type as the int column, hence the cast.
    QTEST(int(triggered.size()), "triggered");
    QCOMPARE(recorder.keys, QStringList());
    QCOMPARE(edit->text(), QStringLiteral("123456"));
    QCOMPARE(edit->cursorPosition(), 0);
    // A key no item bears still reaches the control.
    QTest::keyClick(edit, Qt::Key_End);
    QCOMPARE(edit->cursorPosition(), 6);
}

void tst_EventFilters::modalWindowEndsGrabsAndPresses_data()
{
    QTest::addColumn<bool>("modal");
    QTest::newRow("modal box") << true;
    QTest::newRow("window that is not modal") << false;
}

void tst_EventFilters::modalWindowEndsGrabsAndPresses()
{
    QFETCH(bool, modal);

    // The guard lives for the whole test, so it is in force when either row shows its window.
    ModalCaptureGuard guard;
    QWidget window;
    auto *grabber = new QWidget(&window);
    auto *bar = new TrackBar(&window);
    // The range and geometry place the bar so that the press at (4, 12) falls on it and holds its
    // slider down, as the next lines confirm.
    bar->setRange(0, 255);
    bar->setGeometry(0, 40, 166, 25);
    auto *other = new Interruptible(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    grabber->grabMouse();
    grabber->grabKeyboard();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(4, 12));
    QVERIFY(bar->isSliderDown());

    // Both flags start true, so a modal row fails unless the callback ran and found the grabs and
    // the press ended.
    bool grabbedWhileShown = true;
    bool heldWhileShown = true;
    QWidget box;
    if (modal) {
        // The callback runs while the box is shown and reads the grabs and the slider at that
        // moment. It then clicks the first button to close the box, so information() returns.
        ModalAnswerer answerer([&](QWidget *shown) {
            grabbedWhileShown = QWidget::mouseGrabber() || QWidget::keyboardGrabber();
            heldWhileShown = bar->isSliderDown();
            static_cast<QMessageBox *>(shown)->buttons().constFirst()->click();
        });
        QMessageBox::information(nullptr, QStringLiteral("Tintora"), QStringLiteral("Boom"));
        QCOMPARE(answerer.boxes().size(), 1);
    } else {
        // A plain window that is not modal is shown instead; the comparisons below expect the
        // grabs and the press kept.
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        grabbedWhileShown
            = QWidget::mouseGrabber() == grabber && QWidget::keyboardGrabber() == grabber;
        heldWhileShown = bar->isSliderDown();
    }
    QCOMPARE(grabbedWhileShown, !modal);
    QCOMPARE(heldWhileShown, !modal);
    // Only the modal row has interruptedByModal called, once, on the other widget.
    QCOMPARE(other->interruptions, modal ? 1 : 0);
    // Grabs and the press are ended by hand so the non-modal row leaves nothing behind; in the
    // modal row this repeats what the guard already did.
    grabber->releaseMouse();
    grabber->releaseKeyboard();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(4, 12));
}

QTEST_MAIN(tst_EventFilters)
#include "tst_eventfilters.moc"
