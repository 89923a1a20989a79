// Platforms where Qt knows a window's frame before the window appears.
#include "controls/WindowFrameNative.h"

bool placeFrameNatively(QWidget &, const FramePlace &)
{
    return false;
}
