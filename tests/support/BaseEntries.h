// For the tests of the colour base without windows: lists of entries, the file bytes they
// make, and the failure a call raises.
#pragma once

#include "base/BaseFile.h"
#include "base/BaseList.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

using Entries = QList<QByteArray>;

// The column-1 texts of the entry rows.
inline Entries entriesOf(const BaseList &list)
{
    Entries entries;
    for (int row = 1; row < list.RowCount(); ++row)
        entries.append(list.cellText(1, row).toByteArray());
    return entries;
}

inline BaseList listOf(const Entries &entries)
{
    BaseList list;
    list.setRowCount(int(entries.size()) + 1);
    for (int row = 1; row < list.RowCount(); ++row)
        list.setCellText(1, row, entries[row - 1]);
    return list;
}

// The entries as the base file holds them.
inline QByteArray fileBytes(const Entries &entries)
{
    QByteArray bytes;
    for (const QByteArray &entry : entries)
        bytes += entry + "\r\n";
    return bytes;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// The message of the IOError the call raises, or a null text when it raises none.
template <typename Run> QString failureOf(Run run)
{
    try {
        run();
    } catch (const IOError &error) {
        return error.message();
    }
    return {};
}
