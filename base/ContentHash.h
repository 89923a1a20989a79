// The content hash by which a save tells whether the base file changed within one clock tick.
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// A fast, non-cryptographic 64-bit hash of a byte stream; the value does not depend on how
// the stream is cut into pieces.
class ContentHash {
public:
    void add(QByteArrayView bytes);
    quint64 value() const;

private:
    static constexpr quint64 Prime1 = 0x9E3779B185EBCA87u;
    static constexpr quint64 Prime2 = 0xC2B2AE3D27D4EB4Fu;
    static constexpr quint64 Prime3 = 0x165667B19E3779F9u;
    static constexpr quint64 Prime4 = 0x85EBCA77C2B2AE63u;

    static quint64 mixed(quint64 lane, quint64 value);
    void stripe(const char *bytes);

    quint64 m_lanes[4] = { Prime1, Prime2, Prime3, Prime4 };
    char m_pending[32] = {};
    qsizetype m_pendingSize = 0;
    quint64 m_length = 0;
};
