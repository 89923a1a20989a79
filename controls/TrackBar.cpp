#include "TrackBar.h"

TrackBar::TrackBar(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    connect(this, &QAbstractSlider::actionTriggered, this, &TrackBar::onUserAction);
    connect(this, &QAbstractSlider::valueChanged, this, &TrackBar::changed);
}

void TrackBar::onUserAction()
{
    // actionTriggered comes before the new position is applied: sliderPosition() holds it,
    // value() does not yet. Apply it now so the handler reads the new position, and the
    // setValue() that QAbstractSlider makes next finds nothing to do.
    const int newPosition = sliderPosition();
    if (newPosition == value())
        Q_EMIT changed();
    else
        setValue(newPosition);
}
