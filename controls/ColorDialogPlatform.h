// The platform's colour dialog behind the component (ColorDialog): Windows' own
// (ColorDialogWin.cpp), elsewhere Qt's (ColorDialogGeneric.cpp).
#pragma once

#include "controls/ColorDialog.h"

#include <optional>

// What the user confirmed.
struct ColorChoice {
    ColorValue color;
    ColorDialog::CustomColors customColors;
};

// Opens the dialog modally to all of the application's windows on `initial`, a colour that
// names no system colour, with `customColors`, its frame placed by
// ColorDialog::placeOnMonitor() on the monitor of the active window. Nothing when the user
// cancels.
std::optional<ColorChoice> chooseColor(
    ColorValue initial, const ColorDialog::CustomColors &customColors);
