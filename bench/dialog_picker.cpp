// Qt's own colour dialog picking from the screen, as a peer for pick_probe: the dialog is
// shown and its "Pick Screen Color" button pressed, so that every pointer move shows the
// pixel under the pointer in the dialog's colour swatch until a button is released.
// Tells on standard output "window <id> swatch <x> <y>" (the swatch's centre in the screen's
// physical pixels) once it picks.
#include <QApplication>
#include <QColorDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QColorDialog dialog;
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setCurrentColor(Qt::black);
    // Clear of where the probe moves the pointer, on a screen at any scale.
    dialog.move(600, 40);
    dialog.show();

    QPushButton *pick = nullptr;
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text().remove(u'&') == QStringLiteral("Pick Screen Color"))
            pick = button;
    }
    QWidget *swatch = nullptr;
    for (QWidget *child : dialog.findChildren<QWidget *>()) {
        if (qstrcmp(child->metaObject()->className(), "QColorShowLabel") == 0)
            swatch = child;
    }
    if (!pick || !swatch) {
        std::fprintf(stderr, "dialog_picker: no pick button or swatch in the dialog\n");
        return 1;
    }
    QTimer::singleShot(300, &dialog, [&] {
        pick->click();
        const qreal ratio = dialog.devicePixelRatio();
        const QPoint centre = swatch->mapToGlobal(swatch->rect().center());
        const QPoint corner = dialog.screen()->geometry().topLeft();
        std::printf("window 0x%llx swatch %d %d\n", static_cast<unsigned long long>(dialog.winId()),
            corner.x() + qRound((centre.x() - corner.x()) * ratio),
            corner.y() + qRound((centre.y() - corner.y()) * ratio));
        std::fflush(stdout);
    });
    return application.exec();
}
