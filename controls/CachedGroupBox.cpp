/*
 * Paints through the style until a copy of the whole box can be kept, then serves later paints
 * from that copy. paintEvent compares the current Look with the kept one; on any difference it
 * paints normally and, where copying is allowed, queues keepLook, which renders the box into an
 * image once the paint has returned. m_keeping marks that render so its own paint goes to the
 * style, and m_keepPending keeps at most one keep queued.
 */
#include "controls/CachedGroupBox.h"

#include "controls/PaintCopy.h"

#include <QPaintEvent>
#include <QPainter>

CachedGroupBox::CachedGroupBox(const QString &title, QWidget *parent)
    : QGroupBox(title, parent)
{
}

CachedGroupBox::Look CachedGroupBox::lookNow()
{
    Look look;
    initStyleOption(&look.option);
    look.style = style();
    look.ratio = devicePixelRatioF();
    look.font = font();
    look.background = palette().brush(backgroundRole());
    return look;
}

bool CachedGroupBox::same(const Look &one, const Look &other)
{
    const QStyleOptionGroupBox &a = one.option;
    const QStyleOptionGroupBox &b = other.option;
    return one.style == other.style && one.ratio == other.ratio && one.font == other.font
        && one.background == other.background && a.rect == b.rect && a.state == b.state
        && a.direction == b.direction && a.palette.cacheKey() == b.palette.cacheKey()
        && a.text == b.text && a.textAlignment == b.textAlignment && a.textColor == b.textColor
        && a.lineWidth == b.lineWidth && a.midLineWidth == b.midLineWidth
        && a.features == b.features && a.subControls == b.subControls
        && a.activeSubControls == b.activeSubControls;
}

void CachedGroupBox::paintEvent(QPaintEvent *event)
{
    // The copy holds the window's background beneath, as it shows where the window paints
    // one plain colour behind the box.
    const QBrush windowBackground = window()->palette().brush(window()->backgroundRole());
    const Look look = lookNow();
    // The render keeps the window's background beneath the box, so a copy can only match where the
    // box's own background is solid and equal to the window's.
    const bool copyable = !m_keeping && copiesMatch(*look.style) && paintsAtWholeDevicePixels(*this)
        && look.background.style() == Qt::SolidPattern && look.background == windowBackground;
    if (!copyable || m_kept.isNull() || !same(look, m_keptLook)) {
        QGroupBox::paintEvent(event);
        if (copyable)
            keepLater();
        return;
    }
    QPainter painter(this);
    const QRect area = event->rect();
    // The source rectangle is in image pixels: an area at (10,20) of 30×40 at ratio 1.5 reads
    // (15,30) of 45×60.
    painter.drawImage(area.topLeft(), m_kept,
        QRectF(QPointF(area.topLeft()) * look.ratio, QSizeF(area.size()) * look.ratio));
}

void CachedGroupBox::keepLater()
{
    // Dropped at once so no stale copy is drawn before the new one is kept.
    m_kept = QImage();
    if (m_keepPending)
        return;
    m_keepPending = true;
    // A widget renders nothing while it paints: after this paint, then.
    QMetaObject::invokeMethod(this, &CachedGroupBox::keepLook, Qt::QueuedConnection);
}

void CachedGroupBox::keepLook()
{
    m_keepPending = false;
    // A hidden box keeps nothing; its next paint queues another keep.
    if (!isVisible())
        return;
    const Look look = lookNow();
    QImage kept(size() * look.ratio, QImage::Format_RGB32);
    kept.setDevicePixelRatio(look.ratio);
    m_keeping = true;
    render(&kept, QPoint(), QRegion(rect()), QWidget::DrawWindowBackground);
    m_keeping = false;
    m_kept = std::move(kept);
    m_keptLook = look;
}
