#include "controls/Hint.h"

#include <QCursor>
#include <QEvent>
#include <QToolTip>
#include <QWidget>

Hint::Hint(QWidget *widget, int pauseMs, int displayMs)
    : QObject(widget)
    , m_widget(widget)
    , m_displayTime(displayMs)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(pauseMs);
    connect(&m_pause, &QTimer::timeout, this, &Hint::show);
    // Hover events reach the widget's filters even without mouse tracking.
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
}

bool Hint::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Qt's own timing; ours shows the text.
        return true;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // Every move restarts the pause: the hint waits until the pointer rests.
        if (!m_shownThisVisit)
            m_pause.start();
        break;
    case QEvent::HoverLeave:
        m_shownThisVisit = false;
        cancel();
        break;
    case QEvent::MouseButtonPress:
        // A click ends the hint for this visit.
        m_shownThisVisit = true;
        cancel();
        break;
    case QEvent::Hide:
        m_shownThisVisit = false;
        cancel();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void Hint::show()
{
    if (!m_widget->isVisible() || m_widget->toolTip().isEmpty())
        return;
    m_shownThisVisit = true;
    QToolTip::showText(
        QCursor::pos(), m_widget->toolTip(), m_widget, m_widget->rect(), m_displayTime);
}

void Hint::cancel()
{
    m_pause.stop();
    if (QToolTip::isVisible() && QToolTip::text() == m_widget->toolTip())
        QToolTip::hideText();
}
