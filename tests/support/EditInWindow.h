// For the tests of the controls: a limited edit in a window, shown and with the focus.
#pragma once

#include "controls/LimitedEdit.h"

#include <QString>
#include <QWidget>

inline LimitedEdit *makeEdit(QWidget &window, int limit, const QString &text)
{
    auto *edit = new LimitedEdit(&window);
    edit->setLengthLimit(limit);
    edit->setText(text);
    window.show();
    edit->setFocus();
    return edit;
}
