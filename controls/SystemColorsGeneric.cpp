// Where the platform has no table of system colours of its own: the application palette.
#include "controls/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct SystemColorEntry {
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The window system's colour numbers for the faces, texts and highlights of windows and
// controls, with the palette entry that plays the same part.
constexpr SystemColorEntry SystemColorTable[] = {
    { 4, QPalette::Active, QPalette::Window },           // menu
    { 5, QPalette::Active, QPalette::Base },             // window
    { 7, QPalette::Active, QPalette::WindowText },       // menu text
    { 8, QPalette::Active, QPalette::Text },             // window text
    { 13, QPalette::Active, QPalette::Highlight },       // highlight
    { 14, QPalette::Active, QPalette::HighlightedText }, // highlight text
    { 15, QPalette::Active, QPalette::Button },          // button face
    { 16, QPalette::Active, QPalette::Dark },            // button shadow
    { 17, QPalette::Disabled, QPalette::Text },          // grey text
    { 18, QPalette::Active, QPalette::ButtonText },      // button text
    { 20, QPalette::Active, QPalette::Light },           // button highlight
    { 21, QPalette::Active, QPalette::Shadow },          // 3-D dark shadow
    { 22, QPalette::Active, QPalette::Midlight },        // 3-D light
    { 23, QPalette::Active, QPalette::ToolTipText },     // info text
    { 24, QPalette::Active, QPalette::ToolTipBase },     // info background
    { 26, QPalette::Active, QPalette::Link },            // hot-tracked item
};

} // namespace

ColorValue systemColor(int index)
{
    for (const SystemColorEntry &entry : SystemColorTable) {
        if (entry.index == index) {
            const QColor color = QGuiApplication::palette().color(entry.group, entry.role);
            return RGB(color.red(), color.green(), color.blue());
        }
    }
    return RGB(0, 0, 0);
}
