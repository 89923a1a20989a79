// Writes the program's icon resource at build time: an .ico file holding the window icon's
// squares drawn at each size given, each image stored as PNG, which Windows reads in icon
// files at every size.
#include "editor/Glyphs.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QList>

#include <cstdio>

namespace {

// The icon directory, one 16-byte entry per image, then the images.
QByteArray iconFile(const QList<QByteArray> &pngs, const QList<int> &sides)
{
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    constexpr quint16 iconType = 1;
    out << quint16(0) << iconType << quint16(pngs.size());
    constexpr qsizetype headerSize = 6;
    constexpr qsizetype entrySize = 16;
    quint32 offset = quint32(headerSize + entrySize * pngs.size());
    for (qsizetype index = 0; index < pngs.size(); ++index) {
        // A side of 256 is written as 0; the colour count, 0, means more than 256 colours.
        const auto side = quint8(sides[index] % 256);
        constexpr quint16 planes = 1;
        constexpr quint16 bitsPerPixel = 32;
        out << side << side << quint8(0) << quint8(0) << planes << bitsPerPixel
            << quint32(pngs[index].size()) << offset;
        offset += quint32(pngs[index].size());
    }
    for (const QByteArray &png : pngs)
        file += png;
    return file;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fputs("usage: tintora_icon_resource <file.ico> <size>...\n", stderr);
        return 2;
    }
    QList<QByteArray> pngs;
    QList<int> sides;
    for (int index = 2; index < argc; ++index) {
        const int side = QByteArray(argv[index]).toInt();
        QByteArray png;
        QBuffer buffer(&png);
        if (side <= 0 || side > 256 || !buffer.open(QIODevice::WriteOnly)
            || !programIconImage(side)
                    .convertToFormat(QImage::Format_ARGB32)
                    .save(&buffer, "PNG")) {
            std::fprintf(stderr, "tintora_icon_resource: no icon of %s pixels\n", argv[index]);
            return 1;
        }
        pngs.append(png);
        sides.append(side);
    }
    const QByteArray contents = iconFile(pngs, sides);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()
        || !file.flush()) {
        std::fprintf(stderr, "tintora_icon_resource: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
