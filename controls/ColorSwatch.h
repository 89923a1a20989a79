// A borderless area filled with one colour; the editor's preview.
#pragma once

#include "ColorValue.h"

#include <QFrame>

class ColorSwatch : public QFrame {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget *parent = nullptr);

    ColorValue color() const { return m_color; }
    // Repaints only when the colour really changes.
    void setColor(ColorValue color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorValue m_color = RGB(0, 0, 0);
};
