// Splitting the bytes of the base file into its entries, block by block.
#pragma once

#include <QByteArrayView>

#include <cstring>
#include <utility>
#include <vector>

// Splits the bytes of the base file into lines. A line ends at LF; every CR is dropped (one
// before LF ends the line with it, a lone one is dropped by the rules). Byte 26 at the start
// of a line ends the file; inside a line it ends the line's text and the rest is skipped.
template <typename Store> class LineReader {
public:
    explicit LineReader(Store store)
        : m_store(std::move(store))
    {
    }

    // Returns false once byte 26 has ended the file.
    bool feed(const char *p, const char *end)
    {
        while (p != end) {
            if (m_skipping) {
                const auto *lf = static_cast<const char *>(std::memchr(p, '\n', end - p));
                if (!lf)
                    return true;
                p = lf + 1;
                endLine();
                continue;
            }
            if (!m_inLine) {
                if (*p == 26)
                    return false;
                m_inLine = true;
            }
            const char *stop = p;
            while (stop != end && *stop != '\n' && *stop != '\r' && *stop != 26)
                ++stop;
            if (stop != end && *stop == '\n' && m_line.empty()) {
                // The common case: a whole line inside the block, stored without a copy.
                m_store(QByteArrayView(p, stop - p));
                m_inLine = false;
                p = stop + 1;
                continue;
            }
            m_line.insert(m_line.end(), p, stop);
            if (stop == end)
                return true;
            p = stop + 1;
            if (*stop == '\n')
                endLine();
            else if (*stop == 26)
                m_skipping = true;
        }
        return true;
    }

    // A last line without a line end still counts.
    void finish()
    {
        if (m_inLine)
            endLine();
    }

private:
    void endLine()
    {
        m_store(QByteArrayView(m_line.data(), qsizetype(m_line.size())));
        m_line.clear();
        m_inLine = false;
        m_skipping = false;
    }

    Store m_store;
    std::vector<char> m_line; // a line not yet ended, when it spans blocks or loses bytes
    bool m_inLine = false;
    bool m_skipping = false;
};
