#include "base/BaseFile.h"

#include "base/BaseList.h"
#include "base/ContentHash.h"
#include "base/Cp1251.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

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

} // namespace

QString baseFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/base.txt");
}

bool baseFileExists(const QString &path)
{
    return QFileInfo(path).isFile();
}

FileFingerprint loadBase(BaseList &list, const QString &path, FileLayer &files)
{
    list.setCellText(1, 1, {});
    list.setRowCount(2);

    const std::unique_ptr<InputFile> file = files.openInput(path);
    FileFingerprint fingerprint { file->stamp(), 0 };
    ContentHash hash;
    // Growing a list of a million entries step by step would cost more than reading it; a
    // colour code takes 8 bytes of the file.
    const qsizetype size = file->sizeHint();
    list.reserve(list.RowCount() + size / 8, size);
    LineReader reader([&list](QByteArrayView line) {
        list.setRowCount(list.RowCount() + 1);
        list.setCellText(1, list.RowCount() - 2, line);
    });
    const auto block = std::make_unique_for_overwrite<char[]>(BaseReadBlock);
    for (;;) {
        const qsizetype got = file->read(block.get(), BaseReadBlock);
        if (got == 0) {
            reader.finish();
            break;
        }
        hash.add(QByteArrayView(block.get(), got));
        if (!reader.feed(block.get(), block.get() + got))
            break;
    }

    list.setRowCount(list.RowCount() - 1);
    file->close();

    list.setCellText(0, 0, Cp1251::encode(u"Цвет"));
    list.setCellText(1, 0, Cp1251::encode(u"Код"));
    list.setColumnWidth(1, 80);
    // After a byte 26 the rest is not read: the hash then differs from the whole file's, and
    // the next save takes the file for changed, which costs a merge and loses nothing.
    fingerprint.contentHash = hash.value();
    return fingerprint;
}

FileFingerprint saveBase(const BaseList &list, const QString &path, FileLayer &files)
{
    const std::unique_ptr<OutputFile> file = files.createOutput(path);
    ContentHash hash;
    QByteArray block;
    block.reserve(BaseWriteBlock + 64);
    for (int row = 1; row < list.RowCount(); ++row) {
        block.append(list.cellText(1, row));
        block.append("\r\n", 2);
        if (block.size() >= BaseWriteBlock) {
            file->write(block);
            hash.add(block);
            block.resize(0);
        }
    }
    if (!block.isEmpty()) {
        file->write(block);
        hash.add(block);
    }
    return { file->commit(), hash.value() };
}

FileFingerprint fingerprintOf(const QString &path, FileLayer &files)
{
    const std::unique_ptr<InputFile> file = files.openInput(path);
    FileFingerprint fingerprint { file->stamp(), 0 };
    ContentHash hash;
    const auto block = std::make_unique_for_overwrite<char[]>(BaseReadBlock);
    while (const qsizetype got = file->read(block.get(), BaseReadBlock))
        hash.add(QByteArrayView(block.get(), got));
    file->close();
    fingerprint.contentHash = hash.value();
    return fingerprint;
}
