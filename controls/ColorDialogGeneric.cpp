// Qt's own colour dialog. Qt keeps the dialog's custom colours process-wide, changes them as
// soon as the user does, and writes them to its own settings file (kept off disk at start-up
// by keepQtSettingsOffDisk()): the component's are handed over and taken back around each
// opening.
#include "controls/ColorDialogPlatform.h"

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
    placeFrame(dialog,
        [monitor](const QSize &frame) { return ColorDialog::placeOnMonitor(monitor, frame); });
}

} // namespace

std::optional<ColorChoice> chooseColor(
    ColorValue initial, const ColorDialog::CustomColors &customColors)
{
    for (int index = 0; index < ColorDialog::CustomColorCount; ++index)
        QColorDialog::setCustomColor(index, toQColor(customColors.at(std::size_t(index))));

    // Owned by the application, not by a window: modal to all of them.
    QColorDialog dialog;
    // A desktop theme could otherwise put its own dialog in place of Qt's.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setCurrentColor(toQColor(initial));
    place(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;

    const QColor chosen = dialog.selectedColor();
    ColorChoice choice { RGB(chosen.red(), chosen.green(), chosen.blue()), customColors };
    for (int index = 0; index < ColorDialog::CustomColorCount; ++index) {
        const QColor custom = QColorDialog::customColor(index);
        ColorValue &kept = choice.customColors.at(std::size_t(index));
        // A colour the user left alone keeps its value, an unset one stays unset.
        if (custom.rgb() != toQColor(kept).rgb())
            kept = RGB(custom.red(), custom.green(), custom.blue());
    }
    return choice;
}
