// The colour base window: the saved codes with a swatch each.
#pragma once

#include "BaseList.h"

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
    // Whether the list was read whole from the base file, or written to it, in this run.
    // Only then is it written back over the file at closing: a list never loaded, or loaded
    // in part, would replace what the file holds.
    bool listInFile() const { return m_listInFile; }
    void setListInFile(bool inFile) { m_listInFile = inFile; }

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
    bool m_shown = false;
    bool m_listInFile = false;
};

extern TForm2 *Form2;
