/*
 * Gives one line edit a proxy style that draws its panel through the base style once and, while
 * the panel's Look stays the same, copies a kept image of it instead. drawPrimitive() compares the
 * current Look with m_keptLook; on a mismatch it paints normally and, when copyable(), records the
 * look in m_toKeep and queues keepLook(). keepLook() captures the parent's background plus the
 * panel only if the look is still the one recorded, and m_keepPending keeps at most one capture
 * queued.
 */
#include "controls/LineEditPanelCopy.h"

#include "controls/PaintCopy.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>

void LineEditPanelCopy::keepFor(QLineEdit &edit)
{
    const QStyle *application = QApplication::style();
    if (!copiesMatch(*application))
        return;
    // A second instance made by name, since the proxy takes ownership of its base and the
    // application's own style must stay where it is; a name that yields another class would not
    // draw as the application does, so the edit keeps its style.
    QStyle *base = QStyleFactory::create(application->name());
    if (!base)
        return;
    if (base->metaObject() != application->metaObject()) {
        delete base;
        return;
    }
    edit.setStyle(new LineEditPanelCopy(base, edit));
}

LineEditPanelCopy::LineEditPanelCopy(QStyle *base, QLineEdit &edit)
    : QProxyStyle(base)
    , m_edit(&edit)
{
    // setStyle() does not give the edit ownership of the style; being its child does.
    setParent(&edit);
}

LineEditPanelCopy::Look LineEditPanelCopy::lookOf(const QStyleOptionFrame &option) const
{
    Look look;
    look.option = option;
    look.ratio = m_edit->devicePixelRatioF();
    look.place = m_edit->pos();
    if (const QWidget *parent = m_edit->parentWidget()) {
        look.parentSize = parent->size();
        look.parentPalette = parent->palette().cacheKey();
        look.background = parent->palette().brush(parent->backgroundRole());
    }
    return look;
}

bool LineEditPanelCopy::same(const Look &one, const Look &other)
{
    const QStyleOptionFrame &a = one.option;
    const QStyleOptionFrame &b = other.option;
    // Palettes are compared by cacheKey, which changes when a palette's contents change; any
    // differing field forces a fresh paint.
    return one.ratio == other.ratio && one.place == other.place
        && one.parentSize == other.parentSize && one.parentPalette == other.parentPalette
        && one.background == other.background && a.rect == b.rect && a.state == b.state
        && a.direction == b.direction && a.palette.cacheKey() == b.palette.cacheKey()
        && a.lineWidth == b.lineWidth && a.midLineWidth == b.midLineWidth
        && a.features == b.features && a.frameShape == b.frameShape;
}

bool LineEditPanelCopy::copyable(const Look &look) const
{
    // The copy holds the parent's painting beneath, over the window's background, as it
    // shows where the window paints one plain colour behind the parent.
    const QWidget *window = m_edit->window();
    return m_edit->parentWidget() && paintsAtWholeDevicePixels(*m_edit)
        && look.background.style() == Qt::SolidPattern
        && look.background == window->palette().brush(window->backgroundRole());
}

void LineEditPanelCopy::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    // Other elements, other widgets, painting onto another device (a render into an image), or an
    // edit already destroyed (m_edit is a QPointer) get the plain drawing.
    if (element != PE_PanelLineEdit || !frame || !m_edit || widget != m_edit
        || painter->device() != m_edit) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const Look look = lookOf(*frame);
    if (!m_kept.isNull() && same(look, m_keptLook)) {
        painter->drawImage(frame->rect.topLeft(), m_kept);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (!copyable(look))
        return;
    m_kept = QImage();
    m_toKeep = look;
    // A capture already queued reads m_toKeep when it runs, so it takes this newer look.
    if (m_keepPending)
        return;
    m_keepPending = true;
    // A widget renders nothing while a window paints: after this paint, then.
    QMetaObject::invokeMethod(
        const_cast<LineEditPanelCopy *>(this), &LineEditPanelCopy::keepLook, Qt::QueuedConnection);
}

void LineEditPanelCopy::keepLook()
{
    m_keepPending = false;
    QWidget *parent = m_edit ? m_edit->parentWidget() : nullptr;
    // The look is taken again: if the edit moved, resized or changed state since the paint,
    // nothing is kept and a later paint queues another capture.
    if (!parent || !m_edit->isVisible() || !same(lookOf(m_toKeep.option), m_toKeep))
        return;
    const Look look = m_toKeep;
    // Physical pixels: a 100 by 20 edit at ratio 1.5 gives a 150 by 30 image.
    QImage kept(m_edit->size() * look.ratio, QImage::Format_RGB32);
    kept.setDevicePixelRatio(look.ratio);
    // Without DrawChildren, neither the edit nor its siblings are rendered; the edit's geometry in
    // the parent lands at the image's origin.
    parent->render(&kept, QPoint(), QRegion(m_edit->geometry()), QWidget::DrawWindowBackground);
    QPainter painter(&kept);
    QProxyStyle::drawPrimitive(PE_PanelLineEdit, &look.option, &painter, m_edit);
    painter.end();
    m_kept = std::move(kept);
    m_keptLook = look;
}
