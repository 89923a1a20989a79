#include "ColorSwatch.h"

#include "ColorContrast.h"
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
    const QColor colour = toQColor(resolveColor(m_color));
    painter.fillRect(event->rect(), colour);
    if (!hasFocus())
        return;
    // The focus cue: a dotted rectangle just inside the edge, in black or white, whichever
    // shows on the colour. Every other pixel keeps the colour, and so does the edge.
    const QRect cue = rect().adjusted(FocusCueInset, FocusCueInset, -FocusCueInset, -FocusCueInset);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(blackOrWhiteAgainst(colour), Qt::Dense4Pattern));
    painter.drawRect(cue.left(), cue.top(), cue.width(), 1);
    painter.drawRect(cue.left(), cue.bottom(), cue.width(), 1);
    painter.drawRect(cue.left(), cue.top(), 1, cue.height());
    painter.drawRect(cue.right(), cue.top(), 1, cue.height());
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
