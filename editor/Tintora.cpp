// Tintora: a colour picker for web authors.
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The title names the task bar button and captions the about box and the error box.
    // Not the display name: on X11 Qt would append that to every window title.
    QApplication::setApplicationName(QStringLiteral("Tintora"));
    // The desktop entry's name, which Wayland takes as the window's app id. X11 matches the
    // entry by its StartupWMClass, the window class Qt takes from the application name.
    QGuiApplication::setDesktopFileName(QStringLiteral(TINTORA_APP_ID));

    TForm1 form1;
    Form1 = &form1;
    TForm2 form2;
    Form2 = &form2;

    form1.show();
    return application.exec();
}
