// Desktops whose screen every program may read: no picker of their own is needed.
#include "controls/DesktopColorPicker.h"

DesktopColorPicker *DesktopColorPicker::create(QObject *)
{
    return nullptr;
}
