// A borderless area filled with one colour; the editor's preview.
#pragma once

#include "controls/ColorValue.h"

#include <QFrame>

// The mouse signals carry the button, the keys held and the position in the swatch, x and y
// apart as the editor's handlers take them. Moves are reported whether or not a button is
// held. Every key pressed while it has the focus or the keyboard grab is reported, and then
// goes on to its parent as it would without the signal. While it has the keyboard focus, a dotted
// rectangle FocusCueInset pixels inside its edge shows it. To assistive technologies it is a
// button named by its caption and the code of its colour, whose press action (run after the
// request has been answered, so a modal window it opens keeps no caller waiting) is pressed().
class ColorSwatch : public QFrame {
    Q_OBJECT
public:
    static constexpr int FocusCueInset = 2;

    explicit ColorSwatch(QWidget *parent = nullptr);

    ColorValue color() const { return m_color; }
    // Repaints only when the colour really changes. A system colour shows resolved.
    void setColor(ColorValue color);
    // The same, painting the new colour at once rather than with the window's next repaint.
    void setColorAtOnce(ColorValue color);
    // The accessible name is this caption, a blank and the colour's code ("Образец цвета FF8000").
    void setAccessibleCaption(const QString &caption);

Q_SIGNALS:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void mouseMove(Qt::KeyboardModifiers modifiers, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void pressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void nameAfterColor();

    ColorValue m_color = RGB(0, 0, 0);
    QString m_caption;
};
