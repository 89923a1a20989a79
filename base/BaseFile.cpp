#include "base/BaseFile.h"

#include "base/BaseList.h"
#include "base/BaseMerge.h"
#include "base/ContentHash.h"
#include "base/Cp1251.h"
#include "base/LineReader.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Reads the entries of a whole file into `store`, the bytes read into `hash` where one is
// given; stops where byte 26 ends the file.
template <typename Store> void readEntries(InputFile &file, Store store, ContentHash *hash)
{
    LineReader reader(std::move(store));
    const auto block = std::make_unique_for_overwrite<char[]>(BaseReadBlock);
    for (;;) {
        const qsizetype got = file.read(block.get(), BaseReadBlock);
        if (got == 0) {
            reader.finish();
            return;
        }
        if (hash)
            hash->add(QByteArrayView(block.get(), got));
        if (!reader.feed(block.get(), block.get() + got))
            return;
    }
}

// Entries into a new file, each followed by CR LF, handed over in blocks.
class EntryWriter {
public:
    explicit EntryWriter(OutputFile &file)
        : m_file(file)
        , m_block(std::make_unique_for_overwrite<char[]>(BaseWriteBlock))
    {
    }

    void add(QByteArrayView entry)
    {
        if (m_used + entry.size() + 2 > BaseWriteBlock) {
            flush();
            if (entry.size() + 2 > BaseWriteBlock) {
                write(entry);
                write("\r\n");
                return;
            }
        }
        std::copy_n(entry.data(), entry.size(), m_block.get() + m_used);
        std::memcpy(m_block.get() + m_used + entry.size(), "\r\n", 2);
        m_used += entry.size() + 2;
    }

    FileFingerprint commit()
    {
        flush();
        return { m_file.commit(), m_hash.value() };
    }

private:
    void flush()
    {
        if (m_used > 0)
            write(QByteArrayView(m_block.get(), m_used));
        m_used = 0;
    }
    void write(QByteArrayView bytes)
    {
        m_file.write(bytes);
        m_hash.add(bytes);
    }

    OutputFile &m_file;
    ContentHash m_hash;
    std::unique_ptr<char[]> m_block;
    qsizetype m_used = 0;
};

} // namespace

QString baseFilePath()
{
    return executableFolder() + QStringLiteral("/base.txt");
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
    // colour code takes 8 bytes of the file. Some room to spare for what the run adds, or a
    // merge puts in, costs address space only until it is used.
    const qsizetype size = file->sizeHint();
    list.reserve(list.RowCount() + size / 8 + size / 512 + 16, size);
    readEntries(
        *file,
        [&list](QByteArrayView line) {
            list.setRowCount(list.RowCount() + 1);
            list.setCellText(1, list.RowCount() - 2, line);
        },
        &hash);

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
    EntryWriter writer(*file);
    for (int row = 1; row < list.RowCount(); ++row)
        writer.add(list.cellText(1, row));
    return writer.commit();
}

FileFingerprint saveMerged(
    BaseMerge &merge, const BaseList &list, const QString &path, FileLayer &files)
{
    const std::unique_ptr<InputFile> file = files.openInput(path);
    // A line takes 7 bytes of the file at least, if it is a colour code.
    merge.reserve(file->sizeHint() / 7 + 16);
    readEntries(
        *file, [&merge](QByteArrayView entry) { merge.see(entry); }, nullptr);
    merge.align();

    file->rewind();
    const std::unique_ptr<OutputFile> output = files.createOutput(path);
    EntryWriter writer(*output);
    readEntries(
        *file,
        [&merge, &writer](QByteArrayView entry) {
            if (merge.keep(entry))
                writer.add(entry);
        },
        nullptr);
    file->close();
    if (merge.addOurs()) {
        for (int row = merge.firstAdded(); row < list.RowCount(); ++row)
            writer.add(list.cellText(1, row));
    }
    return writer.commit();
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
