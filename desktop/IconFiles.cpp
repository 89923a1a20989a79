// Writes the program's icon files at build time, drawn from the squares the window icon is
// drawn from: <folder>/<size>x<size>/apps/<name>.png for each size given, and a scalable
// <folder>/scalable/apps/<name>.svg.
#include "editor/Glyphs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The squares of the 16-pixel icon in a 16 by 16 view box: scaled by whole numbers the edges
// stay on pixels, so the SVG drawn at 32 or 256 pixels is the PNG of that size.
QByteArray scalableIcon()
{
    constexpr int side = 16;
    QByteArray svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                    "height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
                                    "  <rect width=\"%1\" height=\"%1\" fill=\"#000000\"/>\n")
                         .arg(side)
                         .toUtf8();
    for (const IconSquare &square : programIconSquares(side)) {
        svg += QStringLiteral(
            "  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                   .arg(square.rect.x())
                   .arg(square.rect.y())
                   .arg(square.rect.width())
                   .arg(square.rect.height())
                   .arg(square.color.name())
                   .toUtf8();
    }
    svg += "</svg>\n";
    return svg;
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size()
        && file.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fputs("usage: tintora_icon_files <folder> <name> <size>...\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    const auto fail = [](const QString &path) {
        std::fprintf(stderr, "tintora_icon_files: cannot write %s\n", qPrintable(path));
        return 1;
    };

    for (int index = 3; index < argc; ++index) {
        const int side = QByteArray(argv[index]).toInt();
        const QString sized = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(side);
        const QString path = sized + u'/' + name + u".png"_s;
        if (side <= 0 || !QDir().mkpath(sized) || !programIconImage(side).save(path, "PNG"))
            return fail(path);
    }
    const QString scalable = folder + u"/scalable/apps"_s;
    const QString path = scalable + u'/' + name + u".svg"_s;
    if (!QDir().mkpath(scalable) || !writeFile(path, scalableIcon()))
        return fail(path);
    return 0;
}
