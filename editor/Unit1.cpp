#include "editor/Unit1.h"

#include "base/Unit2.h"
#include "codes/IntegerText.h"
#include "codes/unitColor2Hex.h"
#include "codes/unitHEX2Color.h"
#include "controls/CachedGroupBox.h"
#include "controls/Clipboard.h"
#include "controls/ColorDialog.h"
#include "controls/ColorSwatch.h"
#include "controls/DesktopColorPicker.h"
#include "controls/ErrorBox.h"
#include "controls/FormFont.h"
#include "controls/Hint.h"
#include "controls/KeyPreview.h"
#include "controls/LimitedEdit.h"
#include "controls/LineEditPanelCopy.h"
#include "controls/Magnifier.h"
#include "controls/MenuShortcuts.h"
#include "controls/ModalCapture.h"
#include "controls/PixelSource.h"
#include "controls/Session.h"
#include "controls/StartupShow.h"
#include "controls/SystemColors.h"
#include "controls/TextColor.h"
#include "controls/TrackBar.h"
#include "controls/WindowFrame.h"
#include "editor/Glyphs.h"
#include "editor/Version.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>

TForm1 *Form1 = nullptr;
QString ColorTextMark;

namespace {

const QString ColorTextMarkValue = QStringLiteral("Color_text");
// The title and the about box's first line.
const QString TitleWithVersion = QStringLiteral("Tintora " TINTORA_VERSION);

// Hints appear once the pointer has rested half a second and stay for 2.5 seconds.
constexpr int HintPause = 500;
constexpr int HintDisplayTime = 2500;

const QColor Maroon(128, 0, 0);
const QColor Green(0, 128, 0);
const QColor Navy(0, 0, 128);

// The monitor that shows the most of `window`, as the desktop lays them out; the window's own
// screen where it shows on none.
QRect monitorHolding(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QScreen *holding = window.screen();
    qint64 most = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect shared = screen->geometry().intersected(frame);
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > most) {
            most = area;
            holding = screen;
        }
    }
    return holding ? holding->geometry() : QRect();
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, const QColor &color,
    int left, int top)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1StringView(name));
    setReadableTextColor(label, QPalette::WindowText, color);
    label->move(left, top);
    label->adjustSize();
    return label;
}

LimitedEdit *makeEdit(QWidget *parent, const char *name, const QRect &geometry, int limit,
    const QString &text, const QString &accessibleName)
{
    auto *edit = new LimitedEdit(parent);
    edit->setObjectName(QLatin1StringView(name));
    edit->setGeometry(geometry);
    edit->setLengthLimit(limit);
    // The bold face before the text: the text is laid out once, in the face it shows in.
    QFont font = edit->font();
    font.setBold(true);
    edit->setFont(font);
    edit->setText(text);
    edit->setAccessibleName(accessibleName);
    // A pick changes the text at every move; the frame stays.
    LineEditPanelCopy::keepFor(*edit);
    return edit;
}

LimitedEdit *makeComponentEdit(
    QWidget *parent, const char *name, int top, const QColor &color, const QString &accessibleName)
{
    LimitedEdit *edit
        = makeEdit(parent, name, QRect(180, top, 41, 21), 3, QStringLiteral("0"), accessibleName);
    setReadableTextColor(edit, QPalette::Text, color);
    return edit;
}

TrackBar *makeTrackBar(QWidget *parent, const char *name, int top, const QString &accessibleName)
{
    auto *bar = new TrackBar(parent);
    bar->setObjectName(QLatin1StringView(name));
    bar->setGeometry(5, top, 166, 25);
    bar->setRange(0, 255);
    bar->setSingleStep(1);
    bar->setPageStep(2);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(5);
    bar->setCursor(Qt::PointingHandCursor);
    bar->setAccessibleName(accessibleName);
    return bar;
}

// The hint is English, the name screen readers say is the matching command of the code
// field's menu.
QPushButton *makeGlyphButton(QWidget *parent, const char *name, const QPixmap &glyph, int left,
    const QString &hint, const QString &accessibleName)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1StringView(name));
    button->setGeometry(left, 48, 33, 25);
    button->setIcon(glyph);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(hint);
    button->setAccessibleName(accessibleName);
    new Hint(button, HintPause, HintDisplayTime);
    return button;
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(TitleWithVersion);
    setWindowIcon(programIcon());
    setFont(formFont());

    m_pixels = std::make_unique<ScreenPixels>();
    m_portal = DesktopColorPicker::create(this);
    createControls();
    createMenus();
    connectHandlers();

    // The client area below the menu bar is fixed; the window takes the menu bar's height.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Any modal window ends sampling and a slider drag: their releases go to it.
    new ModalCaptureGuard(this);
    // Logging off or shutting down asks first, and the program then ends without its window
    // closing: the colour base is saved here as closing saves it, and a save that fails keeps
    // the session as it would keep the window.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!saveForClosing())
            manager.cancel();
    });
    // When the session then ends, Qt tells the program it quits (aboutToQuit) before it closes
    // the windows, which otherwise comes only after they have closed.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_quitting = true; });
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(247, 239);
    setCentralWidget(client);

    Label1 = makeLabel(client, "Label1", QStringLiteral("web-цвет:"), Qt::black, 10, 2);
    color = makeEdit(
        client, "color", QRect(10, 18, 81, 21), 6, QStringLiteral("000000"), Label1->text());
    Label1->setBuddy(color);

    BitBtn1 = makeGlyphButton(
        client, "BitBtn1", copyGlyph(), 16, QStringLiteral("Copy"), QStringLiteral("Копировать"));
    BitBtn2 = makeGlyphButton(client, "BitBtn2", copyWithHashGlyph(), 56,
        QStringLiteral("Copy with #"), QStringLiteral("Копировать с #"));

    Memo1 = new ColorSwatch(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(118, 18, 111, 45);
    Memo1->setCursor(Qt::CrossCursor);
    Memo1->setFocusPolicy(Qt::StrongFocus);
    Memo1->setAccessibleCaption(QStringLiteral("Образец цвета"));

    GroupBox1 = new CachedGroupBox(QStringLiteral("Составляющие цвета"), client);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 80, 233, 153);
    setReadableTextColor(GroupBox1, QPalette::WindowText, Qt::black);

    Label2 = makeLabel(GroupBox1, "Label2", QStringLiteral("Красный"), Maroon, 10, 20);
    Label3 = makeLabel(GroupBox1, "Label3", QStringLiteral("Зелёный"), Green, 10, 62);
    Label4 = makeLabel(GroupBox1, "Label4", QStringLiteral("Синий"), Navy, 10, 104);

    RBar = makeTrackBar(GroupBox1, "RBar", 35, Label2->text());
    REdit = makeComponentEdit(GroupBox1, "REdit", 30, Maroon, Label2->text());
    GBar = makeTrackBar(GroupBox1, "GBar", 77, Label3->text());
    GEdit = makeComponentEdit(GroupBox1, "GEdit", 72, Green, Label3->text());
    BBar = makeTrackBar(GroupBox1, "BBar", 119, Label4->text());
    BEdit = makeComponentEdit(GroupBox1, "BEdit", 122, Navy, Label4->text());

    ColorDialog1 = new ColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));

    QWidget::setTabOrder(color, BitBtn1);
    QWidget::setTabOrder(BitBtn1, BitBtn2);
    QWidget::setTabOrder(BitBtn2, Memo1);
    QWidget::setTabOrder(Memo1, RBar);
    QWidget::setTabOrder(RBar, REdit);
    QWidget::setTabOrder(REdit, GBar);
    QWidget::setTabOrder(GBar, GEdit);
    QWidget::setTabOrder(GEdit, BBar);
    QWidget::setTabOrder(BBar, BEdit);
}

void TForm1::createMenus()
{
    N1 = menuBar()->addMenu(QStringLiteral("Меню"));
    N1->setObjectName(QStringLiteral("N1"));
    N3 = N1->addMenu(QStringLiteral("База цветов"));
    N3->setObjectName(QStringLiteral("N3"));
    N4 = N3->addAction(QStringLiteral("Добавить текущий"));
    N4->setObjectName(QStringLiteral("N4"));
    N4->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    N8 = N3->addSeparator();
    N8->setObjectName(QStringLiteral("N8"));
    N5 = N3->addAction(QStringLiteral("Просмотр базы"));
    N5->setObjectName(QStringLiteral("N5"));
    N5->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    About1 = N1->addAction(QStringLiteral("О программе"));
    About1->setObjectName(QStringLiteral("About1"));
    N2 = N1->addAction(QStringLiteral("Выход"));
    N2->setObjectName(QStringLiteral("N2"));
    N2->setShortcut(QKeySequence(Qt::Key_F2));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N6 = PopupMenu1->addAction(QStringLiteral("Копировать"));
    N6->setObjectName(QStringLiteral("N6"));
    N7 = PopupMenu1->addAction(QStringLiteral("Копировать с #"));
    N7->setObjectName(QStringLiteral("N7"));
    N9 = PopupMenu1->addSeparator();
    N9->setObjectName(QStringLiteral("N9"));
    Paster1 = PopupMenu1->addAction(QStringLiteral("Вставить"));
    Paster1->setObjectName(QStringLiteral("Paster1"));
    color->setPopupMenu(PopupMenu1);
    new MenuShortcuts(menuBar());
}

void TForm1::connectHandlers()
{
    connect(color, &LimitedEdit::changed, this, guarded(this, &TForm1::colorChange));
    connect(RBar, &TrackBar::changed, this, guarded(this, &TForm1::RBarChange));
    connect(REdit, &LimitedEdit::changed, this, guarded(this, &TForm1::REditChange));
    connect(GBar, &TrackBar::changed, this, guarded(this, &TForm1::GBarChange));
    connect(GEdit, &LimitedEdit::changed, this, guarded(this, &TForm1::GEditChange));
    connect(BBar, &TrackBar::changed, this, guarded(this, &TForm1::BBarChange));
    connect(BEdit, &LimitedEdit::changed, this, guarded(this, &TForm1::BEditChange));

    connect(N4, &QAction::triggered, this, guarded(this, &TForm1::N4Click));
    connect(N5, &QAction::triggered, this, guarded(this, &TForm1::N5Click));
    connect(About1, &QAction::triggered, this, guarded(this, &TForm1::About1Click));
    connect(N2, &QAction::triggered, this, guarded(this, &TForm1::N2Click));

    connect(Memo1, &ColorSwatch::mouseDown, this, guarded(this, &TForm1::Memo1MouseDown));
    connect(Memo1, &ColorSwatch::mouseMove, this, guarded(this, &TForm1::Memo1MouseMove));
    connect(Memo1, &ColorSwatch::mouseUp, this, guarded(this, &TForm1::Memo1MouseUp));
    connect(Memo1, &ColorSwatch::keyDown, this, guarded(this, &TForm1::Memo1KeyDown));
    connect(Memo1, &ColorSwatch::pressed, this, guarded(this, &TForm1::Memo1Press));
    if (m_portal) {
        connect(m_portal, &DesktopColorPicker::colorPicked, this,
            guarded(this, &TForm1::portalColorPicked));
        connect(m_portal, &DesktopColorPicker::pressDeclined, this,
            guarded(this, &TForm1::portalPressDeclined));
    }

    connect(N6, &QAction::triggered, this, guarded(this, &TForm1::N6Click));
    connect(N7, &QAction::triggered, this, guarded(this, &TForm1::N7Click));
    connect(Paster1, &QAction::triggered, this, guarded(this, &TForm1::Paster1Click));
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TForm1::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, guarded(this, &TForm1::BitBtn2Click));
    new KeyPreview(this, [this](QChar &key) { FormKeyPress(key); });
}

void TForm1::setPixelSource(std::unique_ptr<PixelSource> source)
{
    m_pixels = std::move(source);
}

void TForm1::colorChange()
{
    if (!IsHexCode(color->text()))
        return;
    ColorTextMark = ColorTextMarkValue;
    RBar->setPosition(HEX2Red(color->text()));
    GBar->setPosition(HEX2Green(color->text()));
    BBar->setPosition(HEX2Blue(color->text()));
    Memo1->setColor(RGB(HEX2Red(color->text()), HEX2Green(color->text()), HEX2Blue(color->text())));
    ColorTextMark.clear();
}

void TForm1::RBarChange()
{
    REdit->setText(QString::number(RBar->position()));
}

void TForm1::GBarChange()
{
    GEdit->setText(QString::number(GBar->position()));
}

void TForm1::BBarChange()
{
    BEdit->setText(QString::number(BBar->position()));
}

void TForm1::REditChange()
{
    if (IsComponentText(REdit->text()))
        ComponentsToCode();
}

void TForm1::GEditChange()
{
    if (IsComponentText(GEdit->text()))
        ComponentsToCode();
}

void TForm1::BEditChange()
{
    if (IsComponentText(BEdit->text()))
        ComponentsToCode();
}

void ComponentsToCode()
{
    if (ColorTextMark == ColorTextMarkValue)
        return;
    const int blue = parseInteger(Form1->BEdit->text());
    const int green = parseInteger(Form1->GEdit->text());
    const int red = parseInteger(Form1->REdit->text());
    Form1->color->setText(Color2Hex(red, green, blue));
}

void TForm1::FormShow()
{
    ColorTextMark.clear();
    if (!Form2->loadList()) {
        // Without a base file the colour base stays out of reach for the whole run.
        N3->menuAction()->setEnabled(false);
        N4->setEnabled(false);
        N5->setEnabled(false);
    }
}

void TForm1::FormClose()
{
    Form2->saveAtClosing();
}

void TForm1::N4Click()
{
    Form2->addCurrent(color->text());
}

void TForm1::N5Click()
{
    // On the monitor the user works on, as a dialog of the active window opens.
    Form2->placeWithin(monitorHolding(*this));
    standOver(*Form2, this);
    Form2->exec();
}

void TForm1::About1Click()
{
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
        TitleWithVersion + QStringLiteral("\nБесплатная утилита\nWeb: " TINTORA_HOME_PAGE),
        QMessageBox::Ok);
    box.setObjectName(QStringLiteral("AboutBox"));
    // The button's text is the program's own, as the rest of the box: Qt would translate it.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    standOver(box, this);
    box.exec();
}

void TForm1::N2Click()
{
    close();
}

void TForm1::Memo1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    if (Button == Qt::LeftButton) {
        Memo1Press();
    } else if (Button == Qt::RightButton) {
        m_rightHeld = true;
        // In a Wayland session the desktop's own picker takes the colour, where it can, once
        // the button is up again.
        if (m_portal && m_portal->takesPress())
            return;
        startSampling(Memo1->mapToGlobal(QPointF(X, Y)));
    }
}

void TForm1::Memo1MouseMove(Qt::KeyboardModifiers, int, int)
{
    if (QWidget::mouseGrabber() != Memo1)
        return;
    const QPointF cursor = m_pixels->cursorPosition();
    // The preview reaches the screen first; the screen draws it while the step's other reads
    // wait for their answers.
    Memo1->setColorAtOnce(m_pixels->pixel(cursor));
    m_pixels->readAhead(QList { ScreenRead::pixel(cursor) } + Magnifier::readsToFollow(cursor));
    color->setText(codeOf(m_pixels->pixel(cursor)));
    magnifier().follow(cursor, *m_pixels);
}

void TForm1::Memo1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int, int)
{
    if (Button != Qt::RightButton)
        return;
    m_rightHeld = false;
    if (m_portal && QWidget::mouseGrabber() != Memo1)
        m_portal->pickOnRelease(*this);
    endSampling();
}

void TForm1::Memo1Press()
{
    ColorDialog1->setColor(Memo1->color());
    if (!ColorDialog1->execute())
        return;
    Memo1->setColor(ColorDialog1->color());
    color->setText(codeOf(ColorDialog1->color()));
}

void TForm1::Memo1KeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    if (QWidget::mouseGrabber() != Memo1) {
        // The focused preview is pressed like a button.
        if (Key == Qt::Key_Space || Key == Qt::Key_Return || Key == Qt::Key_Enter)
            Memo1Press();
        return;
    }
    if (Key == Qt::Key_Escape) {
        // As Qt's own picker does: the colour from before the press comes back.
        endSampling();
        color->setText(m_codeBeforeSampling);
        return;
    }
    const int step = Shift & Qt::ShiftModifier ? 10 : 1;
    switch (Key) {
    case Qt::Key_Left:
        m_pixels->movePointer(QPoint(-step, 0));
        break;
    case Qt::Key_Right:
        m_pixels->movePointer(QPoint(step, 0));
        break;
    case Qt::Key_Up:
        m_pixels->movePointer(QPoint(0, -step));
        break;
    case Qt::Key_Down:
        m_pixels->movePointer(QPoint(0, step));
        break;
    default:
        break;
    }
}

void TForm1::startSampling(QPointF pointer)
{
    m_codeBeforeSampling = color->text();
    Memo1->grabMouse();
    // Qt's colour dialog holds the keyboard too while it picks: no key reaches the focused
    // control meanwhile.
    Memo1->grabKeyboard();
    magnifier().follow(pointer, *m_pixels);
}

void TForm1::endSampling()
{
    releaseGrabs();
    if (m_magnifier)
        m_magnifier->hide();
}

Magnifier &TForm1::magnifier()
{
    if (!m_magnifier) {
        m_magnifier = new Magnifier(this);
        m_magnifier->setObjectName(QStringLiteral("Magnifier"));
    }
    return *m_magnifier;
}

void TForm1::portalPressDeclined()
{
    // The press is the screen's after all, as long as it is held.
    if (m_rightHeld && (QGuiApplication::mouseButtons() & Qt::RightButton)
        && !QApplication::activeModalWidget())
        startSampling(m_pixels->cursorPosition());
}

void TForm1::portalColorPicked(ColorValue value)
{
    // Sampling once, with the portal's pixel.
    Memo1->setColor(value);
    color->setText(codeOf(value));
}

void TForm1::FormKeyPress(QChar &Key)
{
    if (Key >= u'a' && Key <= u'f')
        Key = QChar(Key.unicode() - u'a' + u'A');
}

void TForm1::N6Click()
{
    copyPlainText(color->text());
}

void TForm1::N7Click()
{
    copyPlainText(u'#' + color->text());
}

void TForm1::BitBtn1Click()
{
    N6Click();
}

void TForm1::BitBtn2Click()
{
    N7Click();
}

void TForm1::Paster1Click()
{
    color->pasteWithinLimit();
}

void TForm1::showAsStarted(StartupShow request)
{
    if (request == StartupShow::Minimized)
        setWindowState(Qt::WindowMinimized);
    else if (request == StartupShow::Maximized)
        setWindowState(Qt::WindowMaximized);
    show();
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_placed || event->spontaneous())
        return;
    m_placed = true;
    // Started minimised, the window is a task bar button: it is first shown at the first restore.
    if (!isMinimized())
        firstShown();
    if (const QScreen *screen = this->screen()) {
        // Before it appears: the frame the window manager adds is centred, not the client.
        // A window that starts minimised or maximised is restored to this place.
        const QRect area = screen->availableGeometry();
        placeFrame(*this, [area](const QSize &frame) {
            return area.topLeft()
                + QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2);
        });
    }
}

void TForm1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_placed && !m_shown && !isMinimized()
        && isVisible())
        firstShown();
}

void TForm1::firstShown()
{
    m_shown = true;
    // Answered while the window comes up; the window never waits for it.
    if (m_portal && inWaylandSession())
        m_portal->askSupport();
    runGuarded([this] { FormShow(); });
    // The code field takes the focus with its text selected, so typing replaces the code.
    color->setFocus(Qt::ActiveWindowFocusReason);
    color->selectAll();
}

bool TForm1::saveForClosing()
{
    try {
        FormClose();
        return true;
    } catch (...) {
        const bool closeAnyway = Form2->closeUnsavedAfterFailure();
        reportCurrentFailure();
        return closeAnyway;
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closed by the session's end, which saved when it asked: the program goes whatever
    // happens now, so the save is the quiet one of a run that ends.
    if (m_quitting) {
        Form2->saveAtEnd();
        event->accept();
        return;
    }
    event->setAccepted(saveForClosing());
}
