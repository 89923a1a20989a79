// The main window's make-up: controls, menus, about box, focus and closing.
#include "base/Unit2.h"
#include "controls/ColorContrast.h"
#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "controls/TrackBar.h"
#include "editor/Unit1.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Windows.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Each test function, and each data row, gets a new pair of windows from init, and cleanup drops
// them, so no window state carries over from one test to the next.
class tst_MainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void windowSettings();
    void controlGeometry_data();
    void controlGeometry();
    void controlSettings();
    void tabOrderAndSelection();
    void leftClickDoesNotSelect();
    void accessibleNames();
    void menus();
    void menuShortcutsNeverReachTheEdit();
    void aboutBox_data();
    void aboutBox();
    void exitClosesFromAnywhere_data();
    void exitClosesFromAnywhere();
    void iconShowsNineSquares();
    void ourTextColorsOnLightAndDarkPalettes_data();
    void ourTextColorsOnLightAndDarkPalettes();

private:
    // Owns both forms; form and form2 point into it, so they are valid only between init and
    // cleanup.
    std::unique_ptr<Windows> windows;
    TForm1 *form = nullptr;
    TForm2 *form2 = nullptr;
};

void tst_MainWindow::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tintora"));
}

// Runs before every test function and every data row. If the windows can't be shown and made
// active, the QVERIFY fails that test at once, so every test body starts with the main window
// active.
void tst_MainWindow::init()
{
    windows = std::make_unique<Windows>();
    form = &windows->form1;
    form2 = &windows->form2;
    QVERIFY(windows->showActive());
}

void tst_MainWindow::cleanup()
{
    // Destroying the Windows destroys both forms. The raw pointers are then cleared so that
    // neither outlives what it points to.
    windows.reset();
    form2 = nullptr;
    form = nullptr;
}

void tst_MainWindow::windowSettings()
{
    QCOMPARE(form->windowTitle(), QStringLiteral("Tintora 1.6"));
    QCOMPARE(form->centralWidget()->size(), QSize(247, 239));
    QCOMPARE(form->minimumSize(), form->maximumSize()); // fixed size
    const Qt::WindowFlags flags = form->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    // QFont::pixelSize returns -1 for a font sized in points, so this also checks that the size
    // was set in pixels.
    QCOMPARE(form->font().pixelSize(), 11);
}

// QWidget::geometry is relative to the widget's parent, so each rectangle is in its parent's
// coordinates, not necessarily the window's.
void tst_MainWindow::controlGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");

    QTest::newRow("color") << "color" << QRect(10, 18, 81, 21);
    QTest::newRow("BitBtn1") << "BitBtn1" << QRect(16, 48, 33, 25);
    QTest::newRow("BitBtn2") << "BitBtn2" << QRect(56, 48, 33, 25);
    QTest::newRow("Memo1") << "Memo1" << QRect(118, 18, 111, 45);
    QTest::newRow("GroupBox1") << "GroupBox1" << QRect(8, 80, 233, 153);
    QTest::newRow("RBar") << "RBar" << QRect(5, 35, 166, 25);
    QTest::newRow("REdit") << "REdit" << QRect(180, 30, 41, 21);
    QTest::newRow("GBar") << "GBar" << QRect(5, 77, 166, 25);
    QTest::newRow("GEdit") << "GEdit" << QRect(180, 72, 41, 21);
    QTest::newRow("BBar") << "BBar" << QRect(5, 119, 166, 25);
    QTest::newRow("BEdit") << "BEdit" << QRect(180, 122, 41, 21);
}

void tst_MainWindow::controlGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    // findChild searches all descendants by objectName. A missing or renamed widget gives null,
    // and the QVERIFY fails the row before any geometry is read.
    auto *widget = form->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
}

void tst_MainWindow::controlSettings()
{
    QCOMPARE(form->Label1->text(), QStringLiteral("web-цвет:"));
    QCOMPARE(form->Label1->pos(), QPoint(10, 2));
    QCOMPARE(form->GroupBox1->title(), QStringLiteral("Составляющие цвета"));
    QCOMPARE(form->Label2->text(), QStringLiteral("Красный"));
    QCOMPARE(form->Label3->text(), QStringLiteral("Зелёный"));
    QCOMPARE(form->Label4->text(), QStringLiteral("Синий"));
    QCOMPARE(form->Label2->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    QCOMPARE(form->Label3->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QCOMPARE(form->Label4->palette().color(QPalette::WindowText), QColor(0, 0, 128));

    QVERIFY(form->color->font().bold());
    QCOMPARE(form->color->lengthLimit(), 6);
    QCOMPARE(form->color->text(), QStringLiteral("000000"));
    // Each channel field must carry the same text colour as its channel's label above: maroon,
    // green and navy.
    const std::pair<LimitedEdit *, QColor> fields[] = { { form->REdit, QColor(128, 0, 0) },
        { form->GEdit, QColor(0, 128, 0) }, { form->BEdit, QColor(0, 0, 128) } };
    for (const auto &[edit, color] : fields) {
        QVERIFY(edit->font().bold());
        QCOMPARE(edit->lengthLimit(), 3);
        QCOMPARE(edit->text(), QStringLiteral("0"));
        QCOMPARE(edit->palette().color(QPalette::Text), color);
    }
    // The three bars must agree with each other: a 0–255 range starting at 0, with the same steps,
    // ticks and hand cursor.
    for (const TrackBar *bar : { form->RBar, form->GBar, form->BBar }) {
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 255);
        QCOMPARE(bar->position(), 0);
        QCOMPARE(bar->singleStep(), 1);
        QCOMPARE(bar->pageStep(), 2);
        QCOMPARE(bar->tickPosition(), QSlider::TicksBelow);
        QCOMPARE(bar->tickInterval(), 5);
        QCOMPARE(bar->cursor().shape(), Qt::PointingHandCursor);
    }
    QCOMPARE(form->Memo1->color(), ColorValue(0));
    QCOMPARE(form->Memo1->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(form->Memo1->frameShape(), QFrame::NoFrame);
}

// Starts from the focus that init leaves, with the colour code field focused and all its text
// selected. Ten Tabs must visit the listed widgets in order and end back on the code field, so the
// chain closes on itself.
void tst_MainWindow::tabOrderAndSelection()
{
    QCOMPARE(QApplication::focusWidget(), form->color);
    QCOMPARE(form->color->selectedText(), QStringLiteral("000000"));

    const QList<QWidget *> order = { form->BitBtn1, form->BitBtn2, form->Memo1, form->RBar,
        form->REdit, form->GBar, form->GEdit, form->BBar, form->BEdit, form->color };
    for (QWidget *expected : order) {
        // Tab goes to whichever widget holds the focus now. If focus stops moving anywhere along
        // the chain, the next comparison fails.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), expected);
        // Only LimitedEdit fields have their selection checked; for buttons, the memo and bars the
        // cast gives null.
        if (auto *edit = qobject_cast<LimitedEdit *>(expected))
            QCOMPARE(edit->selectedText(), edit->text()); // Tab selects the whole text
    }
}

void tst_MainWindow::leftClickDoesNotSelect()
{
    // The text is set first, so the click at x = 30 inside the 41-pixel-wide field has text to
    // select. Focusing by mouse must leave nothing selected, unlike focusing by Tab.
    form->GEdit->setText(QStringLiteral("128"));
    QTest::mouseClick(form->GEdit, Qt::LeftButton, {}, QPoint(30, 10));
    QCOMPARE(QApplication::focusWidget(), form->GEdit);
    QVERIFY(!form->GEdit->hasSelectedText());
}

void tst_MainWindow::accessibleNames()
{
    const std::pair<QWidget *, QString> named[] = {
        { form->color, QStringLiteral("web-цвет:") },
        { form->RBar, QStringLiteral("Красный") },
        { form->REdit, QStringLiteral("Красный") },
        { form->GBar, QStringLiteral("Зелёный") },
        { form->GEdit, QStringLiteral("Зелёный") },
        { form->BBar, QStringLiteral("Синий") },
        { form->BEdit, QStringLiteral("Синий") },
    };
    for (const auto &[widget, name] : named) {
        // A null interface would mean the widget exposes nothing to accessibility tools, and the
        // QVERIFY fails before the name is read. A bar and the edit of the same channel share one
        // name.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), name);
    }
}

void tst_MainWindow::menus()
{
    // The menu bar must hold exactly one top-level menu.
    const QList<QAction *> top = form->menuBar()->actions();
    QCOMPARE(top.size(), 1);
    QCOMPARE(top.constFirst()->text(), QStringLiteral("Меню"));

    QStringList items;
    // Separators are recorded as "-" so that the comparison also checks where each separator
    // stands.
    for (QAction *action : form->N1->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(items, QStringList({ u"База цветов"_s, u"О программе"_s, u"Выход"_s }));

    QStringList base;
    for (QAction *action : form->N3->actions())
        base << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(base, QStringList({ u"Добавить текущий"_s, u"-"_s, u"Просмотр базы"_s }));

    // NativeText is the platform's display form of a shortcut, so these strings hold where the
    // modifier is spelled out as Ctrl.
    QCOMPARE(form->N4->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Ctrl+D"));
    QCOMPARE(form->N5->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Ctrl+F"));
    QCOMPARE(form->N2->shortcut().toString(QKeySequence::NativeText), QStringLiteral("F2"));
}

void tst_MainWindow::menuShortcutsNeverReachTheEdit()
{
    // No base file beside the test: the first show has disabled the colour base; enable it.
    QVERIFY(!form->N3->menuAction()->isEnabled());
    form->N3->menuAction()->setEnabled(true);
    form->N4->setEnabled(true);
    form->color->setText(QStringLiteral("123456"));
    form->color->setFocus();
    // With the cursor at 0, a key the field handled itself would show up as changed text or a
    // moved cursor, and the checks after the key catch either.
    form->color->setCursorPosition(0);
    QSignalSpy added(form->N4, &QAction::triggered);
    QTest::keyClick(form->color, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(added.size(), 1);
    // One Ctrl+D must add exactly one entry; the spy count above shows the action fired only once.
    QCOMPARE(form2->baseList().RowCount(), 3);
    QCOMPARE(form->color->text(), QStringLiteral("123456"));
    QCOMPARE(form->color->cursorPosition(), 0);

    // Still the menu's while their submenu is disabled.
    form->N3->menuAction()->setEnabled(false);
    form->N4->setEnabled(false);
    form->N5->setEnabled(false);
    // The keys go to the code field itself, so any key not taken as a shortcut would reach its key
    // handling.
    QTest::keyClick(form->color, Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(form->color, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(form->color->text(), QStringLiteral("123456"));
    QCOMPARE(form->color->cursorPosition(), 0);
}

void tst_MainWindow::aboutBox_data()
{
    QTest::addColumn<Qt::Key>("key");
    // Both Return and Escape must close the box.
    QTest::newRow("Enter") << Qt::Key_Return;
    QTest::newRow("Esc") << Qt::Key_Escape;
}

void tst_MainWindow::aboutBox()
{
    QFETCH(Qt::Key, key);

    bool closedByKey = false;
    QStringList buttons;
    // The callback gets the modal widget. It records the button texts with their '&' mnemonic
    // markers stripped, sends the row's key, and records whether that key alone hid the box. The
    // lambda captures locals by reference, and those locals outlive the trigger call below.
    ModalAnswerer answerer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        for (QAbstractButton *button : box->buttons())
            buttons << button->text().remove(u'&');
        QTest::keyClick(box, key);
        closedByKey = !box->isVisible();
    });
    form->About1->trigger();
    QCOMPARE(answerer.boxes().size(), 1);
    const ShownBox box = answerer.boxes().constFirst();
    QCOMPARE(box.title, QStringLiteral("Tintora"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    // The text must be exactly three lines: name and version, a description, and a web line that
    // is checked only by its prefix.
    const QStringList lines = box.text.split(u'\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("Tintora 1.6"));
    QCOMPARE(lines[1], QStringLiteral("Бесплатная утилита"));
    QVERIFY(lines[2].startsWith(QStringLiteral("Web: http")));
    // Exactly one button, labelled OK once its mnemonic marker is removed.
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons, QStringList({ QStringLiteral("OK") }));
    QVERIFY(closedByKey);
}

void tst_MainWindow::exitClosesFromAnywhere_data()
{
    // The rows put focus on an edit, a slider and another edit, all widgets that handle keys
    // themselves, and F2 must close the window from each of them.
    QTest::addColumn<QString>("focus");
    QTest::newRow("code field") << "color";
    QTest::newRow("green slider") << "GBar";
    QTest::newRow("blue field") << "BEdit";
}

void tst_MainWindow::exitClosesFromAnywhere()
{
    QFETCH(QString, focus);

    auto *widget = form->findChild<QWidget *>(focus);
    QVERIFY(widget);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_F2);
    // This is checked straight after the key, with no waiting, so the window must be hidden within
    // the key's own handling.
    QVERIFY(!form->isVisible());
}

void tst_MainWindow::iconShowsNineSquares()
{
    // QIcon::pixmap may return a smaller pixmap than asked for, hence the size check before pixels
    // are read.
    const QImage icon = form->windowIcon().pixmap(16, 16).toImage();
    QCOMPARE(icon.size(), QSize(16, 16));
    const QColor expected[3][3] = {
        { QColor(128, 0, 0), QColor(255, 0, 255), QColor(0, 128, 0) },
        { QColor(0, 128, 128), QColor(0, 0, 128), QColor(128, 0, 128) },
        { QColor(192, 192, 192), QColor(255, 0, 0), QColor(0, 255, 0) },
    };
    for (int row = 0; row < 3; ++row) {
        // Each square is sampled at its centre: column c maps to x = 1 + 5·c + 2, so columns 0, 1
        // and 2 give x = 3, 8 and 13, and rows give y the same way.
        for (int column = 0; column < 3; ++column)
            QCOMPARE(icon.pixelColor(1 + column * 5 + 2, 1 + row * 5 + 2), expected[row][column]);
    }
    QCOMPARE(icon.pixelColor(0, 0), QColor(Qt::black));
    // x = 5 lies between the square sampled at x = 3 and the one at x = 8.
    QCOMPARE(icon.pixelColor(5, 7), QColor(Qt::black)); // a line between two squares
}

namespace {

// The scheme of qt6ct's "darker" colours, as many dark desktops have it.
QPalette darkerPalette()
{
    // Starts from the style's standard palette and overrides only six roles; every other role,
    // such as Highlight, keeps its standard value.
    QPalette palette = QApplication::style()->standardPalette();
    const std::pair<QPalette::ColorRole, QColor> colors[] = {
        { QPalette::Window, QColor(0x22, 0x20, 0x20) },
        { QPalette::WindowText, Qt::white },
        { QPalette::Base, QColor(0x3d, 0x3d, 0x3d) },
        { QPalette::Text, Qt::white },
        { QPalette::Button, QColor(0x42, 0x42, 0x45) },
        { QPalette::ButtonText, Qt::white },
    };
    for (const auto &[role, color] : colors)
        palette.setColor(role, color);
    return palette;
}

// One text the program colours itself: the widget, the palette role its text is drawn with, and
// the colour that text must have under a light palette.
struct OurText {
    QWidget *widget;
    QPalette::ColorRole role;
    QColor designed;
};

QList<OurText> ourColoredTexts(TForm1 *form)
{
    const QColor maroon(128, 0, 0);
    const QColor green(0, 128, 0);
    const QColor navy(0, 0, 128);
    // The window label and the group box caption are black by design. The channel labels use the
    // WindowText role and the channel edits use Text, each in its channel's colour.
    return {
        { form->Label1, QPalette::WindowText, Qt::black },
        { form->GroupBox1, QPalette::WindowText, Qt::black },
        { form->Label2, QPalette::WindowText, maroon },
        { form->Label3, QPalette::WindowText, green },
        { form->Label4, QPalette::WindowText, navy },
        { form->REdit, QPalette::Text, maroon },
        { form->GEdit, QPalette::Text, green },
        { form->BEdit, QPalette::Text, navy },
    };
}

} // namespace

void tst_MainWindow::ourTextColorsOnLightAndDarkPalettes_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("dark");

    // The light row expects the designed colours exactly; the two dark rows only require readable
    // colours with the designed hue.
    QTest::newRow("light") << QApplication::style()->standardPalette() << false;
    QTest::newRow("darker") << darkerPalette() << true;
    // The same scheme with pure black Window and Base, the background darkest for dark text
    // colours.
    QPalette black = darkerPalette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::Base, Qt::black);
    QTest::newRow("black") << black << true;
}

void tst_MainWindow::ourTextColorsOnLightAndDarkPalettes()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, dark);

    const QPalette original = QApplication::palette();
    // Puts the application palette back on every way out of this function, including the early
    // returns of failing QVERIFY and QCOMPARE, so a failure never leaves later tests under a dark
    // palette.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    // The widget's background must be the row's colour for its background role. On a light palette
    // the text colour must equal the designed one. On a dark palette it must reach
    // ReadableContrast against that background and keep its hue: navy (hue 240) may become any
    // colour of hue 238–242, while black, which has zero saturation, must stay unsaturated.
    const auto check = [&](TForm1 *shown) {
        for (const OurText &text : ourColoredTexts(shown)) {
            const QPalette &used = text.widget->palette();
            const QColor color = used.color(text.role);
            const QColor background = used.color(text.widget->backgroundRole());
            // A failure message such as "Label2 #800000 on #222020": the widget, its text colour
            // and its background.
            const QByteArray what = text.widget->objectName().toLatin1() + ' '
                + color.name().toLatin1() + " on " + background.name().toLatin1();
            QCOMPARE(background, palette.color(text.widget->backgroundRole()));
            if (!dark) {
                QVERIFY2(color == text.designed, what.constData());
                continue;
            }
            QVERIFY2(contrastRatio(color, background) >= ReadableContrast, what.constData());
            const QColor hsl = color.toHsl();
            if (text.designed.hslSaturation() == 0) {
                QVERIFY2(hsl.hslSaturation() == 0, what.constData());
            } else {
                QVERIFY2(std::abs(hsl.hslHue() - text.designed.hslHue()) <= 2, what.constData());
            }
        }
    };

    // The desktop's palette changes while the window is open.
    QApplication::setPalette(palette);
    // The new palette reaches widgets through events, so this waits until Label2 shows the row's
    // window colour before checking.
    QTRY_COMPARE(form->Label2->palette().color(QPalette::Window), palette.color(QPalette::Window));
    check(form);
    // A failing QVERIFY inside check returns only from the lambda, so the test stops here itself.
    if (QTest::currentTestFailed())
        return;

    // The window is made under it.
    TForm1 another;
    // The global Form1 points at the new window while it is shown and checked. It is set back to
    // form before the failure check, so an early return never leaves it pointing at this local
    // window after it is destroyed.
    Form1 = &another;
    another.show();
    QVERIFY(QTest::qWaitForWindowExposed(&another));
    check(&another);
    Form1 = form;
    if (QTest::currentTestFailed())
        return;

    // And back.
    QApplication::setPalette(original);
    QTRY_COMPARE(form->Label2->palette().color(QPalette::Window), original.color(QPalette::Window));
    // After the original palette is back, every coloured text must return exactly to its designed
    // colour.
    for (const OurText &text : ourColoredTexts(form))
        QCOMPARE(text.widget->palette().color(text.role), text.designed);
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
