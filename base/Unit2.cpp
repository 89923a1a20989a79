/*
 * The colour base window: the saved codes, each with a swatch, and buttons to pick an entry into
 * the editor, delete one, save, and close. The window owns the list and its ColorBase from
 * construction. The grid and buttons are made only on the first showing or the first time one is
 * asked for, through controls(). Changes that may touch every row go through changeList, so a grid
 * that has been made shows them, and they run straight on the list otherwise. The main window
 * drives loading, adding and saving through loadList, addCurrent, saveAtClosing,
 * closeUnsavedAfterFailure and saveAtEnd.
 */
#include "base/Unit2.h"

#include "base/BaseFile.h"
#include "base/BaseGrid.h"
#include "base/Cp1251.h"
#include "codes/unitHEX2Color.h"
#include "controls/ColorValue.h"
#include "controls/ErrorBox.h"
#include "controls/FormFont.h"
#include "controls/LimitedEdit.h"
#include "editor/Unit1.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

TForm2 *Form2 = nullptr;

namespace {

// Every button sits at x 180 and is 109 by 25 pixels; only its top differs.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int top)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1StringView(name));
    button->setGeometry(180, top, 109, 25);
    return button;
}

} // namespace

TForm2::TForm2(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("База цветов"));
    setFixedSize(297, 260);
    move(PlaceInMonitor);
    setFont(formFont());

    // A save that merges another copy's changes shows the merged list at once.
    m_base.setListChange([this](const std::function<void()> &change) { changeList(change); });
}

// Made on the first call; each later call returns the same controls.
TForm2::Controls &TForm2::controls()
{
    if (!m_controls)
        createControls();
    return *m_controls;
}

void TForm2::createControls()
{
    auto *grid = new BaseGrid(m_list, this);
    grid->setObjectName(QStringLiteral("StringGrid1"));
    grid->setGeometry(10, 10, 160, 241);
    QFont gridFont(QStringLiteral("Arial"));
    gridFont.setPixelSize(13);
    grid->setFont(gridFont);
    grid->setAccessibleName(windowTitle());
    const Controls &made = m_controls.emplace(
        Controls { grid, makeButton(this, "Button6", QStringLiteral("Выбрать"), 90),
            makeButton(this, "Button3", QStringLiteral("Удалить"), 156),
            makeButton(this, "Button2", QStringLiteral("Сохранить"), 190),
            makeButton(this, "Button1", QStringLiteral("Закрыть"), 220) });
    // As the default button, Button6 takes an unmodified Enter anywhere in the dialog.
    made.Button6->setDefault(true);

    // The filter on each button is what lets eventFilter swallow Enter pressed with Shift, Ctrl or
    // Alt.
    for (QPushButton *button : { made.Button6, made.Button3, made.Button2, made.Button1 })
        button->installEventFilter(this);

    QWidget::setTabOrder(made.Button6, made.Button3);
    QWidget::setTabOrder(made.Button3, made.Button2);
    QWidget::setTabOrder(made.Button2, made.Button1);
    QWidget::setTabOrder(made.Button1, made.StringGrid1);

    made.StringGrid1->setDrawCell([this](QPainter &canvas, int column, int row, const QRect &rect) {
        StringGrid1DrawCell(canvas, column, row, rect);
    });
    connect(made.StringGrid1, &BaseGrid::listDoubleClicked, this,
        guarded(this, &TForm2::StringGrid1DblClick));
    connect(made.Button6, &QPushButton::clicked, this, guarded(this, &TForm2::Button6Click));
    connect(made.Button3, &QPushButton::clicked, this, guarded(this, &TForm2::Button3Click));
    connect(made.Button2, &QPushButton::clicked, this, guarded(this, &TForm2::Button2Click));
    connect(made.Button1, &QPushButton::clicked, this, guarded(this, &TForm2::Button1Click));
}

TForm2::~TForm2()
{
    // The global is cleared only when it names this window, so a pointer to another instance is
    // left alone.
    if (Form2 == this)
        Form2 = nullptr;
    // The list reads the cells while it is hidden and destroyed, which QDialog's destructor
    // would do after the cells are gone when the run ends with this window shown.
    if (m_controls)
        delete m_controls->StringGrid1;
}

void TForm2::placeWithin(const QRect &monitor)
{
    move(monitor.topLeft() + PlaceInMonitor);
}

void TForm2::setVisible(bool visible)
{
    // The controls must exist before the base class shows the window, so that showEvent and the
    // first paint find them.
    if (visible)
        controls();
    QDialog::setVisible(visible);
}

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events from the window system, such as a restore after minimizing, skip the reload;
    // only showings the program asks for run FormShow.
    if (event->spontaneous())
        return;
    runGuarded([this] { FormShow(); });
    // Focus goes to "Выбрать" on the first showing only; later showings keep the focus where the
    // user left it.
    if (!m_shown) {
        m_shown = true;
        Button6()->setFocus(Qt::ActiveWindowFocusReason);
    }
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    // Enter presses a button only with no Shift, Ctrl or Alt held; a focused push button
    // would take it with any of them.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter
            && (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::changeList(const std::function<void()> &change)
{
    if (m_controls)
        m_controls->StringGrid1->changeList(change);
    else
        change();
}

bool TForm2::loadList()
{
    const QString path = baseFilePath();
    if (!baseFileExists(path))
        return false;
    changeList([this, &path] { m_base.load(path); });
    return true;
}

void TForm2::addCurrent(const QString &codeFieldText)
{
    if (m_controls)
        m_controls->StringGrid1->addCurrent(codeFieldText);
    else
        m_list.addCurrent(codeFieldText);
}

void TForm2::saveAtClosing()
{
    m_base.save(baseFilePath(), SaveRule::Closing);
}

bool TForm2::closeUnsavedAfterFailure()
{
    // Example: the first failure comes after 3 saves; the optional is empty, so the result is
    // false and 3 is stored. Another failure with 3 saves still done matches, so the result is
    // true. If a fourth save succeeded in between, 4 does not match, so the result is false again.
    const int saves = m_base.savesDone();
    const bool again = m_closingFailedAfterSaves == saves;
    m_closingFailedAfterSaves = saves;
    return again;
}

void TForm2::saveAtEnd() noexcept
{
    // Every exception is caught here, so the noexcept promise holds even when the save throws.
    try {
        m_base.save(baseFilePath(), SaveRule::EndOfRun);
    } catch (...) {
        printCurrentFailure();
    }
}

void TForm2::FormShow()
{
    // Entries added from the main window since the last showing appear now.
    StringGrid1()->reload();
}

void TForm2::StringGrid1DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect)
{
    // The swatch in column 0 takes its colour from the code in column 1 of the same row; HEX2Blue
    // and the others throw Failure for text that is not a code.
    if (ACol == 0 && ARow != 0) {
        try {
            const QString code = StringGrid1()->visibleText(1, ARow);
            const int blue = HEX2Blue(code);
            const int green = HEX2Green(code);
            const int red = HEX2Red(code);
            Canvas.setBrush(toQColor(RGB(red, green, blue)));
        } catch (const Failure &) {
            // Not a code: the swatch keeps the colour the list chose.
        }
    }
    // The title row is grey with white text, and code cells are white with black text; the swatch
    // keeps the pen the list set.
    if (ARow == 0) {
        Canvas.setBrush(QColor(128, 128, 128));
        Canvas.setPen(Qt::white);
    }
    if (ACol == 1 && ARow != 0) {
        Canvas.setBrush(Qt::white);
        Canvas.setPen(Qt::black);
    }
    Canvas.fillRect(Rect, Canvas.brush());
    const QString text = StringGrid1()->visibleText(ACol, ARow);
    if (!text.isEmpty())
        Canvas.drawText(
            Rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
}

void TForm2::StringGrid1DblClick()
{
    // Closing first: the editor then shows the entry while this window goes away.
    close();
    Form1->color->setText(Cp1251::decode(m_list.cellText(1, m_list.currentRow())));
}

void TForm2::Button6Click()
{
    StringGrid1DblClick();
}

void TForm2::Button3Click()
{
    // The title row is never deleted: an entry moving into it would be lost.
    if (m_list.RowCount() == 2 || m_list.currentRow() == 0)
        return;
    StringGrid1()->deleteRow(m_list.currentRow());
}

void TForm2::Button2Click()
{
    // Unlike the save at closing, this save runs under the Request rule; an IOError reaches the
    // user through the guarded connection.
    m_base.save(baseFilePath(), SaveRule::Request);
}

void TForm2::Button1Click()
{
    close();
}
