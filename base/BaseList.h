// The colour base in memory: the cell store of the base window's list StringGrid1.
#pragma once

#include "base/BaseChanges.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <vector>

// Row 0 is the title row; rows 1 to RowCount() - 1 are the entries, whose text sits in
// column 1 byte for byte as in the base file (Windows-1251). Column 0 holds text only in the
// title row. All entry texts share one byte pool, so a million entries cost a few bytes each,
// and every operation costs at most one pass over the rows.
class BaseList {
public:
    static constexpr int DefaultColumnWidth = 50;

    // As created: the title row and one empty entry row, which is current.
    BaseList();

    int RowCount() const { return 1 + int(m_rows.size()); }
    // Values of 0 or less give 1. Growing adds empty rows at the end, shrinking drops rows
    // from the end. The first time the count becomes 1 the title row stops being fixed,
    // for good, and becomes the current row. Like setCellText, it builds the list as loaded:
    // it is none of this run's changes (a row it drops that this run added is no longer one).
    void setRowCount(int count);

    // The text of a cell; empty outside the rows that exist. The view is valid until the
    // list next changes.
    QByteArrayView cellText(int column, int row) const
    {
        if (row == 0)
            return column == 0 ? m_colorTitle : m_codeTitle;
        if (column == 0 || row < 0 || row >= RowCount())
            return {};
        const Slot &slot = m_rows[std::size_t(row - 1)];
        return QByteArrayView(m_pool.data() + slot.offset, slot.length);
    }
    // Sets a cell of an existing row. Column 0 holds text only in the title row: nothing
    // writes the swatch cells of the entries.
    void setCellText(int column, int row, QByteArrayView text);

    // Makes room for that many entry rows and text bytes, so that a large load does not
    // keep growing the list.
    void reserve(qsizetype entries, qsizetype textBytes);

    bool titleRowFixed() const { return m_titleRowFixed; }

    int currentRow() const { return m_currentRow; }
    // Clamped to the rows that exist and can be selected (never the title row while fixed).
    void setCurrentRow(int row);

    int columnWidth(int column) const { return m_columnWidths[column == 0 ? 0 : 1]; }
    void setColumnWidth(int column, int width) { m_columnWidths[column == 0 ? 0 : 1] = width; }

    // "Добавить текущий": a new last entry holding the code field's text, untested.
    void addCurrent(const QString &codeFieldText);

    // Moves the entries below `row` up by one and drops the last row. Rows below 1 are left
    // alone: the title row never takes an entry's text, which would then be lost.
    void DeleteBaseRow(int row);

    // What addCurrent and DeleteBaseRow did since the list last matched the base file.
    const BaseChanges &changes() const { return m_changes; }
    // The list now matches the base file.
    void forgetChanges() { m_changes.clear(); }

    // An entry put in by editEntries: its text goes before entry row `beforeRow`, counted as
    // the rows stand before the edit (RowCount() puts it at the end).
    struct Insertion {
        int beforeRow;
        QByteArrayView text;
    };
    // Drops the entry rows `dropped` (increasing) and puts in `inserted` (by increasing
    // beforeRow, those before one row in their order), in two passes over the rows at most;
    // none of this run's changes. The title row and the column widths stay; the current row
    // keeps its index within the rows.
    void editEntries(const std::vector<int> &dropped, const std::vector<Insertion> &inserted);

    // Bytes held on the heap for the cells, for the memory budget of a large base.
    std::size_t memoryBytes() const;

private:
    struct Slot {
        qsizetype offset = 0;
        qsizetype length = 0;
    };

    void rowsChanged();
    void compactIfWasteful();

    QByteArray m_colorTitle;  // column 0 of row 0
    QByteArray m_codeTitle;   // column 1 of row 0
    std::vector<Slot> m_rows; // the column-1 texts of rows 1.. in m_pool
    std::vector<char> m_pool;
    qsizetype m_unusedBytes = 0; // pool bytes no row refers to any more
    BaseChanges m_changes;
    bool m_titleRowFixed = true;
    int m_currentRow = 1;
    int m_columnWidths[2] = { DefaultColumnWidth, DefaultColumnWidth };
};
