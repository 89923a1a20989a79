// The colour base window: the saved codes with a swatch each.
#pragma once

#include "BaseList.h"
#include "ColorBase.h"

#include <QDialog>

class BaseGrid;
class QPushButton;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    // The colour base, held by the window's list for the whole run.
    BaseList &baseList() { return m_list; }
    // The rules by which the list is read from and written to the base file.
    ColorBase &colorBase() { return m_base; }

    // The main window's side of the list, each shown by the list at once: the load at its
    // first showing, "Добавить текущий", and the save at its closing. The load and the save
    // throw IOError.
    void loadList();
    void addCurrent(const QString &codeFieldText);
    void saveAtClosing();

    BaseGrid *StringGrid1;
    QPushButton *Button6;
    QPushButton *Button3;
    QPushButton *Button2;
    QPushButton *Button1;

    void FormShow();
    void StringGrid1DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect);
    void StringGrid1DblClick();
    void Button6Click();
    void Button3Click();
    void Button2Click();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BaseList m_list;
    ColorBase m_base { m_list };
    bool m_shown = false;
};

extern TForm2 *Form2;
