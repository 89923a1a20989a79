// Qt's settings out of the registry, and their files in a folder that cannot be.
#include "controls/QtStartup.h"

#include <QSettings>

#include <vector>

#include <windows.h>

namespace {

// The program's own file, which exists as long as it runs.
QString programFile()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length < path.size())
            return QString::fromWCharArray(path.data(), int(length));
        path.resize(path.size() * 2);
    }
}

} // namespace

void keepQtSettingsOffDisk()
{
    // Qt's native format here is the registry, which has no path to turn away: settings made
    // in the default format go to files instead, and those files into the program's own file
    // taken as a folder, where nothing can be read or created. Settings made with an
    // organisation's name, or in the native format by name, still reach the registry; Qt's
    // colour dialog, which makes its settings so, is not used on Windows.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    const QString nowhere = programFile() + u'/';
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, nowhere);
}
