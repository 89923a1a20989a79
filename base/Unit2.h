// The colour base window: the saved codes with a swatch each.
#pragma once

#include "base/BaseList.h"
#include "base/ColorBase.h"

#include <QDialog>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

class BaseGrid;
class QPushButton;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    // Where the window's frame goes within the monitor that shows it: the main window's, so
    // the base window opens where the user is looking.
    static constexpr QPoint PlaceInMonitor { 319, 235 };
    // Moves the window to its place within `monitor`, in the desktop's coordinates.
    void placeWithin(const QRect &monitor);

    // The colour base, held by the window's list for the whole run.
    BaseList &baseList() { return m_list; }
    // The rules by which the list is read from and written to the base file.
    ColorBase &colorBase() { return m_base; }

    // The main window's side of the list, each shown by the list at once: the load at its
    // first showing, "Добавить текущий", and the save at its closing. The load and the save
    // throw IOError. The load returns false, and reads nothing, when there is no base file.
    bool loadList();
    void addCurrent(const QString &codeFieldText);
    void saveAtClosing();
    // Asked when the save at the main window's closing has failed: whether the window closes
    // all the same, unsaved. A failing close keeps the window open, so the user can make room
    // or save and try again; the second in a row closes it, so the user can always quit. A
    // save written in between starts the count afresh.
    bool closeUnsavedAfterFailure();
    // The save at closing for a run that ends without its window closing (a signal, the
    // display gone): the list is left as it stands and a failure goes to standard error.
    void saveAtEnd() noexcept;

    // The controls are made when the window is first shown, or earlier where one is asked
    // for: start-up does not pay for a window it does not show. The list exists from the start.
    BaseGrid *StringGrid1() { return controls().StringGrid1; }
    QPushButton *Button6() { return controls().Button6; }
    QPushButton *Button3() { return controls().Button3; }
    QPushButton *Button2() { return controls().Button2; }
    QPushButton *Button1() { return controls().Button1; }

    void FormShow();
    void StringGrid1DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect);
    void StringGrid1DblClick();
    void Button6Click();
    void Button3Click();
    void Button2Click();
    void Button1Click();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Controls {
        BaseGrid *StringGrid1; // the list: a swatch and a code per entry, below the title row
        QPushButton *Button6; // "Выбрать", the default button: the current entry into the editor
        QPushButton *Button3; // "Удалить": the current entry out of the list
        QPushButton *Button2; // "Сохранить": the list into the base file at once
        QPushButton *Button1; // "Закрыть", Esc
    };

    Controls &controls();
    void createControls();
    // Runs a change that may touch every row, shown by the list if it has been made.
    void changeList(const std::function<void()> &change);

    std::optional<Controls> m_controls;
    BaseList m_list;
    ColorBase m_base { m_list };
    bool m_shown = false;
    // Saves done in the run when closing last failed; none while closing has not failed.
    std::optional<int> m_closingFailedAfterSaves;
};

extern TForm2 *Form2;
