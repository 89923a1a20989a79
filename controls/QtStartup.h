// What Qt itself is told once at start-up, before the program's first window.
#pragma once

class QLocale;
class QTranslator;

// Points Qt's settings at a place that can be neither read nor created, and on Windows away
// from the registry. The program keeps no settings, but Qt's colour dialog reads its custom
// colours from the user's "QtProject" settings and writes them back whenever a dialog goes
// away.
void keepQtSettingsOffDisk();

// Installs Qt's own translations (qtbase) for `locale`, so that what Qt draws itself (the
// colour dialog, the edits' stock menu) speaks the user's language. Key names stay as the
// program's menus show them ("Ctrl+D", "F2") in every language. Returns the translator,
// owned by the application, or nullptr when Qt has none for the locale.
QTranslator *loadQtTranslations(const QLocale &locale);
