// Feeds random bytes to the base file reader through files in memory, read in pieces of a
// size the input chooses. Checks the entries against a second, byte-at-a-time reader, and
// that saving them and loading the saved file gives the same entries again.
#include "base/BaseFile.h"
#include "base/BaseList.h"
#include "tests/support/FileLayerDoubles.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The reading rules one byte at a time, sharing nothing with the block reader.
QList<QByteArray> referenceEntries(QByteArrayView bytes)
{
    QList<QByteArray> entries;
    QByteArray line;
    bool inLine = false;
    bool skipping = false;
    for (const char c : bytes) {
        if (!inLine && c == 26)
            return entries;
        inLine = true;
        if (c == '\n') {
            entries.append(line);
            line.clear();
            inLine = skipping = false;
        } else if (skipping || c == '\r') {
            continue;
        } else if (c == 26) {
            skipping = true;
        } else {
            line.append(c);
        }
    }
    if (inLine)
        entries.append(line);
    return entries;
}

QList<QByteArray> entriesOf(const BaseList &list)
{
    QList<QByteArray> entries;
    for (int row = 1; row < list.RowCount(); ++row)
        entries.append(list.cellText(1, row).toByteArray());
    return entries;
}

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_basefile: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString path = QStringLiteral("base.txt");
    const QString savedPath = QStringLiteral("saved.txt");
    MemoryFiles files;
    // The first byte picks the read size: 1 to 16 bytes, or whole blocks.
    files.chunkSize = data[0] < 240 ? 1 + data[0] % 16 : BaseReadBlock;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    files.files.insert(path, bytes);

    BaseList list;
    loadBase(list, path, files);
    const QList<QByteArray> entries = entriesOf(list);
    require(entries == referenceEntries(bytes), "entries differ from the reference reader");
    require(list.titleRowFixed() == !entries.isEmpty(), "title row fixed after an empty load");

    saveBase(list, savedPath, files);
    QByteArray expected;
    for (const QByteArray &entry : entries)
        expected += entry + "\r\n";
    require(files.files.value(savedPath) == expected, "saved bytes are not the entries");

    BaseList again;
    loadBase(again, savedPath, files);
    require(entriesOf(again) == entries, "save then load changed the entries");
    require(files.openFiles == 0, "a file was left open");
    return 0;
}
