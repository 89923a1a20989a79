/*
 * When a modal window shows, grabs end and each ModalInterruptible widget is told, either from an
 * application-wide filter on Show events or by a direct call.
 */
#include "controls/ModalCapture.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

void releaseGrabs()
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWidget *grabber = QWidget::keyboardGrabber())
        grabber->releaseKeyboard();
}

void interruptForModal()
{
    releaseGrabs();
    // Every live widget is checked; a class takes part by inheriting ModalInterruptible.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *interruptible = dynamic_cast<ModalInterruptible *>(widget))
            interruptible->interruptedByModal();
    }
}

ModalCaptureGuard::ModalCaptureGuard(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool ModalCaptureGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    const auto *shown = static_cast<QWidget *>(watched);
    if (!shown->isWindow() || !shown->isModal())
        return false;
    interruptForModal();
    // The Show event still reaches the window.
    return false;
}
