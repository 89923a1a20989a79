#include "controls/TrackBar.h"

#include "controls/PaintCopy.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStylePainter>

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

void TrackBar::paintEvent(QPaintEvent *event)
{
    if (tickPosition() == NoTicks || !copiesMatch(*style()) || !paintsAtWholeDevicePixels(*this)) {
        QSlider::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    // In the style's own order: the groove, the tick marks, the handle over them.
    option.subControls = QStyle::SC_SliderGroove;
    painter.drawComplexControl(QStyle::CC_Slider, option);
    painter.drawImage(QPoint(0, 0), tickMarks(option, devicePixelRatioF()));
    option.subControls = QStyle::SC_SliderHandle;
    painter.drawComplexControl(QStyle::CC_Slider, option);
}

const QImage &TrackBar::tickMarks(const QStyleOptionSlider &option, qreal ratio)
{
    TickLook look { option, style(), ratio };
    look.option.subControls = QStyle::SC_SliderTickmarks;
    if (!m_ticks.isNull() && sameTicks(look, m_ticksLook))
        return m_ticks;
    m_ticks = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_ticks.setDevicePixelRatio(ratio);
    m_ticks.fill(Qt::transparent);
    QStylePainter painter(&m_ticks, this);
    painter.drawComplexControl(QStyle::CC_Slider, look.option);
    m_ticksLook = look;
    return m_ticks;
}

bool TrackBar::sameTicks(const TickLook &one, const TickLook &other)
{
    // Everything the tick marks are drawn from; not the position, which moves only the handle.
    const QStyleOptionSlider &a = one.option;
    const QStyleOptionSlider &b = other.option;
    return one.style == other.style && one.ratio == other.ratio && a.rect == b.rect
        && a.state == b.state && a.direction == b.direction
        && a.palette.cacheKey() == b.palette.cacheKey() && a.orientation == b.orientation
        && a.minimum == b.minimum && a.maximum == b.maximum && a.tickPosition == b.tickPosition
        && a.tickInterval == b.tickInterval && a.upsideDown == b.upsideDown
        && a.singleStep == b.singleStep && a.pageStep == b.pageStep
        && a.subControls == b.subControls && a.activeSubControls == b.activeSubControls;
}
