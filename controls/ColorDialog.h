// The colour dialog component: a colour and sixteen custom colours kept between openings.
#pragma once

#include "controls/ColorValue.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>

// The custom colours belong to the component: handed to the dialog before every opening and
// taken back only when the user confirms.
class ColorDialog : public QObject {
    Q_OBJECT
public:
    static constexpr int CustomColorCount = 16;
    using CustomColors = std::array<ColorValue, CustomColorCount>;
    // A custom colour never set: all bits set, as the component hands it over. Qt's dialog
    // shows it as white.
    static constexpr ColorValue UnsetCustomColor = 0xFFFFFFFFu;

    explicit ColorDialog(QObject *parent = nullptr);

    ColorValue color() const { return m_color; }
    void setColor(ColorValue color) { m_color = color; }

    ColorValue customColor(int index) const { return m_customColors.at(std::size_t(index)); }
    void setCustomColor(int index, ColorValue color)
    {
        m_customColors.at(std::size_t(index)) = color;
    }

    // Opens the system's colour dialog modally on color() (resolved), placed as
    // placeOnMonitor() says on the monitor of the active window. On OK takes the chosen
    // colour and the custom colours and returns true.
    bool execute();

    // Where a dialog's frame of `frame` goes on a monitor whose free area is `monitor`: at its
    // horizontal centre, its top at a third of the height left over.
    static QPoint placeOnMonitor(const QRect &monitor, const QSize &frame);

private:
    ColorValue m_color = RGB(0, 0, 0);
    CustomColors m_customColors;
};
