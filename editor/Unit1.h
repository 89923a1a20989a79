// The main window: code field, sliders, component fields and preview kept in step.
//
// The controls hold all the state. A change travels through their change notifications,
// synchronously and only when a value really changes:
//   slider -> its component field -> ComponentsToCode -> code field -> colorChange
//   colorChange -> each slider that moves -> its field -> ComponentsToCode (returns at once)
// ColorTextMark is "Color_text" only while colorChange moves the sliders, so an update
// that starts in the code field never writes back into it and the user's letter case stays.
// Handlers that can fail (the integer conversion) run inside runGuarded() wherever a signal
// or an event enters them, so a failure shows the error box and ends only that handler.
#pragma once

#include "controls/ColorValue.h"

#include <QMainWindow>
#include <QString>

#include <memory>

enum class StartupShow;
class ColorDialog;
class ColorSwatch;
class DesktopColorPicker;
class LimitedEdit;
class Magnifier;
class TrackBar;
class TForm2;
class PixelSource;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QLabel *Label1;            // "web-цвет:", above the code field
    LimitedEdit *color;        // the code field: six hex digits, PopupMenu1 on a right click
    QPushButton *BitBtn1;      // glyph button "Copy": N6Click
    QPushButton *BitBtn2;      // glyph button "Copy with #": N7Click
    ColorSwatch *Memo1;        // the preview: left click opens ColorDialog1, right drag samples
    QGroupBox *GroupBox1;      // "Составляющие цвета", around the sliders
    QLabel *Label2;            // "Красный", maroon
    QLabel *Label3;            // "Зелёный", green
    QLabel *Label4;            // "Синий", navy
    TrackBar *RBar;            // the red slider, 0 to 255
    LimitedEdit *REdit;        // the red component field, up to three digits
    TrackBar *GBar;            // the green slider
    LimitedEdit *GEdit;        // the green component field
    TrackBar *BBar;            // the blue slider
    LimitedEdit *BEdit;        // the blue component field
    ColorDialog *ColorDialog1; // the colour dialog with its custom colours

    QMenu *N1;         // "Меню", the main menu's only menu
    QMenu *N3;         // "База цветов", submenu of N1; disabled without a base file
    QAction *N4;       // "Добавить текущий", Ctrl+D
    QAction *N8;       // "-", separator in N3
    QAction *N5;       // "Просмотр базы", Ctrl+F
    QAction *About1;   // "О программе": the about box
    QAction *N2;       // "Выход", F2
    QMenu *PopupMenu1; // the code field's right-click menu
    QAction *N6;       // "Копировать"
    QAction *N7;       // "Копировать с #"
    QAction *N9;       // "-", separator in PopupMenu1
    QAction *Paster1;  // "Вставить"

    void colorChange();
    void RBarChange();
    void GBarChange();
    void BBarChange();
    void REditChange();
    void GEditChange();
    void BEditChange();

    // Shows the window as the program was asked to at its start. Started minimised it waits as
    // a task bar button, and its first showing, with FormShow and the load, comes when the
    // user first restores it; started maximised it shows maximised.
    void showAsStarted(StartupShow request);
    // FormClose under the rules of closing, for the window's closing and for logging off or
    // shutting down, which asks first: true when the window, or the session, may end. A
    // failure goes to the error box and keeps them, unless closing failed the time before as
    // well.
    bool saveForClosing();

    void FormShow();
    void FormClose();
    void N4Click();
    void N5Click();
    void About1Click();
    void N2Click();

    void Memo1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void Memo1MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void Memo1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // While sampling: the arrow keys move the pointer by a physical pixel, ten with Shift, and
    // Esc ends it with the code the field held before the press. Otherwise Space and Enter
    // press the focused preview.
    void Memo1KeyDown(int Key, Qt::KeyboardModifiers Shift);
    // What a left press on the preview does (also its keys and its accessible press
    // action): the colour dialog, whose colour goes into the code field on OK.
    void Memo1Press();
    // The colour the desktop's picker gave for a right press, in a Wayland session.
    void portalColorPicked(ColorValue value);
    // The portal cannot serve the right press it took: its version came too old, or the bus
    // refused the request.
    void portalPressDeclined();
    // The key preview: every character typed in the window passes here first.
    void FormKeyPress(QChar &Key);
    void N6Click();
    void N7Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void Paster1Click();

    // Where sampling reads the screen; the real screen unless a test puts a fake in place.
    void setPixelSource(std::unique_ptr<PixelSource> source);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenus();
    void connectHandlers();
    // Sampling lasts exactly as long as the preview holds the mouse grab; the keyboard grab
    // and the magnifier come and go with it.
    void startSampling(QPointF pointer);
    void endSampling();
    Magnifier &magnifier();
    // The first showing: FormShow, and the code field takes the focus.
    void firstShown();

    bool m_placed = false;   // centred at its first show, minimised or not
    bool m_shown = false;    // FormShow has run
    bool m_quitting = false; // the application quits before its windows close
    std::unique_ptr<PixelSource> m_pixels;
    DesktopColorPicker *m_portal; // null where the desktop has no picker of its own
    // Made at the first sampling: most runs never sample.
    Magnifier *m_magnifier = nullptr;
    // From a right press on the preview to the right button's release there.
    bool m_rightHeld = false;
    // What the code field held when sampling began; Esc gives it back.
    QString m_codeBeforeSampling;
};

// Reads the three component fields of Form1 and writes the code they make into its code
// field. Throws ConversionError when a field holds no integer.
void ComponentsToCode();

extern TForm1 *Form1;
extern QString ColorTextMark;
