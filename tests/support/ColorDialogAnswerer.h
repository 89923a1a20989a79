// The colour dialog the program opens answered, whichever the platform gives: Qt's own, or
// that of Windows (ChooseColorW), which Qt does not see.
#pragma once

#include <QColor>

#include <memory>

// While it lives, each colour dialog that opens is set to `color` and confirmed with OK.
class ColorDialogAnswerer {
public:
    explicit ColorDialogAnswerer(QColor color);
    ~ColorDialogAnswerer();
    ColorDialogAnswerer(const ColorDialogAnswerer &) = delete;
    ColorDialogAnswerer &operator=(const ColorDialogAnswerer &) = delete;

    // How many dialogs it has answered.
    int answered() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
