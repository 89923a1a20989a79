// A modal window takes over the mouse and the keyboard: whatever a press started elsewhere
// ends when it appears.
#pragma once

#include <QObject>

// Ends the mouse grab and the keyboard grab, whoever holds them.
void releaseGrabs();

// A modal window that Qt does not show itself (the colour dialog of Windows), which no guard
// sees appear, is about to appear: ends the grabs and has each ModalInterruptible widget let
// go, as a guard does for the application's own modal windows.
void interruptForModal();

// A widget holding something a press started (a dragged thumb, a held press on a track) whose
// release will go to the modal window instead.
class ModalInterruptible {
public:
    virtual ~ModalInterruptible() = default;
    // A modal window has just appeared: let go now, as the release would have.
    virtual void interruptedByModal() = 0;
};

// While it lives, every modal window that appears in the application (the standard error
// box, the colour dialog, the about box, the base window) first ends the mouse grab and the
// keyboard grab, whoever holds them, and then has each ModalInterruptible widget let go, before
// the window shows. Several guards at a time do no harm.
class ModalCaptureGuard : public QObject {
public:
    explicit ModalCaptureGuard(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
