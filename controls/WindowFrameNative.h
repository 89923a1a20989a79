// Between WindowFrame.cpp and a platform's own placement of a window by its frame.
#pragma once

#include "controls/WindowFrame.h"

#include <QMargins>
#include <QRect>

// The client rectangle that puts the frame `frame` around `window` where `place` says.
QRect clientForFrame(const QWidget &window, const QMargins &frame, const FramePlace &place);

// Places `window` by the frame the platform will draw, where the platform tells it before the
// window appears; false where it has no such way, and what Qt knows of the frame serves.
bool placeFrameNatively(QWidget &window, const FramePlace &place);
