// Windows' colour dialog, answered from within its own message loop, where Qt's timers still
// run: its red, green and blue fields typed into, then OK.
#include "tests/support/ColorDialogAnswerer.h"
#include "tests/support/DesktopToolsWin.h"

#include <QTimer>

#include <windows.h>

#include <colordlg.h>

struct ColorDialogAnswerer::Data {
    QColor color;
    QTimer timer;
    HWND last = nullptr;
    int answered = 0;
};

ColorDialogAnswerer::ColorDialogAnswerer(QColor color)
    : d(std::make_unique<Data>())
{
    d->color = color;
    QObject::connect(&d->timer, &QTimer::timeout, [this] {
        const HWND dialog = shownColorDialog();
        if (!dialog || dialog == d->last)
            return;
        d->last = dialog;
        ++d->answered;
        SetDlgItemInt(dialog, COLOR_RED, UINT(d->color.red()), FALSE);
        SetDlgItemInt(dialog, COLOR_GREEN, UINT(d->color.green()), FALSE);
        SetDlgItemInt(dialog, COLOR_BLUE, UINT(d->color.blue()), FALSE);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
            reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    });
    d->timer.start(20);
}

ColorDialogAnswerer::~ColorDialogAnswerer() = default;

int ColorDialogAnswerer::answered() const
{
    return d->answered;
}
