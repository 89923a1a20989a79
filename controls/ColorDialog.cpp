/*
 * Holds the component's colour and custom colours and passes them through chooseColor.
 */
#include "controls/ColorDialog.h"

#include "controls/ColorDialogPlatform.h"
#include "controls/SystemColors.h"

ColorDialog::ColorDialog(QObject *parent)
    : QObject(parent)
{
    m_customColors.fill(UnsetCustomColor);
}

bool ColorDialog::execute()
{
    // Both fields change only on a confirmed choice; a cancel leaves them as they were.
    const std::optional<ColorChoice> chosen = chooseColor(resolveColor(m_color), m_customColors);
    if (!chosen)
        return false;
    m_color = chosen->color;
    m_customColors = chosen->customColors;
    return true;
}

QPoint ColorDialog::placeOnMonitor(const QRect &monitor, const QSize &frame)
{
    // A 1920×1080 monitor at (0,0) and a 400×300 frame give (760, 260).
    return monitor.topLeft()
        + QPoint((monitor.width() - frame.width()) / 2, (monitor.height() - frame.height()) / 3);
}
