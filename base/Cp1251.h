// Windows-1251, the ANSI code page the base file and the interface texts are kept in.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Cp1251 {

// The text the bytes stand for; the one byte the code page leaves undefined (0x98) gives U+FFFD.
QString decode(QByteArrayView bytes);

// One byte per character; a character the code page cannot hold becomes '?'.
QByteArray encode(QStringView text);

} // namespace Cp1251
