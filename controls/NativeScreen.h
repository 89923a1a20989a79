// A platform's own way to the screen, where Qt's grab of the screen is slower or inexact.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <memory>

class QWindow;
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
    // Each of `areas` as read() gives it, read in this order; a platform that can asks for
    // all of them at once, which then costs about what one read does.
    virtual QList<QImage> readTogether(const QList<QRect> &areas)
    {
        QList<QImage> images;
        for (const QRect &area : areas)
            images.push_back(read(area));
        return images;
    }
    // Moves the pointer by `step` physical pixels, as the mouse would.
    virtual void movePointer(QPoint step) = 0;
    // The program has just moved or resized `window`, a window of its own that it places
    // itself (the magnifier); a platform that tells Qt of every change on its own may leave
    // out the news of this one, which Qt made itself.
    virtual void placedOwnWindow(const QWindow &) { }
    // Leaves `window`, a top-level window of the program's own, out of what read() sees,
    // wherever it goes, where the platform can; false where it cannot.
    virtual bool keepOutOfReads(QWidget &) { return false; }
};
