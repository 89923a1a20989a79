/*
 * Fills the widget with one colour, resolved through resolveColor() before painting, and passes
 * its mouse and key input on as signals for the editor. A dotted cue marks keyboard focus. The
 * first swatch built installs an accessibility factory that presents every swatch as a button, and
 * setColor() and setAccessibleCaption() keep its accessible name current.
 */
#include "controls/ColorSwatch.h"

#include "codes/unitColor2Hex.h"
#include "controls/ColorContrast.h"
#include "controls/SystemColors.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

// The press action queues pressed() instead of emitting it, so doAction() returns to the assistive
// technology before any handler runs, a modal dialog included. Other actions go to the base class.
class AccessibleSwatch : public QAccessibleWidget {
public:
    explicit AccessibleSwatch(ColorSwatch *swatch)
        : QAccessibleWidget(swatch, QAccessible::Button)
    {
    }

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << pressAction();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        QMetaObject::invokeMethod(
            static_cast<ColorSwatch *>(widget()), &ColorSwatch::pressed, Qt::QueuedConnection);
    }
};

// Answers only for the ColorSwatch class name and returns null otherwise, which leaves other
// objects to other factories.
QAccessibleInterface *accessibleSwatch(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(ColorSwatch::staticMetaObject.className()))
        return new AccessibleSwatch(static_cast<ColorSwatch *>(object));
    return nullptr;
}

} // namespace

ColorSwatch::ColorSwatch(QWidget *parent)
    : QFrame(parent)
{
    // The static's initialiser runs once, in the first constructor, so the factory is installed
    // once however many swatches are built.
    static const bool accessible = (QAccessible::installFactory(accessibleSwatch), true);
    Q_UNUSED(accessible);
    setFrameShape(QFrame::NoFrame);
    // paintEvent() fills its whole region, so Qt need not clear the background first.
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
    nameAfterColor();
}

void ColorSwatch::setColorAtOnce(ColorValue color)
{
    // Checked here as well, because otherwise repaint() would run even when setColor() changed
    // nothing.
    if (color == m_color)
        return;
    setColor(color);
    repaint();
}

void ColorSwatch::setAccessibleCaption(const QString &caption)
{
    m_caption = caption;
    nameAfterColor();
}

void ColorSwatch::nameAfterColor()
{
    // Without a caption the accessible name is left as it is.
    if (m_caption.isEmpty())
        return;
    const QColor shown = toQColor(resolveColor(m_color));
    setAccessibleName(m_caption + u' ' + Color2Hex(shown.red(), shown.green(), shown.blue()));
}

void ColorSwatch::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QColor color = toQColor(resolveColor(m_color));
    painter.fillRect(event->rect(), color);
    if (!hasFocus())
        return;
    // The focus cue: a dotted rectangle just inside the edge, in black or white, whichever
    // shows on the colour. Every other pixel keeps the colour, and so does the edge.
    const QRect cue = rect().adjusted(FocusCueInset, FocusCueInset, -FocusCueInset, -FocusCueInset);
    // For a 40 by 20 swatch the cue spans x 2 to 37 and y 2 to 17. It is drawn as four strips one
    // pixel wide with no pen, so the pattern brush alone sets the dotted pixels.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(blackOrWhiteAgainst(color), Qt::Dense4Pattern));
    painter.drawRect(cue.left(), cue.top(), cue.width(), 1);
    painter.drawRect(cue.left(), cue.bottom(), cue.width(), 1);
    painter.drawRect(cue.left(), cue.top(), 1, cue.height());
    painter.drawRect(cue.right(), cue.top(), 1, cue.height());
}

void ColorSwatch::mousePressEvent(QMouseEvent *event)
{
    // Accepted, so the press stays with the swatch rather than going on to its parent.
    event->accept();
    const QPoint position = event->position().toPoint();
    Q_EMIT mouseDown(event->button(), event->modifiers(), position.x(), position.y());
}

void ColorSwatch::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    const QPoint position = event->position().toPoint();
    Q_EMIT mouseMove(event->modifiers(), position.x(), position.y());
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const QPoint position = event->position().toPoint();
    Q_EMIT mouseUp(event->button(), event->modifiers(), position.x(), position.y());
}

void ColorSwatch::keyPressEvent(QKeyEvent *event)
{
    // The signal comes first; the base handler then treats the key as it would for any widget.
    Q_EMIT keyDown(event->key(), event->modifiers());
    QFrame::keyPressEvent(event);
}
