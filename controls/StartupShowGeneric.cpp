// Platforms that hand a program no show command.
#include "controls/StartupShow.h"

StartupShow requestedStartupShow()
{
    return StartupShow::Normal;
}
