// The colour dialog component: a colour and sixteen custom colours kept between openings.
#pragma once

#include "controls/ColorValue.h"

#include <QObject>

#include <array>

// Qt keeps the dialog's custom colours process-wide, changes them as soon as the user does,
// and writes them to its own settings file (kept off disk at start-up by
// keepQtSettingsOffDisk()). Here they belong to the component: handed to the dialog before
// every opening and taken back only when the user confirms.
class ColorDialog : public QObject {
    Q_OBJECT
public:
    static constexpr int CustomColorCount = 16;
    // A custom colour never set; the dialog shows it as white.
    static constexpr ColorValue UnsetCustomColor = 0xFFFFFFFFu;

    explicit ColorDialog(QObject *parent = nullptr);

    ColorValue color() const { return m_color; }
    void setColor(ColorValue color) { m_color = color; }

    ColorValue customColor(int index) const { return m_customColors.at(std::size_t(index)); }
    void setCustomColor(int index, ColorValue color)
    {
        m_customColors.at(std::size_t(index)) = color;
    }

    // Opens Qt's own colour dialog modally on color() (resolved), placed at the horizontal
    // centre of the active window's monitor with its top at a third of the height left
    // over. On OK takes the chosen colour and the custom colours and returns true.
    bool execute();

private:
    ColorValue m_color = RGB(0, 0, 0);
    std::array<ColorValue, CustomColorCount> m_customColors;
};
