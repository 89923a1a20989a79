// Colour values that name a system colour, and their resolution to a real colour.
#pragma once

#include "controls/ColorValue.h"

#include <QString>

// What a pixel that cannot be read comes back as: all bits set, which also names system
// colour 255.
inline constexpr ColorValue InvalidColor = 0xFFFFFFFFu;

// A value with the top bit set names a system colour by its low byte.
constexpr bool isSystemColor(ColorValue value)
{
    return (value & 0x80000000u) != 0;
}

// The colour shown for system colour `index`, from the platform's own table where it has one
// (Windows: GetSysColor()); elsewhere the indexes the program can meet map to the application
// palette. An index the table lacks is black.
ColorValue systemColor(int index);

// A system colour replaced by the colour it names; every other value unchanged.
ColorValue resolveColor(ColorValue value);

// The colour code of a value, resolved first: what the editor writes into the code field.
QString codeOf(ColorValue value);
