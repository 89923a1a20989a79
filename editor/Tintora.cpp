// Tintora: a colour picker for web authors.
#include "base/Unit2.h"
#include "controls/QtStartup.h"
#include "controls/RunEnd.h"
#include "controls/StartupShow.h"
#include "editor/Unit1.h"
#include "editor/Version.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The title names the task bar button and captions the about box and the error box.
    // Not the display name: on X11 Qt would append that to every window title.
    QApplication::setApplicationName(QStringLiteral("Tintora"));
    // The desktop entry's name, which Wayland takes as the window's app id. X11 matches the
    // entry by its StartupWMClass, the window class Qt takes from the application name.
    QGuiApplication::setDesktopFileName(QStringLiteral(TINTORA_APP_ID));
    // The program keeps no settings, but Qt's colour dialog would keep its custom colours in
    // the user's Qt settings file. The redirect holds for the whole process, so it is made
    // here, before anything can open Qt's settings, and not by the dialog component.
    keepQtSettingsOffDisk();
    // What Qt draws itself speaks the user's language; widgets take their texts when they
    // are made, so this comes before the first window.
    loadQtTranslations(QLocale::system());

    TForm1 form1;
    Form1 = &form1;
    TForm2 form2;
    Form2 = &form2;

    // A run that ends without the main window closing saves the base as closing would.
    const ExitHook displayGone([] { Form2->saveAtEnd(); });
    const TerminationSignals terminated([] { Form2->saveAtEnd(); });

    form1.showAsStarted(requestedStartupShow());
    return application.exec();
}
