// The system's own table of colours.
#include "controls/SystemColors.h"

#include <windows.h>

ColorValue systemColor(int index)
{
    // A COLORREF is a colour value; GetSysColor() gives 0 for an index it does not know.
    return ColorValue(GetSysColor(index));
}
