// The desktop's own colour picker, where the session keeps the screen from programs.
#pragma once

#include "controls/ColorValue.h"

#include <QObject>

class QWidget;

// Takes a right press on the preview instead of the screen sampling, and answers with the
// pixel the user chose in the desktop's picker.
class DesktopColorPicker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The picker this platform's desktops may have (a Wayland session's portal), owned by
    // `parent`; null where there is none, and the screen is always read.
    static DesktopColorPicker *create(QObject *parent);

    // Starts finding out whether the desktop can pick, once; nothing is asked before.
    virtual void askSupport() = 0;
    // For a right press on the preview: true when the desktop is to pick, false when the
    // screen is to be read instead.
    virtual bool takesPress() = 0;
    // For the release of that press: the desktop's picker opens over `window`'s desktop.
    virtual void pickOnRelease(const QWidget &window) = 0;

Q_SIGNALS:
    // The user chose a pixel: its colour as the desktop gave it.
    void colorPicked(ColorValue color);
    // A press the picker took, still held, cannot be served after all. The press is the
    // screen's now.
    void pressDeclined();
};
