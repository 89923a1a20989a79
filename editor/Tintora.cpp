// Tintora: a colour picker for web authors.
#include "RunEnd.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The title names the task bar button and captions the about box and the error box.
    // Not the display name: on X11 Qt would append that to every window title.
    QApplication::setApplicationName(QStringLiteral("Tintora"));

    TForm1 form1;
    Form1 = &form1;
    TForm2 form2;
    Form2 = &form2;

    // A run that ends without the main window closing saves the base as closing would.
    const ExitHook displayGone([] { Form1->saveBaseAtEnd(); });
    const TerminationSignals terminated([] { Form1->saveBaseAtEnd(); });

    form1.show();
    return application.exec();
}
