// Keeping the code field, sliders, component fields and preview in step.
#include "codes/unitColor2Hex.h"
#include "codes/unitHEX2Color.h"
#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "controls/TrackBar.h"
#include "editor/Unit1.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Windows.h"

#include <QPushButton>
#include <QTest>
#include <QTestEventList>
#include <QWheelEvent>

#include <memory>

using namespace Qt::StringLiterals;

// Each test gets a fresh Windows and works on its TForm1, driving the code field, the three
// sliders and their fields through keys, mouse and setText, and checking that the rest follow.
class tst_Sync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsInStep();
    void completeCodeMovesEverything_data();
    void completeCodeMovesEverything();
    void incompleteCodeChangesNothing_data();
    void incompleteCodeChangesNothing();
    void typedCodeAppliesAtTheSixthDigit();
    void componentFieldWritesCode_data();
    void componentFieldWritesCode();
    void leadingZerosInFieldAtSamePosition();
    void componentTypedDigitByDigit();
    void untestedFieldIsConvertedAsItStands();
    void outOfRangeUntestedFieldGivesLongCode();
    void emptyUntestedFieldShowsError();
    void sliderStartedFailureKeepsSliderAndReportsEachTime();
    void sliderStepRunsTheNestedChainInOrder();
    void draggingSliderUpdatesEveryStep();
    void errorBoxDuringDragEndsTheDrag();
    void oneErrorBoxPerUserAction_data();
    void oneErrorBoxPerUserAction();
    void echoOfTheSameTextKeepsCaretAndUndo_data();
    void echoOfTheSameTextKeepsCaretAndUndo();

private:
    // With replaceAll, the field's whole text is selected first, so the typed text replaces it.
    void typeInto(LimitedEdit *edit, const QString &text, bool replaceAll = true);

    // Recreated in init, so every test starts from the code "000000" with all sliders at 0.
    std::unique_ptr<Windows> windows;
    TForm1 *form = nullptr;
};

void tst_Sync::initTestCase()
{
    // The error boxes checked below carry this name as their title.
    QCoreApplication::setApplicationName(QStringLiteral("Tintora"));
}

void tst_Sync::init()
{
    windows = std::make_unique<Windows>();
    form = &windows->form1;
    QVERIFY(windows->showActive());
}

void tst_Sync::cleanup()
{
    // ColorTextMark is empty again once colorChange has finished (see
    // sliderStepRunsTheNestedChainInOrder); a mark left after a test means a change chain did not
    // finish.
    QVERIFY(ColorTextMark.isEmpty());
    windows.reset();
    form = nullptr;
}

void tst_Sync::typeInto(LimitedEdit *edit, const QString &text, bool replaceAll)
{
    edit->setFocus();
    if (replaceAll)
        edit->selectAll();
    // keyClicks sends one key per character, so each character is its own change, unlike one
    // setText.
    QTest::keyClicks(edit, text);
}

void tst_Sync::startsInStep()
{
    expectEditorState(
        *form, QStringLiteral("000000"), 0, 0, 0, { u"0"_s, u"0"_s, u"0"_s }, RGB(0, 0, 0));
    QCOMPARE(form->focusWidget(), form->color);
    // The code field starts focused with its whole text selected, so typing replaces it.
    QCOMPARE(form->color->selectedText(), QStringLiteral("000000"));
}

void tst_Sync::completeCodeMovesEverything_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    QTest::newRow("upper case") << "1F40C0" << 31 << 64 << 192;
    QTest::newRow("lower case stays lower") << "ff8000" << 255 << 128 << 0;
    QTest::newRow("white") << "FFFFFF" << 255 << 255 << 255;
    QTest::newRow("black") << "000000" << 0 << 0 << 0;
}

void tst_Sync::completeCodeMovesEverything()
{
    QFETCH(QString, code);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    // A different code goes in first, so that the row's code is a real change even for "000000",
    // the starting text.
    form->color->setText(QStringLiteral("123456"));
    // Set from code, as a paste or a selection from the base writes it.
    form->color->setText(code);
    expectEditorState(*form, code, red, green, blue,
        { QString::number(red), QString::number(green), QString::number(blue) },
        RGB(red, green, blue));
}

void tst_Sync::incompleteCodeChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("five characters") << "FF800";
    QTest::newRow("seven characters") << "FF80000";
    QTest::newRow("not hex") << "GG0000";
    QTest::newRow("with #") << "#FF800";
    QTest::newRow("empty") << "";
}

void tst_Sync::incompleteCodeChangesNothing()
{
    QFETCH(QString, text);
    // 1F40C0 is red 31, green 64, blue 192; the field then shows the row's text while everything
    // else keeps these values.
    form->color->setText(QStringLiteral("1F40C0"));
    form->color->setText(text);
    expectEditorState(*form, text, 31, 64, 192, { u"31"_s, u"64"_s, u"192"_s }, RGB(31, 64, 192));
}

void tst_Sync::typedCodeAppliesAtTheSixthDigit()
{
    QStringList seenCodes;
    // Records the code each time the red slider reports a change.
    connect(form->RBar, &TrackBar::changed, this, [&] { seenCodes << form->color->text(); });
    typeInto(form->color, QStringLiteral("1F40C0"));
    expectEditorState(*form, QStringLiteral("1F40C0"), 31, 64, 192, { u"31"_s, u"64"_s, u"192"_s },
        RGB(31, 64, 192));
    // The sliders moved once, when the code became complete.
    QCOMPARE(seenCodes, QStringList({ QStringLiteral("1F40C0") }));
}

void tst_Sync::componentFieldWritesCode_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("fieldAfter");

    QTest::newRow("red 200") << "REdit"
                             << "200"
                             << "C80000" << 200 << "200";
    QTest::newRow("green 15") << "GEdit"
                              << "15"
                              << "000F00" << 15 << "15";
    QTest::newRow("blue 255") << "BEdit"
                              << "255"
                              << "0000FF" << 255 << "255";
    // 007 writes 07; the slider then moves to 7 and rewrites its field without zeros.
    QTest::newRow("leading zeros") << "REdit"
                                   << "007"
                                   << "070000" << 7 << "7";
    // Typed as 2, 5, 6: 25 is written as 19, and 256 is out of range, so the code stays at 19
    // while the field keeps "256".
    QTest::newRow("256 is ignored after 25") << "REdit"
                                             << "256"
                                             << "190000" << 25 << "256";
}

void tst_Sync::componentFieldWritesCode()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, code);
    QFETCH(int, position);
    QFETCH(QString, fieldAfter);

    // The row names the field by its object name.
    auto *edit = form->findChild<LimitedEdit *>(field);
    QVERIFY(edit);
    typeInto(edit, typed);
    QCOMPARE(form->color->text(), code);
    QCOMPARE(edit->text(), fieldAfter);
    const TrackBar *bars[] = { form->RBar, form->GBar, form->BBar };
    // REdit selects the red slider, GEdit the green one, and any other name the blue one.
    const int index = field == u"REdit" ? 0 : field == u"GEdit" ? 1 : 2;
    QCOMPARE(bars[index]->position(), position);
    // The preview's colour is read back from the code through the hex converters, so it must agree
    // with the code field.
    QCOMPARE(form->Memo1->color(), RGB(HEX2Red(code), HEX2Green(code), HEX2Blue(code)));
}

void tst_Sync::leadingZerosInFieldAtSamePosition()
{
    typeInto(form->REdit, QStringLiteral("7"));
    QCOMPARE(form->color->text(), QStringLiteral("070000"));
    // Two zeros typed in front of the 7: the code and the slider already agree.
    form->REdit->setCursorPosition(0);
    QTest::keyClicks(form->REdit, QStringLiteral("00"));
    expectEditorState(
        *form, QStringLiteral("070000"), 7, 0, 0, { u"007"_s, u"0"_s, u"0"_s }, RGB(7, 0, 0));
}

void tst_Sync::componentTypedDigitByDigit()
{
    // Digit by digit, 3 writes 03 and 30 writes 1E; 300 is out of range and is ignored, so the
    // code keeps 1E while the field shows "300".
    typeInto(form->REdit, QStringLiteral("300"));
    expectEditorState(
        *form, QStringLiteral("1E0000"), 30, 0, 0, { u"300"_s, u"0"_s, u"0"_s }, RGB(30, 0, 0));

    // Pasted in one change, 300 changes nothing else.
    form->REdit->setText(QStringLiteral("5"));
    // A single change from "5" to "300" never passes through 30, so the code keeps 05.
    form->REdit->setText(QStringLiteral("300"));
    expectEditorState(
        *form, QStringLiteral("050000"), 5, 0, 0, { u"300"_s, u"0"_s, u"0"_s }, RGB(5, 0, 0));
}

void tst_Sync::untestedFieldIsConvertedAsItStands()
{
    // $1F failed the green field's own check, but is read when red changes.
    typeInto(form->GEdit, QStringLiteral("$1F"));
    // The rejected text left the code unchanged.
    QCOMPARE(form->color->text(), QStringLiteral("000000"));
    typeInto(form->REdit, QStringLiteral("9"));
    expectEditorState(
        *form, QStringLiteral("091F00"), 9, 31, 0, { u"9"_s, u"31"_s, u"0"_s }, RGB(9, 31, 0));
}

void tst_Sync::outOfRangeUntestedFieldGivesLongCode()
{
    ModalAnswerer answerer;
    // 9 writes 09 and 99 writes 63; 999 is rejected.
    typeInto(form->GEdit, QStringLiteral("999"));
    QCOMPARE(form->color->text(), QStringLiteral("006300")); // 99 was the last valid text
    form->REdit->setText(QString());
    typeInto(form->REdit, QStringLiteral("5"));
    // Green's 999 is converted as it stands, to the three digits 3E7, so red 5 yields the
    // seven-character code 053E700; a seven-character code moves nothing, so the red slider stays
    // at 0 and the preview at 0, 99, 0.
    expectEditorState(
        *form, QStringLiteral("053E700"), 0, 99, 0, { u"5"_s, u"999"_s, u"0"_s }, RGB(0, 99, 0));
    QVERIFY(answerer.boxes().isEmpty());
}

void tst_Sync::emptyUntestedFieldShowsError()
{
    ModalAnswerer answerer;
    // 102030 is red 16, green 32, blue 48; the empty green field then makes the next red change
    // fail.
    form->color->setText(QStringLiteral("102030"));
    form->GEdit->setText(QString());
    typeInto(form->REdit, QStringLiteral("9"));
    QCOMPARE(answerer.texts(), QStringList({ QStringLiteral("'' is not a valid integer value.") }));
    QCOMPARE(answerer.boxes().constFirst().title, QStringLiteral("Tintora"));
    QCOMPARE(answerer.boxes().constFirst().icon, QMessageBox::Critical);
    // The field keeps the user's text; the code and the rest keep theirs.
    expectEditorState(
        *form, QStringLiteral("102030"), 16, 32, 48, { u"9"_s, u""_s, u"48"_s }, RGB(16, 32, 48));

    // Blue is converted first, so it is the one named.
    form->BEdit->setText(QStringLiteral("x"));
    typeInto(form->REdit, QStringLiteral("8"));
    QCOMPARE(answerer.texts().last(), QStringLiteral("'x' is not a valid integer value."));
}

void tst_Sync::sliderStartedFailureKeepsSliderAndReportsEachTime()
{
    ModalAnswerer answerer;
    // 0A0B0C is red 10, green 11, blue 12; the blue field's text with a trailing space fails the
    // conversion.
    form->color->setText(QStringLiteral("0A0B0C"));
    form->BEdit->setText(QStringLiteral("1 "));
    form->RBar->setFocus();
    QTest::keyClick(form->RBar, Qt::Key_Right);
    QCOMPARE(
        answerer.texts(), QStringList({ QStringLiteral("'1 ' is not a valid integer value.") }));
    // The failed step still moved the slider from 10 to 11 and rewrote its field, while the code
    // and the preview keep 0A0B0C.
    QCOMPARE(form->RBar->position(), 11);
    QCOMPARE(form->REdit->text(), QStringLiteral("11"));
    QCOMPARE(form->color->text(), QStringLiteral("0A0B0C"));
    QCOMPARE(form->Memo1->color(), RGB(10, 11, 12));

    // The next step fails again and opens a second box, and the field follows the slider to 12.
    QTest::keyClick(form->RBar, Qt::Key_Right);
    QCOMPARE(answerer.boxes().size(), 2);
    QCOMPARE(form->REdit->text(), QStringLiteral("12"));
}

void tst_Sync::sliderStepRunsTheNestedChainInOrder()
{
    form->color->setText(QStringLiteral("C78000"));
    QStringList trace;
    // Each recorder keeps its own name and appends ColorTextMark as it stands when its signal
    // arrives.
    auto record = [&](const QString &what) {
        return [&trace, what] { trace << what + u':' + ColorTextMark; };
    };
    connect(form->RBar, &TrackBar::changed, this, record(QStringLiteral("RBar")));
    connect(form->REdit, &LimitedEdit::changed, this, record(QStringLiteral("REdit")));
    connect(form->color, &LimitedEdit::changed, this, record(QStringLiteral("color")));
    connect(form->GBar, &TrackBar::changed, this, record(QStringLiteral("GBar")));
    connect(form->BBar, &TrackBar::changed, this, record(QStringLiteral("BBar")));

    form->RBar->setFocus();
    // C7 is 199, so one step right takes red to 200, written as C8.
    QTest::keyClick(form->RBar, Qt::Key_Right);
    // Our recorders run after the window's own handlers, innermost first: colorChange has
    // finished (and cleared the marker) before REdit's and RBar's handlers return.
    QCOMPARE(trace, QStringList({ u"color:"_s, u"REdit:"_s, u"RBar:"_s }));
    expectEditorState(*form, QStringLiteral("C88000"), 200, 128, 0, { u"200"_s, u"128"_s, u"0"_s },
        RGB(200, 128, 0));
}

void tst_Sync::draggingSliderUpdatesEveryStep()
{
    // Mouse positions on the slider need its real, laid-out geometry.
    QVERIFY(QTest::qWaitForWindowExposed(form));
    TrackBar *bar = form->GBar;
    QStringList codes;
    connect(form->color, &LimitedEdit::changed, this, [&] { codes << form->color->text(); });

    // At position 0 the handle sits at the left end.
    QPoint point(4, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, point);
    // Steps of 20 pixels from x 10 to past the right end, so the drag finishes at 255; at each
    // step the field and the code already show the slider's position.
    for (int x = 10; x < bar->width() + 20; x += 20) {
        point.setX(x);
        QTest::mouseMove(bar, point);
        QCOMPARE(form->GEdit->text(), QString::number(bar->position()));
        QCOMPARE(form->color->text(), Color2Hex(0, bar->position(), 0));
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, point);
    // More than three code changes means the code followed the drag step by step, not only at the
    // release.
    QVERIFY(codes.size() > 3);
    QCOMPARE(bar->position(), 255);
}

void tst_Sync::errorBoxDuringDragEndsTheDrag()
{
    QVERIFY(QTest::qWaitForWindowExposed(form));
    ModalAnswerer answerer;
    // With green empty, the first step of the drag fails.
    form->GEdit->setText(QString());
    QTest::mousePress(form->RBar, Qt::LeftButton, {}, QPoint(4, 6));
    QTest::mouseMove(form->RBar, QPoint(60, 6));
    QCOMPARE(answerer.texts(), QStringList({ u"'' is not a valid integer value."_s }));
    // The box took the capture: the thumb is no longer held, and the release finds no drag.
    QVERIFY(!form->RBar->isSliderDown());
    QTest::mouseRelease(form->RBar, Qt::LeftButton, {}, QPoint(60, 6));
    QCOMPARE(answerer.boxes().size(), 1);
    // The failed step left the code at black.
    QCOMPARE(form->color->text(), u"000000"_s);
}

void tst_Sync::oneErrorBoxPerUserAction_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("position"); // after the failed step; -1: wherever the drag put it

    // From position 0, a track click or a page key steps to 2 and an arrow key to 1; a drag and a
    // wheel turn are checked only to have moved.
    QTest::newRow("track click") << "click" << 2;
    QTest::newRow("held press on the track") << "held" << 2;
    QTest::newRow("thumb drag") << "drag" << -1;
    QTest::newRow("arrow key") << "arrow" << 1;
    QTest::newRow("page key") << "page" << 2;
    QTest::newRow("wheel") << "wheel" << -1;
}

void tst_Sync::oneErrorBoxPerUserAction()
{
    QFETCH(QString, way);
    QFETCH(int, position);

    QVERIFY(QTest::qWaitForWindowExposed(form));
    TrackBar *bar = form->RBar;
    bar->setFocus();
    // Every step of the red slider now fails on the empty green field.
    form->GEdit->setText(QString());
    // The user answers the box with the mouse, or with Enter while still holding the
    // button on the track; either way the release never reaches the slider.
    ModalAnswerer answerer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // For the held press, Return answers the box while the button is still down on the track.
        if (way == u"held")
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->buttons().constFirst()->click();
    });
    const QPoint track(150, 5);
    // At position 0 the thumb sits at the left end.
    const QPoint thumb(4, bar->height() / 2);

    if (way == u"click" || way == u"held") {
        QTest::mousePress(bar, Qt::LeftButton, {}, track);
    } else if (way == u"drag") {
        QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
        QTest::mouseMove(bar, thumb + QPoint(50, 0));
    } else if (way == u"arrow") {
        QTest::keyClick(bar, Qt::Key_Right);
    } else if (way == u"page") {
        QTest::keyClick(bar, Qt::Key_PageUp);
    } else {
        // One wheel notch, an angle delta of 120, upwards over the slider.
        QWheelEvent wheel(QPointF(80, 12), bar->mapToGlobal(QPointF(80, 12)), QPoint(),
            QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &wheel);
    }
    QCOMPARE(answerer.texts(), QStringList({ u"'' is not a valid integer value."_s }));
    const int afterStep = bar->position();
    // The failing step still moved the slider off 0.
    QVERIFY(afterStep > 0);
    if (position >= 0)
        QCOMPARE(afterStep, position);

    // A drag goes on moving; a held press outlasts the page repeat's delay and interval.
    if (way == u"drag") {
        QTest::mouseMove(bar, thumb + QPoint(80, 0));
        QTest::mouseMove(bar, thumb + QPoint(110, 0));
    }
    // Long enough for a press still held on the track to repeat its page step, which would move
    // the slider again.
    QTest::qWait(800);
    if (way == u"held" || way == u"drag")
        QTest::mouseRelease(bar, Qt::LeftButton, {}, way == u"held" ? track : thumb);
    QTest::qWait(100);

    // Still exactly one box, with no further step after it and no drag left held.
    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(bar->position(), afterStep);
    QVERIFY(!bar->isSliderDown());
    QCOMPARE(form->REdit->text(), QString::number(afterStep));
    // The code keeps black, since the failed step never wrote one.
    QCOMPARE(form->color->text(), u"000000"_s);
}

void tst_Sync::echoOfTheSameTextKeepsCaretAndUndo_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caretAfter");

    // Each change moves the slider, whose handler writes the same text back.
    QTestEventList middle;
    middle.addKeyClick(Qt::Key_Home);
    middle.addKeyClick(Qt::Key_Right);
    middle.addKeyClick(Qt::Key_Delete);
    middle.addKeyClick(Qt::Key_1);
    // In "255" with the caret at 3: Home and Right put it at 1, Delete removes the middle 5 to
    // give "25", and 1 gives "215" with the caret at 2.
    QTest::newRow("255: Home, Right, Delete, 1") << "REdit"
                                                 << "255" << 3 << middle << "215" << 2;

    QTestEventList backspace;
    backspace.addKeyClick(Qt::Key_Backspace);
    backspace.addKeyClick(Qt::Key_0);
    // In "128" with the caret at 2, Backspace removes the 2 to give "18" with the caret at 1, and
    // 0 gives "108" with the caret at 2.
    QTest::newRow("128: Backspace after the 2, then 0") << "GEdit"
                                                        << "128" << 2 << backspace << "108" << 2;

    QTestEventList front;
    front.addKeyClick(Qt::Key_1);
    front.addKeyClick(Qt::Key_2);
    QTest::newRow("5: 1 and 2 typed in front") << "BEdit"
                                               << "5" << 0 << front << "125" << 2;

    QTestEventList undo;
    undo.addKeyClick(Qt::Key_Backspace);
    undo.addKeyClick(Qt::Key_Z, Qt::ControlModifier);
    // Backspace gives "25", and Ctrl+Z brings back "255" with the caret at 3, which the slider's
    // echo must not have cleared from the undo history.
    QTest::newRow("255: Backspace, then undo") << "REdit"
                                               << "255" << 3 << undo << "255" << 3;
}

void tst_Sync::echoOfTheSameTextKeepsCaretAndUndo()
{
    QFETCH(QString, field);
    QFETCH(QString, start);
    QFETCH(int, caret);
    QFETCH(QTestEventList, keys);
    QFETCH(QString, text);
    QFETCH(int, caretAfter);

    auto *edit = form->findChild<LimitedEdit *>(field);
    QVERIFY(edit);
    edit->setText(start);
    edit->setFocus();
    edit->setCursorPosition(caret);
    // Each key goes to the focused field in turn, and each change passes through the slider's
    // handler before the next key.
    keys.simulate(edit);
    QCOMPARE(edit->text(), text);
    // The same text written back by the slider leaves the caret where the typing put it.
    QCOMPARE(edit->cursorPosition(), caretAfter);
}

QTEST_MAIN(tst_Sync)
#include "tst_sync.moc"
