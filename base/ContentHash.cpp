/*
 * Hashes a byte stream in 32-byte stripes over four lanes; add() keeps any tail shorter than a
 * stripe in m_pending, so pieces of any size give the same lanes, and value() folds the lanes, the
 * total length and the pending bytes into one result without changing the state, so adding can go
 * on afterwards.
 */
#include "base/ContentHash.h"

#include <algorithm>
#include <cstring>

namespace {

quint64 rotated(quint64 value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

quint64 word(const char *bytes)
{
    quint64 value;
    // Reads eight unaligned bytes in the machine's byte order, so the value depends on that order.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

quint64 ContentHash::mixed(quint64 lane, quint64 value)
{
    return rotated(lane + value * Prime2, 31) * Prime1;
}

void ContentHash::add(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    m_length += quint64(bytes.size());
    if (m_pendingSize > 0) {
        // Example: with 20 bytes pending and a 50-byte piece, 12 complete a stripe, one more
        // stripe follows and 6 stay pending.
        const qsizetype taken = std::min<qsizetype>(end - p, 32 - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, p, std::size_t(taken));
        m_pendingSize += taken;
        p += taken;
        if (m_pendingSize < 32)
            return;
        stripe(m_pending);
        m_pendingSize = 0;
    }
    for (; end - p >= 32; p += 32)
        stripe(p);
    // Under 32 bytes remain and m_pending is empty here, so they always fit.
    std::memcpy(m_pending, p, std::size_t(end - p));
    m_pendingSize = end - p;
}

void ContentHash::stripe(const char *bytes)
{
    // Four independent lanes keep the multiplier busy.
    for (std::size_t lane = 0; lane < 4; ++lane)
        m_lanes[lane] = mixed(m_lanes[lane], word(bytes + 8 * lane));
}

quint64 ContentHash::value() const
{
    quint64 hash = rotated(m_lanes[0], 1) + rotated(m_lanes[1], 7) + rotated(m_lanes[2], 12)
        + rotated(m_lanes[3], 18);
    for (const quint64 lane : m_lanes)
        hash = (hash ^ mixed(0, lane)) * Prime1 + Prime3;
    hash += m_length;
    qsizetype at = 0;
    for (; at + 8 <= m_pendingSize; at += 8)
        hash = rotated(hash ^ mixed(0, word(m_pending + at)), 27) * Prime1 + Prime3;
    for (; at < m_pendingSize; ++at)
        hash = rotated(hash ^ (quint64(quint8(m_pending[at])) * Prime2), 11) * Prime1;
    hash ^= hash >> 33;
    hash *= Prime2;
    hash ^= hash >> 29;
    hash *= Prime3;
    return hash ^ (hash >> 32);
}
