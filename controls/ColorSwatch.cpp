#include "ColorSwatch.h"

#include "SystemColors.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

ColorSwatch::ColorSwatch(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The right button is the swatch's own; no context menu, neither its nor its parent's.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void ColorSwatch::setColor(ColorValue color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), toQColor(resolveColor(m_color)));
}

void ColorSwatch::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT mouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void ColorSwatch::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT mouseMove(event->modifiers(), event->position().toPoint());
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT mouseUp(event->button(), event->modifiers(), event->position().toPoint());
}
