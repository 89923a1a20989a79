#include "base/BaseList.h"

#include "base/Cp1251.h"

#include <algorithm>
#include <cstdint>

BaseList::BaseList()
    : m_rows(1)
{
}

void BaseList::setRowCount(int count)
{
    const auto entries = std::size_t(std::max(count, 1) - 1);
    for (auto row = m_rows.begin() + qsizetype(std::min(entries, m_rows.size()));
         row != m_rows.end(); ++row)
        m_unusedBytes += row->length;
    m_rows.resize(entries);
    m_changes.cutTo(int(entries));
    rowsChanged();
}

void BaseList::setCellText(int column, int row, QByteArrayView text)
{
    if (row == 0) {
        (column == 0 ? m_colorTitle : m_codeTitle) = text.toByteArray();
        return;
    }
    Q_ASSERT(column == 1);
    if (column != 1 || row < 0 || row >= RowCount())
        return;
    // Compared as addresses: pointers into different arrays have no order in C++.
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    const auto pool = reinterpret_cast<std::uintptr_t>(m_pool.data());
    if (!m_pool.empty() && at >= pool && at < pool + m_pool.size()) {
        setCellText(column, row, text.toByteArray()); // the pool may move under the view
        return;
    }
    Slot &slot = m_rows[std::size_t(row - 1)];
    if (text.size() <= slot.length) {
        std::copy(text.begin(), text.end(), m_pool.begin() + slot.offset);
        m_unusedBytes += slot.length - text.size();
    } else {
        // A longer text goes to the end of the pool, so no other row moves.
        m_unusedBytes += slot.length;
        slot.offset = qsizetype(m_pool.size());
        m_pool.insert(m_pool.end(), text.begin(), text.end());
    }
    slot.length = text.size();
    compactIfWasteful();
}

void BaseList::setCurrentRow(int row)
{
    const int first = m_titleRowFixed ? 1 : 0;
    m_currentRow = std::clamp(row, first, std::max(first, RowCount() - 1));
}

void BaseList::reserve(qsizetype entries, qsizetype textBytes)
{
    m_rows.reserve(std::size_t(entries));
    m_pool.reserve(std::size_t(textBytes));
}

void BaseList::addCurrent(const QString &codeFieldText)
{
    setRowCount(RowCount() + 1);
    setCellText(1, RowCount() - 1, Cp1251::encode(codeFieldText));
    m_changes.added();
}

void BaseList::DeleteBaseRow(int row)
{
    if (row < 1)
        return;
    if (m_rows.empty()) {
        setRowCount(0);
        return;
    }
    // Copying each following text up one row and dropping the last row comes to cutting
    // this row out; a row past the end just shortens the list.
    const int entry = std::min(row, RowCount() - 1) - 1;
    const auto cut = m_rows.begin() + entry;
    const int loadedRows = int(m_rows.size()) - m_changes.addedEntries();
    if (entry < loadedRows)
        m_changes.deletedLoaded(entry, QByteArrayView(m_pool.data() + cut->offset, cut->length));
    else
        m_changes.deletedAdded();

    m_unusedBytes += cut->length;
    m_rows.erase(cut);
    rowsChanged();
}

void BaseList::editEntries(const std::vector<int> &dropped, const std::vector<Insertion> &inserted)
{
    const std::size_t before = m_rows.size();
    // Dropping first, front to back, never writes over a row not yet moved; inserting then,
    // back to front, neither. Each insertion's row is counted afresh past the dropped ones.
    std::vector<std::size_t> insertAt;
    insertAt.reserve(inserted.size());
    auto droppedBefore = dropped.begin();
    for (const Insertion &insertion : inserted) {
        while (droppedBefore != dropped.end() && *droppedBefore < insertion.beforeRow)
            ++droppedBefore;
        insertAt.push_back(
            std::size_t(insertion.beforeRow - 1 - (droppedBefore - dropped.begin())));
    }
    if (!dropped.empty()) {
        std::size_t kept = 0;
        auto next = dropped.begin();
        for (std::size_t entry = 0; entry < before; ++entry) {
            if (next != dropped.end() && std::size_t(*next - 1) == entry) {
                m_unusedBytes += m_rows[entry].length;
                ++next;
            } else {
                m_rows[kept++] = m_rows[entry];
            }
        }
        m_rows.resize(kept);
    }
    if (!inserted.empty()) {
        std::vector<Slot> slots;
        slots.reserve(inserted.size());
        for (const Insertion &insertion : inserted) {
            slots.push_back({ qsizetype(m_pool.size()), insertion.text.size() });
            m_pool.insert(m_pool.end(), insertion.text.begin(), insertion.text.end());
        }
        std::size_t from = m_rows.size();
        m_rows.resize(from + inserted.size());
        std::size_t to = m_rows.size();
        for (std::size_t i = inserted.size(); i-- > 0;) {
            while (from > insertAt[i])
                m_rows[--to] = m_rows[--from];
            m_rows[--to] = slots[i];
        }
    }
    rowsChanged();
}

std::size_t BaseList::memoryBytes() const
{
    return m_pool.capacity() + m_rows.capacity() * sizeof(Slot)
        + std::size_t(m_colorTitle.capacity() + m_codeTitle.capacity());
}

void BaseList::rowsChanged()
{
    if (RowCount() == 1)
        m_titleRowFixed = false;
    setCurrentRow(m_currentRow);
    compactIfWasteful();
}

// Rewriting the pool once half of it is unused keeps every change linear overall.
void BaseList::compactIfWasteful()
{
    if (m_unusedBytes < 4096 || m_unusedBytes * 2 < qsizetype(m_pool.size()))
        return;
    std::vector<char> pool;
    pool.reserve(m_pool.size() - std::size_t(m_unusedBytes));
    for (Slot &slot : m_rows) {
        const auto from = m_pool.begin() + slot.offset;
        slot.offset = qsizetype(pool.size());
        pool.insert(pool.end(), from, from + slot.length);
    }
    m_pool.swap(pool);
    m_unusedBytes = 0;
}
