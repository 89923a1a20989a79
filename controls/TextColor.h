// Fixed text colours that stay readable whatever palette the desktop gives.
#pragma once

#include <QPalette>

class QWidget;

// Draws the widget's text (`role`: WindowText for labels and group captions, Text for
// edits) in `designed`, a colour chosen for light backgrounds. On a dark background (the
// widget's backgroundRole()) it keeps the hue but is made light enough to read (see
// textColorOn()); and again whenever the widget's palette changes, as it does when the
// application's palette or the desktop's colour scheme changes while the program runs.
void setReadableTextColor(QWidget *widget, QPalette::ColorRole role, const QColor &designed);
