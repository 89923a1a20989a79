// A platform's own way to the screen, where Qt's grab of the screen is slower or inexact.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <memory>

class QWidget;

// Works in physical pixels of the virtual desktop, as the platform itself counts them.
class NativeScreen {
public:
    virtual ~NativeScreen() = default;

    // The platform's own way where Qt runs on a platform that has one; null elsewhere, and
    // the screen is then read through Qt.
    static std::unique_ptr<NativeScreen> open();

    // What read() can read of `desktop` (every screen's physical pixels, as Qt tells them);
    // empty when it reads nothing, and Qt's grab serves instead.
    virtual QRect readableArea(const QRect &desktop) = 0;
    // `area` lies within readableArea(); null when the platform refuses it.
    virtual QImage read(const QRect &area) = 0;
    // Moves the pointer by `step` physical pixels, as the mouse would.
    virtual void movePointer(QPoint step) = 0;
    // Leaves `window`, a top-level window of the program's own, out of what read() sees,
    // wherever it goes, where the platform can; false where it cannot.
    virtual bool keepOutOfReads(QWidget &) { return false; }
};
