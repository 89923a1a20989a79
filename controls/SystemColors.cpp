/*
 * Replaces a value that names a system colour by the colour it names, and gives any value's colour
 * code.
 */
#include "controls/SystemColors.h"

#include "codes/unitColor2Hex.h"

ColorValue resolveColor(ColorValue value)
{
    if (!isSystemColor(value))
        return value;
    return systemColor(int(value & 0xFF));
}

QString codeOf(ColorValue value)
{
    const ColorValue resolved = resolveColor(value);
    return Color2Hex(redOf(resolved), greenOf(resolved), blueOf(resolved));
}
