/*
 * Keeps the pixels that lay beneath a window's recent places, so that an image later read of an
 * area can be patched with them. cover() records a new place and keeps only the parts of older
 * places outside it. leave() marks the current place as left. patch() first drops places left more
 * than KeptAfterLeaving ago, then copies each kept overlap into the read image.
 */
#include "controls/Underlays.h"

#include <QRegion>

#include <algorithm>
#include <cstring>

namespace {

void copyRows(const QImage &from, QPoint fromCorner, QImage &to, QPoint toCorner, QSize size)
{
    // Every image here is RGB32, four bytes per pixel, so each row copies width times four bytes.
    const auto bytes = size_t(size.width()) * sizeof(QRgb);
    for (int row = 0; row < size.height(); ++row) {
        std::memcpy(to.scanLine(toCorner.y() + row) + toCorner.x() * sizeof(QRgb),
            from.constScanLine(fromCorner.y() + row) + fromCorner.x() * sizeof(QRgb), bytes);
    }
}

} // namespace

void Underlays::cover(const QRect &area, QImage beneath, qint64 now)
{
    // A missing or wrongly sized image becomes black, so kept pixels always match their area's
    // size.
    if (beneath.size() != area.size()) {
        beneath = QImage(area.size(), QImage::Format_RGB32);
        beneath.fill(Qt::black);
    }
    patch(beneath, area, now);
    // The new place holds what lies beneath it now, so of every place kept only what lies
    // outside it stays: the places never overlap, and of the place the window leaves a move
    // of a few pixels keeps a strip of a few pixels.
    std::vector<Underlay> kept;
    for (Underlay &place : m_kept) {
        // A place still covered counts as left now; a place left earlier keeps its time.
        const qint64 leftAt = place.leftAt < 0 ? now : place.leftAt;
        for (const QRect &part : QRegion(place.area).subtracted(area)) {
            kept.push_back({ part,
                part == place.area ? std::move(place.pixels)
                                   : place.pixels.copy(part.translated(-place.area.topLeft())),
                leftAt });
        }
    }
    m_kept = std::move(kept);
    m_kept.push_back({ area, std::move(beneath) });
    // Only the newest MostKept places stay, and the oldest are dropped first.
    if (m_kept.size() > size_t(MostKept))
        m_kept.erase(m_kept.begin(), m_kept.end() - MostKept);
}

void Underlays::leave(qint64 now)
{
    if (covering())
        m_kept.back().leftAt = now;
}

bool Underlays::covering() const
{
    return !m_kept.empty() && m_kept.back().leftAt < 0;
}

QRect Underlays::coveredArea() const
{
    return covering() ? m_kept.back().area : QRect();
}

void Underlays::patch(QImage &read, const QRect &area, qint64 now)
{
    forgetExpired(now);
    if (read.size() != area.size())
        return;
    if (read.format() != QImage::Format_RGB32)
        read.convertTo(QImage::Format_RGB32);
    for (const Underlay &kept : m_kept) {
        const QRect overlap = kept.area.intersected(area);
        if (overlap.isEmpty())
            continue;
        copyRows(kept.pixels, overlap.topLeft() - kept.area.topLeft(), read,
            overlap.topLeft() - area.topLeft(), overlap.size());
    }
}

void Underlays::forgetExpired(qint64 now)
{
    // A negative leftAt marks the place still covered, and such a place never expires.
    std::erase_if(m_kept, [now](const Underlay &kept) {
        return kept.leftAt >= 0 && now - kept.leftAt > KeptAfterLeaving;
    });
}
