#include "controls/TrackBar.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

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
    ++m_userActions;
    const int newPosition = sliderPosition();
    if (newPosition == value())
        Q_EMIT changed();
    else
        setValue(newPosition);
}

void TrackBar::cancelDrag()
{
    m_interrupted = true;
    letGo();
}

void TrackBar::letGo()
{
    setRepeatAction(SliderNoAction);
    // QSlider keeps what was pressed to itself; a release with no button held clears it.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QSlider::mouseReleaseEvent(&release);
    if (isSliderDown())
        setSliderDown(false);
}

void TrackBar::mousePressEvent(QMouseEvent *event)
{
    m_interrupted = false;
    // The whole control is the track: a press on the tick marks pages like one on the
    // groove, where the style would ignore it.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QStyle::SubControl hit = style()->hitTestComplexControl(
        QStyle::CC_Slider, &option, event->position().toPoint(), this);
    if (hit != QStyle::SC_None && hit != QStyle::SC_SliderTickmarks) {
        QSlider::mousePressEvent(event);
    } else {
        const QRect groove
            = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QPointF onGroove(event->position().x(), groove.center().y());
        QMouseEvent press(event->type(), onGroove, mapToGlobal(onGroove), event->button(),
            event->buttons(), event->modifiers(), event->pointingDevice());
        QSlider::mousePressEvent(&press);
        event->setAccepted(press.isAccepted());
    }
    // QSlider arms the page repeat and holds the thumb only after the step it takes on the
    // press, so a modal window shown by that step (the error box) let go too early.
    if (m_interrupted)
        letGo();
}

void TrackBar::mouseMoveEvent(QMouseEvent *event)
{
    const int actions = m_userActions;
    QSlider::mouseMoveEvent(event);
    // Each move of a dragged thumb is a scroll notification, also where it stays in place.
    if (isSliderDown() && m_userActions == actions)
        Q_EMIT changed();
}

void TrackBar::mouseReleaseEvent(QMouseEvent *event)
{
    const bool dragging = isSliderDown();
    const int actions = m_userActions;
    QSlider::mouseReleaseEvent(event);
    // Releasing the thumb ends the drag, which notifies once more.
    if (dragging && m_userActions == actions)
        Q_EMIT changed();
}
