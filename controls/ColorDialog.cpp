#include "ColorDialog.h"

#include "SystemColors.h"
#include "WindowFrame.h"

#include <QApplication>
#include <QColorDialog>
#include <QScreen>
#include <QSettings>

namespace {

// Qt's colour dialog reads its custom colours from the user's "QtProject" settings and
// writes them back whenever a dialog is destroyed. The program keeps no settings: point
// Qt's settings at a place that can be neither read nor created.
void keepQtSettingsOffDisk()
{
    const QString nowhere = QStringLiteral("/dev/null/");
    for (QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat }) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
        QSettings::setPath(format, QSettings::SystemScope, nowhere);
    }
}

void place(QColorDialog &dialog)
{
    const QWidget *active = QApplication::activeWindow();
    const QScreen *screen = active ? active->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect monitor = screen->availableGeometry();
    dialog.adjustSize();
    dialog.createWinId();
    placeFrame(dialog, [monitor](const QSize &frame) {
        return monitor.topLeft()
            + QPoint(
                (monitor.width() - frame.width()) / 2, (monitor.height() - frame.height()) / 3);
    });
}

} // namespace

ColorDialog::ColorDialog(QObject *parent)
    : QObject(parent)
{
    m_customColors.fill(UnsetCustomColor);
    keepQtSettingsOffDisk();
}

bool ColorDialog::execute()
{
    for (int index = 0; index < CustomColorCount; ++index)
        QColorDialog::setCustomColor(index, toQColor(customColor(index)));

    // Owned by the application, not by a window: modal to all of them.
    QColorDialog dialog;
    // A desktop theme could otherwise put its own dialog in place of Qt's.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setCurrentColor(toQColor(resolveColor(m_color)));
    place(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;

    const QColor chosen = dialog.selectedColor();
    m_color = RGB(chosen.red(), chosen.green(), chosen.blue());
    for (int index = 0; index < CustomColorCount; ++index) {
        const QColor custom = QColorDialog::customColor(index);
        // A colour the user left alone keeps its value, an unset one stays unset.
        if (custom.rgb() != toQColor(customColor(index)).rgb())
            setCustomColor(index, RGB(custom.red(), custom.green(), custom.blue()));
    }
    return true;
}
