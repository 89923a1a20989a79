// The colour base window: the saved codes with a swatch each.
#pragma once

#include "BaseList.h"

#include <QDialog>

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    // The colour base, held by the window's list for the whole run.
    BaseList &baseList() { return m_list; }

private:
    BaseList m_list;
};

extern TForm2 *Form2;
