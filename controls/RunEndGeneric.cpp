// Platforms whose display, if it can go at all, ends the run by exit(): nothing to watch.
#include "controls/RunEnd.h"

void ExitHook::watchDisplay(bool) { }
