// Picking from the preview: the colour dialog and sampling the screen with the right button.
#include "base/Unit2.h"
#include "codes/Failure.h"
#include "codes/unitColor2Hex.h"
#include "controls/ColorDialog.h"
#include "controls/ColorSwatch.h"
#include "controls/ErrorBox.h"
#include "controls/LimitedEdit.h"
#include "controls/Magnifier.h"
#include "controls/PixelSource.h"
#include "controls/QtStartup.h"
#include "controls/SystemColors.h"
#include "controls/TrackBar.h"
#include "editor/Unit1.h"
#include "tests/support/FakePixels.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Windows.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the colour dialog showed when it opened.
struct DialogVisit {
    // Read from currentColor() as soon as the dialog appears and before the answer callback runs,
    // so it is the colour the dialog was opened with.
    QColor initial;
    // True when the dialog has DontUseNativeDialog set, meaning it is Qt's own widget dialog. The
    // helpers below can only find its button box and custom colour button as child widgets when
    // this holds.
    bool ownDialog = false;
    bool modal = false;
    // Frame geometry, window decorations included. dialogPlacement compares it against monitor.
    QRect frame;
    // Available geometry of the form's screen, which leaves out panels. Placement is measured
    // inside this area, not the full screen.
    QRect monitor;
    // Snapshot of every process-wide custom colour slot, taken at opening and before the answer
    // adds any. It shows what the program put into the dialog.
    QList<QColor> customColors;
};

// Gives null for any other modal widget, so answer callbacks can ignore message boxes or other
// dialogs that pass through the same answerer.
QColorDialog *colorDialogOf(QWidget *modal)
{
    return qobject_cast<QColorDialog *>(modal);
}

// Clicks the standard button in the dialog's own button box. The dialog then closes through the
// same accept or reject path a user click takes, not by a direct call to done().
void clickDialogButton(QColorDialog *dialog, QDialogButtonBox::StandardButton which)
{
    dialog->findChild<QDialogButtonBox *>()->button(which)->click();
}

// The dialog's own "Add to Custom Colors" button: puts the current colour into the next
// custom slot, as a user defining a custom colour does.
void addCustomColor(QColorDialog *dialog, const QColor &color)
{
    // The button copies whatever colour is current, so the colour has to be set before the click.
    dialog->setCurrentColor(color);
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        // Mnemonic ampersands are removed before comparing, so the match holds whether or not the
        // label carries a shortcut marker. The match depends on the English label text.
        if (button->text().remove(u'&') == u"Add to Custom Colors") {
            button->click();
            return;
        }
    }
    // QFAIL only returns from this helper. The test is marked failed, but the caller's code after
    // the call still runs.
    QFAIL("no Add to Custom Colors button");
}

} // namespace

// Each test gets a fresh Windows from init(), with a FakePixels source put into the form so every
// screen read returns what the test sets. cleanup() then checks that no widget still holds the
// mouse grab.
class tst_Picking : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rightDragSamplesEveryMove_data();
    void rightDragSamplesEveryMove();
    void sampleReadsCursorOnceAndPixelTwice();
    void sampleAnnouncesTheReadsItMakes_data();
    void sampleAnnouncesTheReadsItMakes();
    void moveWithoutRightPressChangesNothing();
    void releaseEndsSamplingAndLastColorStays();
    void otherButtonsNeitherStartNorEndSampling_data();
    void otherButtonsNeitherStartNorEndSampling();
    void unreadablePixelIsUsedAsItComes_data();
    void unreadablePixelIsUsedAsItComes();
    void systemColorResolves_data();
    void systemColorResolves();
    void modalWindowEndsSampling_data();
    void modalWindowEndsSampling();
    void rightPressOpensNoContextMenu();
    void arrowKeysMoveThePointerWhileSampling_data();
    void arrowKeysMoveThePointerWhileSampling();
    void magnifierComesAndGoesWithSampling();
    void escapeEndsSamplingWithTheCodeFromBefore_data();
    void escapeEndsSamplingWithTheCodeFromBefore();

    void dialogOkWritesUpperCaseCode();
    void dialogCancelChangesNothing();
    void dialogStartsOnResolvedPreviewColor_data();
    void dialogStartsOnResolvedPreviewColor();
    void dialogPlacement();
    void customColorsKeptOnlyOnOk();
    void colorDialogWritesNoSettingsFile();
    void keysOnThePreviewOpenTheDialog_data();
    void keysOnThePreviewOpenTheDialog();

private:
    QPoint inWindow(QPoint inPreview) const;
    void pressRight(QPoint at = QPoint(20, 20));
    void moveTo(QPoint at);
    void releaseRight(QPoint at);
    // Opens the colour dialog by a left click on the preview and records what the dialog showed.
    // answer is handed the dialog and decides how it gets closed.
    DialogVisit openDialog(const std::function<void(QColorDialog *)> &answer);

    std::unique_ptr<Windows> windows;
    TForm1 *form = nullptr;
    // Non-owning pointer to the fake now owned by the form. It is valid only until cleanup()
    // destroys the windows.
    FakePixels *pixels = nullptr;
};

void tst_Picking::initTestCase()
{
    // Set once for the whole run, before any window or dialog exists.
    QCoreApplication::setApplicationName(QStringLiteral("Tintora"));
    // As the program's start-up does: the colour dialog neither reads nor writes the
    // user's Qt settings.
    keepQtSettingsOffDisk();
}

void tst_Picking::init()
{
    // A new Windows for each test, so no sampling state, grab, code text or custom colour in the
    // component carries over from the previous case.
    windows = std::make_unique<Windows>();
    form = &windows->form1;
    // The fake is created here so its raw pointer can be kept before ownership moves to the form.
    auto fake = std::make_unique<FakePixels>();
    pixels = fake.get();
    // Installed before the window shows, so even the first read goes to the fake instead of the
    // real screen.
    form->setPixelSource(std::move(fake));
    // If this fails, init returns early and Qt skips the test function.
    QVERIFY(windows->showActive());
}

void tst_Picking::cleanup()
{
    // The grab check comes after the windows are destroyed. A grab a test left behind would
    // otherwise reach the next test.
    windows.reset();
    form = nullptr;
    QVERIFY(!QWidget::mouseGrabber());
}

// The mouse goes through the window, as the platform sends it: the window finds the widget
// under the pointer, or the one holding the grab.
QPoint tst_Picking::inWindow(QPoint inPreview) const
{
    // Events are sent to the form's window, so preview coordinates must be translated into the
    // form's coordinates.
    return form->Memo1->mapTo(form, inPreview);
}

void tst_Picking::pressRight(QPoint at)
{
    // Sent to the QWindow, not to the widget, so Qt's own routing chooses the receiver. Once a
    // grab is active, later events go to the grabber whatever point they carry.
    QTest::mousePress(form->windowHandle(), Qt::RightButton, {}, inWindow(at));
}

void tst_Picking::moveTo(QPoint at)
{
    QTest::mouseMove(form->windowHandle(), inWindow(at));
}

void tst_Picking::releaseRight(QPoint at)
{
    QTest::mouseRelease(form->windowHandle(), Qt::RightButton, {}, inWindow(at));
}

DialogVisit tst_Picking::openDialog(const std::function<void(QColorDialog *)> &answer)
{
    DialogVisit visit;
    // visit is captured by reference and filled while the dialog is still open. Once the dialog
    // closes, its state can no longer be read.
    ModalAnswerer answerer([&](QWidget *modal) {
        QColorDialog *dialog = colorDialogOf(modal);
        if (!dialog)
            return;
        visit.initial = dialog->currentColor();
        visit.ownDialog = dialog->testOption(QColorDialog::DontUseNativeDialog);
        visit.modal = dialog->isModal();
        visit.frame = dialog->frameGeometry();
        // Taken from the form's screen, so dialogPlacement measures the dialog against the monitor
        // its parent window is on.
        visit.monitor = form->screen()->availableGeometry();
        // Qt's process-wide custom colours as they stand at opening, before answer adds to them.
        for (int index = 0; index < QColorDialog::customCount(); ++index)
            visit.customColors << QColorDialog::customColor(index);
        // Called last, so every recorded value comes from before the test changes anything in the
        // dialog.
        answer(dialog);
    });
    // A left click at (30, 20) on the preview is what opens the dialog. The tests read visit after
    // this returns.
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, inWindow(QPoint(30, 20)));
    return visit;
}

void tst_Picking::rightDragSamplesEveryMove_data()
{
    QTest::addColumn<QList<ColorValue>>("screens");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    // screens lists the values the fake returns, one for each move. The expected code and sliders
    // belong to the last value.
    QTest::newRow("pure red") << QList<ColorValue> { RGB(255, 0, 0) } << "FF0000" << 255 << 0 << 0;
    QTest::newRow("red, then 123456") << QList<ColorValue> { RGB(255, 0, 0), RGB(0x12, 0x34, 0x56) }
                                      << "123456" << 0x12 << 0x34 << 0x56;
    QTest::newRow("upper-case letters")
        << QList<ColorValue> { RGB(0xAB, 0xCD, 0xEF) } << "ABCDEF" << 0xAB << 0xCD << 0xEF;
    // Ends on black to show that a zero sample still replaces an earlier non-zero one.
    QTest::newRow("back to black")
        << QList<ColorValue> { RGB(1, 2, 3), RGB(0, 0, 0) } << "000000" << 0 << 0 << 0;
}

void tst_Picking::rightDragSamplesEveryMove()
{
    QFETCH(QList<ColorValue>, screens);
    QFETCH(QString, code);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    pressRight();
    // The right press makes the preview the mouse grabber. The later moves outside it rely on that
    // grab to reach it.
    QCOMPARE(QWidget::mouseGrabber(), form->Memo1);
    // Wherever the pointer goes the grab brings the moves to the preview: over the code
    // field, and outside the window.
    const QPoint stops[] = { QPoint(-100, 5), QPoint(-400, 300), QPoint(30, 10) };
    // Cycles through the three stops with modulo 3, so a longer list of screens would wrap back to
    // the first stop.
    int stop = 0;
    for (ColorValue screen : screens) {
        pixels->value = screen;
        // The stop only decides where the pointer goes. The fake returns value wherever it is.
        moveTo(stops[stop++ % 3]);
        QCOMPARE(form->Memo1->color(), screen);
        QCOMPARE(form->color->text(), codeOf(screen));
    }
    releaseRight(QPoint(30, 10));
    // Code and sliders are checked only after the release, which shows that the last sample stays.
    expectEditorState(*form, code, red, green, blue);
}

void tst_Picking::sampleReadsCursorOnceAndPixelTwice()
{
    pressRight();
    // Set after the press and before the move, so the move is what reads 9, 8, 7.
    pixels->value = RGB(9, 8, 7);
    moveTo(QPoint(40, 5));
    // The move's own coordinates play no part: the pointer is read, then its pixel twice,
    // once for the preview and once for the code.
    QCOMPARE(pixels->cursorReads, 1);
    QCOMPARE(pixels->pixelReads, QList<QPointF>({ pixels->cursor, pixels->cursor }));
    releaseRight(QPoint(40, 5));
    // 9, 8, 7 becomes 090807: each component is written as two hex digits with a leading zero.
    QCOMPARE(form->color->text(), QStringLiteral("090807"));
}

void tst_Picking::sampleAnnouncesTheReadsItMakes_data()
{
    QTest::addColumn<QPointF>("cursor");
    // The number of reads the magnifier adds to the announcement. Off every screen it adds none.
    QTest::addColumn<int>("magnifierReads");
    QTest::newRow("on the screen") << QPointF(100.5, 60.25) << 2;
    QTest::newRow("off every screen") << QPointF(1500.5, -20.25) << 0;
}

void tst_Picking::sampleAnnouncesTheReadsItMakes()
{
    QFETCH(QPointF, cursor);
    QFETCH(int, magnifierReads);

    pixels->cursor = cursor;
    pressRight();
    // The press's own reads and announcements are cleared, so only the move's are counted.
    pixels->reads.clear();
    pixels->readsAhead.clear();
    pixels->readsBeforeAhead.clear();
    moveTo(QPoint(40, 5));
    // After the preview's read, the rest of the move announced: the code's read, then the
    // magnifier's, and these are the reads that follow, in that order.
    QCOMPARE(pixels->readsAhead.size(), 1);
    // One read had already been made when the announcement came: the preview's.
    QCOMPARE(pixels->readsBeforeAhead, QList<qsizetype> { 1 });
    const QList<ScreenRead> announced = pixels->readsAhead.constFirst();
    // On the screen, 1 + 2 = 3 announced reads: the code's pixel, then the magnifier's two.
    QCOMPARE(announced.size(), 1 + magnifierReads);
    QVERIFY(announced.constFirst() == ScreenRead::pixel(cursor));
    QVERIFY(pixels->readsAfterLatestAnnouncement() == announced);
    // Total for the move: the preview's read plus those announced, so 1 + 3 = 4 on the screen and
    // 1 + 1 = 2 off it.
    QCOMPARE(pixels->reads.size(), 1 + announced.size());
    releaseRight(QPoint(40, 5));
}

void tst_Picking::moveWithoutRightPressChangesNothing()
{
    pixels->value = RGB(255, 0, 0);
    // Moves with no button held, one of them left of the window. None of them may make the fake
    // read even the cursor.
    for (QPoint at : { QPoint(5, 5), QPoint(50, 30), QPoint(100, 40), QPoint(-50, 10) })
        moveTo(at);
    QCOMPARE(pixels->cursorReads, 0);
    QVERIFY(pixels->pixelReads.isEmpty());
    // 000000 with all sliders at zero is the fresh window's state, so nothing was taken.
    expectEditorState(*form, QStringLiteral("000000"), 0, 0, 0);
}

void tst_Picking::releaseEndsSamplingAndLastColorStays()
{
    pressRight();
    pixels->value = RGB(255, 0, 0);
    moveTo(QPoint(30, 30));
    releaseRight(QPoint(30, 30));
    // The grab ends with the release, so the next move no longer goes to the preview.
    QVERIFY(!QWidget::mouseGrabber());

    pixels->value = RGB(0, 0, 255);
    moveTo(QPoint(35, 30));
    // Blue was under the pointer during the move. The code staying FF0000 shows that the move
    // sampled nothing.
    expectEditorState(*form, QStringLiteral("FF0000"), 255, 0, 0);
}

void tst_Picking::otherButtonsNeitherStartNorEndSampling_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("middle") << Qt::MiddleButton;
    QTest::newRow("back") << Qt::BackButton;
}

void tst_Picking::otherButtonsNeitherStartNorEndSampling()
{
    QFETCH(Qt::MouseButton, button);
    pixels->value = RGB(255, 0, 0);
    // Press, move and release with the other button, all before any right press.
    QTest::mousePress(form->windowHandle(), button, {}, inWindow(QPoint(20, 20)));
    moveTo(QPoint(25, 20));
    QTest::mouseRelease(form->windowHandle(), button, {}, inWindow(QPoint(25, 20)));
    // Still the fresh 000000, although the fake would have returned red.
    QCOMPARE(form->color->text(), QStringLiteral("000000"));

    // Nor does the release of another button end the right button's sampling.
    pressRight();
    // The other button is pressed and released in the middle of a right drag. The grab must
    // survive both.
    QTest::mousePress(form->windowHandle(), button, {}, inWindow(QPoint(20, 20)));
    QTest::mouseRelease(form->windowHandle(), button, {}, inWindow(QPoint(20, 20)));
    QCOMPARE(QWidget::mouseGrabber(), form->Memo1);
    moveTo(QPoint(26, 20));
    // The next move still samples, so red arrives as FF0000.
    QCOMPARE(form->color->text(), QStringLiteral("FF0000"));
    releaseRight(QPoint(26, 20));
}

void tst_Picking::unreadablePixelIsUsedAsItComes_data()
{
    QTest::addColumn<QString>("codeBefore");
    QTest::addColumn<ColorValue>("previewAfter");

    // The code becomes 000000 (system colour 255 is black); when that changes the code,
    // the update from the code paints the preview black again.
    QTest::newRow("code changes") << "123456" << RGB(0, 0, 0);
    // When the code stays, the preview keeps the invalid value, shown as black.
    QTest::newRow("code stays") << "000000" << InvalidColor;
}

void tst_Picking::unreadablePixelIsUsedAsItComes()
{
    QFETCH(QString, codeBefore);
    QFETCH(ColorValue, previewAfter);

    // Set before the press, so the code either differs from or already equals the 000000 that the
    // invalid value turns into.
    form->color->setText(codeBefore);
    pressRight();
    // InvalidColor is the value with all bits set, which resolves to black.
    pixels->value = InvalidColor;
    moveTo(QPoint(30, 30));
    releaseRight(QPoint(30, 30));
    QCOMPARE(form->color->text(), QStringLiteral("000000"));
    QCOMPARE(form->Memo1->color(), previewAfter);
    // Read from the preview's own rendering at (10, 10), so what is painted is checked, not only
    // the stored value.
    QCOMPARE(form->Memo1->grab().toImage().pixelColor(10, 10), QColor(Qt::black));
}

void tst_Picking::systemColorResolves_data()
{
    QTest::addColumn<ColorValue>("value");
    QTest::addColumn<QColor>("shown");

    // Expected colours come from the running palette, so the rows hold under any style or theme.
    const QPalette palette = QGuiApplication::palette();
    // 0x80000005 resolves to the palette's Base. The other palette rows follow the same way:
    // 0x8000000D to Highlight, 0x8000000F to Button, 0x80000012 to ButtonText.
    QTest::newRow("window") << ColorValue(0x80000005) << palette.color(QPalette::Base);
    QTest::newRow("highlight") << ColorValue(0x8000000D) << palette.color(QPalette::Highlight);
    QTest::newRow("button face") << ColorValue(0x8000000F) << palette.color(QPalette::Button);
    QTest::newRow("button text") << ColorValue(0x80000012) << palette.color(QPalette::ButtonText);
    // An index with no mapping falls back to black, as index 255 and the all-bits value do.
    QTest::newRow("unknown index") << ColorValue(0x80000063) << QColor(Qt::black);
    QTest::newRow("index 255") << ColorValue(0x800000FF) << QColor(Qt::black);
    QTest::newRow("all bits set") << InvalidColor << QColor(Qt::black);
    QTest::newRow("plain colour") << RGB(0x12, 0x34, 0x56) << QColor(0x12, 0x34, 0x56);
}

void tst_Picking::systemColorResolves()
{
    QFETCH(ColorValue, value);
    QFETCH(QColor, shown);

    // Resolution is checked on its own first, then through a real sample.
    QCOMPARE(toQColor(resolveColor(value)), shown);
    // A sampled system colour goes into the code resolved; the preview keeps the value.
    pressRight();
    pixels->value = value;
    moveTo(QPoint(30, 30));
    releaseRight(QPoint(30, 30));
    // The expected code is the colour name without '#', upper-cased: QColor(0x12, 0x34, 0x56)
    // gives "#123456", then "123456".
    QCOMPARE(form->color->text(), shown.name(QColor::HexRgb).mid(1).toUpper());
    QCOMPARE(form->Memo1->grab().toImage().pixelColor(10, 10), shown);
}

void tst_Picking::modalWindowEndsSampling_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("about box") << "about";
    QTest::newRow("error box") << "error";
    QTest::newRow("colour dialog") << "colour";
    QTest::newRow("colour base window") << "base";
    // Its shortcut still works while the keyboard is held for the sampling.
    QTest::newRow("colour base window by Ctrl+F") << "base by key";
}

void tst_Picking::modalWindowEndsSampling()
{
    QFETCH(QString, window);

    pressRight();
    pixels->value = RGB(255, 0, 0);
    // On the screen, where the magnifier shows.
    pixels->cursor = QPointF(200.5, 150.25);
    moveTo(QPoint(30, 30));
    QCOMPARE(QWidget::mouseGrabber(), form->Memo1);
    // Sampling holds the keyboard as well as the mouse. The Ctrl+F row checks that the shortcut is
    // reached all the same.
    QCOMPARE(QWidget::keyboardGrabber(), form->Memo1);
    const Magnifier *magnifier = form->findChild<Magnifier *>();
    QVERIFY(magnifier && magnifier->isVisible());

    // Both start true and can only pass if the callback sets them false while the modal is shown.
    bool grabbedWhileShown = true;
    bool magnifiedWhileShown = true;
    int shown = 0;
    ModalAnswerer answerer([&](QWidget *modal) {
        ++shown;
        // Read while the modal is open: sampling must already be over when any modal shows.
        grabbedWhileShown = QWidget::mouseGrabber() || QWidget::keyboardGrabber();
        magnifiedWhileShown = magnifier->isVisible();
        // Message boxes close by their first button and other dialogs by reject, so no choice is
        // made in them.
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->buttons().constFirst()->click();
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    // Each row opens its modal its own way: the About action, a Failure shown through runGuarded,
    // the dialog's execute(), the menu handler, or the key.
    if (window == u"about")
        form->About1->trigger();
    else if (window == u"error")
        runGuarded([] { throw Failure(QStringLiteral("Boom")); });
    else if (window == u"colour")
        form->ColorDialog1->execute();
    else if (window == u"base")
        form->N5Click();
    else {
        // No base file beside the test: the first show has disabled the colour base.
        form->N3->menuAction()->setEnabled(true);
        form->N5->setEnabled(true);
        // Ctrl+F goes to the window while Memo1 holds the keyboard.
        QTest::keyClick(form->windowHandle(), Qt::Key_F, Qt::ControlModifier);
    }

    // Exactly one modal per row; a second would mean the action opened something else too.
    QCOMPARE(shown, 1);
    QVERIFY(!grabbedWhileShown);
    QVERIFY(!magnifiedWhileShown);
    QVERIFY(!QWidget::mouseGrabber());
    QVERIFY(!QWidget::keyboardGrabber());
    QVERIFY(!magnifier->isVisible());
    // Blue under the pointer after the modal has closed. The code keeping FF0000 shows that
    // sampling did not resume.
    pixels->value = RGB(0, 0, 255);
    moveTo(QPoint(35, 30));
    QCOMPARE(form->color->text(), QStringLiteral("FF0000"));
}

void tst_Picking::rightPressOpensNoContextMenu()
{
    int menusAsked = 0;
    // Counts ContextMenu events that pass through without stopping them, since it always returns
    // false.
    struct Counter : QObject {
        int *count;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::ContextMenu)
                ++*count;
            return false;
        }
    } counter;
    counter.count = &menusAsked;
    // The filters sit on the parent and on the form, where a context menu event the preview leaves
    // unhandled would propagate.
    form->Memo1->parentWidget()->installEventFilter(&counter);
    form->installEventFilter(&counter);

    // A full right click, press and release, so a context menu asked for on either the press or
    // the release is caught.
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, inWindow(QPoint(20, 20)));
    // A keyboard-caused context menu sent straight to the preview, as the Menu key would send it.
    QContextMenuEvent fromKeyboard(
        QContextMenuEvent::Keyboard, QPoint(0, 0), form->Memo1->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(form->Memo1, &fromKeyboard);
    QCOMPARE(menusAsked, 0);
    QVERIFY(!QApplication::activePopupWidget());
}

void tst_Picking::arrowKeysMoveThePointerWhileSampling_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QList<QPoint>>("steps");

    // Empty modifiers, for the rows without Shift.
    const Qt::KeyboardModifiers none;
    QTest::newRow("Right") << Qt::Key_Right << none << QList<QPoint> { { 1, 0 } };
    QTest::newRow("Left") << Qt::Key_Left << none << QList<QPoint> { { -1, 0 } };
    QTest::newRow("Down") << Qt::Key_Down << none << QList<QPoint> { { 0, 1 } };
    QTest::newRow("Up") << Qt::Key_Up << none << QList<QPoint> { { 0, -1 } };
    // With Shift, a step is ten pixels instead of one.
    QTest::newRow("Shift+Right") << Qt::Key_Right << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << QList<QPoint> { { 10, 0 } };
    QTest::newRow("Shift+Up") << Qt::Key_Up << Qt::KeyboardModifiers(Qt::ShiftModifier)
                              << QList<QPoint> { { 0, -10 } };
    // Other keys move nothing, and reach no control either.
    QTest::newRow("Page Up") << Qt::Key_PageUp << none << QList<QPoint>();
    QTest::newRow("a digit") << Qt::Key_5 << none << QList<QPoint>();
}

void tst_Picking::arrowKeysMoveThePointerWhileSampling()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QList<QPoint>, steps);

    pressRight();
    // The focus on a slider: the keys go to the sampling all the same.
    form->GBar->setFocus();
    QTest::keyClick(form->windowHandle(), key, modifiers);
    // The fake records each pointer step it was asked for. Keys that move nothing leave the list
    // empty.
    QCOMPARE(pixels->steps, steps);
    QCOMPARE(form->GBar->position(), 0);
    QCOMPARE(form->color->text(), QStringLiteral("000000"));

    // Sampling over, the keys are the focused control's again and move no pointer.
    releaseRight(QPoint(20, 20));
    QVERIFY(!QWidget::keyboardGrabber());
    // After the release, the same Right key reaches GBar, moving it from 0 to 1 and adding no
    // step.
    QTest::keyClick(form->windowHandle(), Qt::Key_Right);
    QCOMPARE(pixels->steps, steps);
    QCOMPARE(form->GBar->position(), 1);
}

void tst_Picking::magnifierComesAndGoesWithSampling()
{
    // The full screen geometry, not the available area, is what placeFor is given here.
    const QRect screen = form->screen()->geometry();
    pressRight(QPoint(20, 20));
    auto *magnifier = form->findChild<Magnifier *>();
    QVERIFY(magnifier && magnifier->isVisible());
    // The expected place comes from Magnifier::placeFor itself, given the pointer's global
    // position. The test checks that the widget follows it.
    QCOMPARE(magnifier->geometry(),
        Magnifier::placeFor(form->Memo1->mapToGlobal(QPointF(20, 20)), screen, Magnifier::Side));

    // Beside the pointer wherever it goes, showing the pixels around it.
    int move = 0;
    // The second point lies three pixels from the screen's right edge, so placement near an edge
    // is covered too.
    for (const QPointF at : { QPointF(200.5, 150.25), QPointF(screen.right() - 3, 40) }) {
        pixels->cursor = at;
        // Blue is taken from the y coordinate, 150 then 40, so each stop has its own colour.
        pixels->value = RGB(0x12, 0x34, int(at.y()));
        // The window point differs on each move, 31 then 32, so every move is a real change of
        // position.
        moveTo(QPoint(30 + ++move, 30));
        QCOMPARE(magnifier->geometry(), Magnifier::placeFor(at, screen, Magnifier::Side));
        // The centre of the magnifier's image, at (Radius, Radius), is the pixel under the
        // pointer.
        QCOMPARE(magnifier->pixels().pixelColor(Magnifier::Radius, Magnifier::Radius),
            toQColor(pixels->value));
    }
    // It took neither the focus nor the activation.
    QCOMPARE(QApplication::activeWindow(), form);
    // The preview keeps the focus while the magnifier is shown.
    QCOMPARE(QApplication::focusWidget(), form->Memo1);

    releaseRight(QPoint(30, 30));
    QVERIFY(!magnifier->isVisible());
    moveTo(QPoint(35, 30));
    QVERIFY(!magnifier->isVisible());
}

void tst_Picking::dialogOkWritesUpperCaseCode()
{
    // Lower-case input is accepted; the dialog must still open on 255, 128, 0.
    form->color->setText(QStringLiteral("ff8000"));
    const DialogVisit visit = openDialog([](QColorDialog *dialog) {
        dialog->setCurrentColor(QColor(18, 52, 86));
        clickDialogButton(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(visit.initial, QColor(255, 128, 0));
    QVERIFY(visit.ownDialog);
    QVERIFY(visit.modal);
    expectEditorState(*form, QStringLiteral("123456"), 18, 52, 86);
    // The component keeps the chosen colour as well, as a ColorValue.
    QCOMPARE(form->ColorDialog1->color(), RGB(18, 52, 86));
}

void tst_Picking::escapeEndsSamplingWithTheCodeFromBefore_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    QTest::newRow("a code") << "1F40C0" << 0x1F << 0x40 << 0xC0;
    // Written back as any text is: an incomplete code moves nothing, so the sliders keep
    // the sampled colour.
    QTest::newRow("an incomplete code") << "1F4" << 0x12 << 0x34 << 0x56;
}

void tst_Picking::escapeEndsSamplingWithTheCodeFromBefore()
{
    QFETCH(QString, before);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    // 1F40C0 first, so the sliders hold those values even when before is the incomplete 1F4, which
    // moves nothing.
    form->color->setText(u"1F40C0"_s);
    form->color->setText(before);
    pixels->value = RGB(0x12, 0x34, 0x56);
    pressRight();
    moveTo(QPoint(30, 30));
    QCOMPARE(form->color->text(), u"123456"_s);
    // Escape goes to whichever widget holds the keyboard, which is the preview while sampling.
    QTest::keyClick(QWidget::keyboardGrabber(), Qt::Key_Escape);
    QVERIFY(!QWidget::mouseGrabber());
    QVERIFY(!QWidget::keyboardGrabber());
    QCOMPARE(form->color->text(), before);
    QCOMPARE(QList<int>({ form->RBar->position(), form->GBar->position(), form->BBar->position() }),
        QList<int>({ red, green, blue }));
    // Over: neither the moves nor the release that follow take anything.
    const int reads = pixels->cursorReads;
    moveTo(QPoint(40, 30));
    releaseRight(QPoint(40, 30));
    QCOMPARE(pixels->cursorReads, reads);
    QCOMPARE(form->color->text(), before);
}

void tst_Picking::keysOnThePreviewOpenTheDialog_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Space") << Qt::Key_Space;
    QTest::newRow("Enter") << Qt::Key_Return;
    QTest::newRow("Enter of the keypad") << Qt::Key_Enter;
}

void tst_Picking::keysOnThePreviewOpenTheDialog()
{
    QFETCH(Qt::Key, key);
    form->color->setText(u"FF8000"_s);
    // To the preview by Tab, as a keyboard user gets there.
    form->color->setFocus();
    // Three Tabs from the code field reach the preview, which is what shows it is in the tab
    // chain.
    QTest::keyClick(form->color, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->Memo1);
    QColor initial;
    ModalAnswerer answerer([&](QWidget *modal) {
        QColorDialog *dialog = colorDialogOf(modal);
        if (!dialog)
            return;
        initial = dialog->currentColor();
        dialog->setCurrentColor(QColor(18, 52, 86));
        clickDialogButton(dialog, QDialogButtonBox::Ok);
    });
    // The key is sent straight to the preview, which has the focus.
    QTest::keyClick(form->Memo1, key);
    QCOMPARE(initial, QColor(255, 128, 0));
    expectEditorState(*form, u"123456"_s, 18, 52, 86);

    // While sampling the keys are the sampling's: no dialog.
    initial = QColor();
    // initial is reset to invalid so that any dialog the key opened during sampling would show up
    // here.
    pressRight();
    QTest::keyClick(QWidget::keyboardGrabber(), key);
    releaseRight(QPoint(20, 20));
    QVERIFY(!initial.isValid());
}

void tst_Picking::dialogCancelChangesNothing()
{
    form->color->setText(QStringLiteral("1F40C0"));
    openDialog([](QColorDialog *dialog) {
        dialog->setCurrentColor(QColor(18, 52, 86));
        clickDialogButton(dialog, QDialogButtonBox::Cancel);
    });
    // 1F40C0 splits into 0x1F, 0x40, 0xC0, which are 31, 64 and 192.
    expectEditorState(*form, QStringLiteral("1F40C0"), 31, 64, 192);
}

void tst_Picking::dialogStartsOnResolvedPreviewColor_data()
{
    QTest::addColumn<ColorValue>("preview");
    QTest::addColumn<QColor>("initial");

    QTest::newRow("plain") << RGB(1, 2, 3) << QColor(1, 2, 3);
    QTest::newRow("invalid value") << InvalidColor << QColor(Qt::black);
    // Highlight resolves through the palette, so the expected colour is read from it.
    QTest::newRow("highlight") << ColorValue(0x8000000D)
                               << QGuiApplication::palette().color(QPalette::Highlight);
}

void tst_Picking::dialogStartsOnResolvedPreviewColor()
{
    QFETCH(ColorValue, preview);
    QFETCH(QColor, initial);

    form->Memo1->setColor(preview);
    const DialogVisit visit
        = openDialog([](QColorDialog *dialog) { clickDialogButton(dialog, QDialogButtonBox::Ok); });
    QCOMPARE(visit.initial, initial);
    // Confirming the colour as it came writes its code and paints the preview with it.
    QCOMPARE(form->color->text(), initial.name(QColor::HexRgb).mid(1).toUpper());
    // Even a system or invalid preview value becomes a plain RGB once it is confirmed.
    QCOMPARE(form->Memo1->color(), RGB(initial.red(), initial.green(), initial.blue()));
}

void tst_Picking::dialogPlacement()
{
    const DialogVisit visit = openDialog(
        [](QColorDialog *dialog) { clickDialogButton(dialog, QDialogButtonBox::Cancel); });
    const QRect monitor = visit.monitor;
    QVERIFY(visit.frame.isValid());
    // Centred across: a monitor 1920 wide starting at 0 with a frame 600 wide gives a left edge of
    // 660.
    QCOMPARE(visit.frame.left(), monitor.left() + (monitor.width() - visit.frame.width()) / 2);
    // A third of the spare height goes above: a monitor 1080 high with a frame 450 high gives a
    // top of 630 / 3 = 210.
    QCOMPARE(visit.frame.top(), monitor.top() + (monitor.height() - visit.frame.height()) / 3);
}

void tst_Picking::customColorsKeptOnlyOnOk()
{
    const QColor white(Qt::white);
    // CustomColorCount slots, each expected to be white at opening unless the program set it.
    const QList<QColor> allWhite(ColorDialog::CustomColorCount, white);

    // Defined, then cancelled: gone at the next opening, though Qt already took it.
    DialogVisit visit = openDialog([](QColorDialog *dialog) {
        addCustomColor(dialog, QColor(255, 0, 0));
        // Inside the dialog, Qt's process-wide slot 0 already holds red before Cancel.
        QCOMPARE(QColorDialog::customColor(0), QColor(255, 0, 0));
        clickDialogButton(dialog, QDialogButtonBox::Cancel);
    });
    QCOMPARE(visit.customColors, allWhite);
    // After Cancel, the component's own slot 0 is back to UnsetCustomColor.
    QCOMPARE(form->ColorDialog1->customColor(0), ColorDialog::UnsetCustomColor);

    // Defined and confirmed: kept, the rest still never set.
    visit = openDialog([](QColorDialog *dialog) {
        addCustomColor(dialog, QColor(0, 255, 0));
        clickDialogButton(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(visit.customColors, allWhite);
    QCOMPARE(form->ColorDialog1->customColor(0), RGB(0, 255, 0));
    for (int index = 1; index < ColorDialog::CustomColorCount; ++index)
        QCOMPARE(form->ColorDialog1->customColor(index), ColorDialog::UnsetCustomColor);

    // Whatever else changed Qt's process-wide colours, the dialog opens with ours.
    QColorDialog::setCustomColor(1, QColor(0, 0, 255));
    visit = openDialog(
        [](QColorDialog *dialog) { clickDialogButton(dialog, QDialogButtonBox::Cancel); });
    QList<QColor> expected = allWhite;
    // Only slot 0 differs: the green kept by the earlier Ok.
    expected[0] = QColor(0, 255, 0);
    QCOMPARE(visit.customColors, expected);
}

void tst_Picking::colorDialogWritesNoSettingsFile()
{
    // Qt would write the custom colours into QtProject.conf in the user's configuration
    // folder when a colour dialog goes away, and at the latest when the program ends. Run
    // the custom colour test in a process of its own, with a configuration folder of its
    // own, through to its end.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME and XDG_CONFIG_HOME both point into the temporary folder, so anything the child writes
    // lands there.
    environment.insert(u"HOME"_s, home.filePath(u"home"_s));
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    // The offscreen platform lets the child run without a display.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess child;
    child.setProcessEnvironment(environment);
    // The child is this same test binary, told to run that single test function.
    child.start(QCoreApplication::applicationFilePath(), { u"customColorsKeptOnlyOnOk"_s });
    // Two minutes for the child's whole run, including its exit, when Qt would flush settings.
    QVERIFY(child.waitForFinished(120000));
    // The child's standard output is printed as the message if it fails.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
        child.readAllStandardOutput().constData());

    // Other libraries may leave caches in the home folder; the configuration folder must
    // stay empty and no Qt settings file may appear anywhere.
    QStringList written;
    // Hidden files too, through every subfolder.
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // A file counts if it is anywhere under the configuration folder, or if its path names
        // QtProject anywhere.
        if (path.startsWith(home.filePath(u"config/"_s)) || path.contains(u"QtProject"_s))
            written << path;
    }
    QCOMPARE(written, QStringList());
}

QTEST_MAIN(tst_Picking)
#include "tst_picking.moc"
