// Qt's colour dialog, answered as it shows.
#include "tests/support/ColorDialogAnswerer.h"

#include "tests/support/ModalAnswerer.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>

// Holds the count and the ModalAnswerer; the answerer lives exactly as long as this object, so
// answering stops when it is destroyed.
struct ColorDialogAnswerer::Data {
    int answered = 0;
    std::unique_ptr<ModalAnswerer> answerer;
};

ColorDialogAnswerer::ColorDialogAnswerer(QColor color)
    : d(std::make_unique<Data>())
{
    d->answerer = std::make_unique<ModalAnswerer>([this, color](QWidget *modal) {
        // Modal widgets that are not a QColorDialog are left alone and are not counted.
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        if (!dialog)
            return;
        ++d->answered;
        dialog->setCurrentColor(color);
        // The colour is set before OK is clicked, so the dialog is confirmed with `color` as its
        // current colour.
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
}

ColorDialogAnswerer::~ColorDialogAnswerer() = default;

int ColorDialogAnswerer::answered() const
{
    return d->answered;
}
