// Qt's settings files in a folder that cannot be.
#include "controls/QtStartup.h"

#include <QSettings>

void keepQtSettingsOffDisk()
{
    // A file taken as a folder: nothing can be read there or created beneath it.
    const QString nowhere = QStringLiteral("/dev/null/");
    for (QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat }) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
        QSettings::setPath(format, QSettings::SystemScope, nowhere);
    }
}
