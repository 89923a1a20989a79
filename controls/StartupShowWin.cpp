// The show command Windows hands the program in its start-up information. Qt shows a window
// as its own state says and never asks, so the program asks itself.
#include "controls/StartupShow.h"

#include <windows.h>

StartupShow requestedStartupShow()
{
    STARTUPINFOW info = {};
    info.cb = sizeof info;
    GetStartupInfoW(&info);
    if (!(info.dwFlags & STARTF_USESHOWWINDOW))
        return StartupShow::Normal;
    switch (info.wShowWindow) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        return StartupShow::Minimized;
    case SW_SHOWMAXIMIZED:
        return StartupShow::Maximized;
    default:
        return StartupShow::Normal;
    }
}
