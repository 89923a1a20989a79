// How the program that started this one asked for its main window to be shown.
#pragma once

enum class StartupShow {
    Normal,
    Minimized, // a task bar button until the user restores it
    Maximized,
};

// On Windows every program is handed a show command (a shortcut's "Run: Minimized",
// start /min, /max); elsewhere there is none, and the window shows normally.
StartupShow requestedStartupShow();
