#include "controls/ColorDialog.h"

#include "controls/SystemColors.h"
#include "controls/WindowFrame.h"

#include <QApplication>
#include <QColorDialog>
#include <QScreen>

namespace {

void place(QColorDialog &dialog)
{
    const QWidget *active = QApplication::activeWindow();
    standOver(dialog, active);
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
