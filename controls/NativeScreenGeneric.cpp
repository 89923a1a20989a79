// Platforms without a way to the screen of their own: Qt's grab serves.
#include "controls/NativeScreen.h"

std::unique_ptr<NativeScreen> NativeScreen::open()
{
    return nullptr;
}
