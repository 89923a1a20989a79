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

#include <QMainWindow>
#include <QString>

#include <memory>
#include <optional>

class ColorDialog;
class ColorSwatch;
class LimitedEdit;
class TrackBar;
class TForm2;
class PixelSource;
class QAction;
class QContextMenuEvent;
class QInputMethodEvent;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QLabel *Label1;
    LimitedEdit *color;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    ColorSwatch *Memo1;
    QGroupBox *GroupBox1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    TrackBar *RBar;
    LimitedEdit *REdit;
    TrackBar *GBar;
    LimitedEdit *GEdit;
    TrackBar *BBar;
    LimitedEdit *BEdit;
    ColorDialog *ColorDialog1;

    QMenu *N1;
    QMenu *N3;
    QAction *N4;
    QAction *N8;
    QAction *N5;
    QAction *About1;
    QAction *N2;
    QMenu *PopupMenu1;
    QAction *N6;
    QAction *N7;
    QAction *N9;
    QAction *Paster1;

    void colorChange();
    void RBarChange();
    void GBarChange();
    void BBarChange();
    void REditChange();
    void GEditChange();
    void BEditChange();

    void FormShow();
    void FormClose();
    // The save at closing for a run that ends without its window closing (a signal, the
    // display gone): no window is shown, a failure goes to standard error.
    void saveBaseAtEnd() noexcept;
    void N4Click();
    void N5Click();
    void About1Click();
    void N2Click();

    void Memo1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void Memo1MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void Memo1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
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
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createMenus();
    void connectHandlers();
    bool isMenuShortcut(const QKeyEvent *event) const;
    // Runs FormKeyPress over each typed character; true when any was changed.
    bool previewCharacters(QString &typed);
    bool previewKeyPress(QObject *target, QKeyEvent *event);
    bool previewInputMethod(QObject *target, QInputMethodEvent *event);
    void showCodeFieldMenu(const QContextMenuEvent *event);

    bool m_shown = false;
    std::unique_ptr<PixelSource> m_pixels;
    // The code field took the focus from the right press now opening its menu.
    bool m_codeFieldFocusedByRightPress = false;
    // Saves done in the run when closing last failed; none while closing has not failed.
    std::optional<int> m_closingFailedAfterSaves;
};

// Reads the three component fields of Form1 and writes the code they make into its code
// field. Throws ConversionError when a field holds no integer.
void ComponentsToCode();

extern TForm1 *Form1;
extern QString ColorTextMark;
