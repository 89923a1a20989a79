#include "base/BaseChanges.h"

#include "base/BaseList.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

std::string_view keyOf(QByteArrayView text)
{
    return std::string_view(text.data(), std::size_t(text.size()));
}

// A quick first look that rules out nearly every entry whose text was never deleted.
class Sieve {
public:
    void add(QByteArrayView text) { m_bits.set(slotOf(text)); }
    bool mayHold(QByteArrayView text) const { return m_bits.test(slotOf(text)); }

private:
    static std::size_t slotOf(QByteArrayView text)
    {
        quint64 head = 0;
        if (!text.isEmpty())
            std::memcpy(&head, text.data(), std::size_t(std::min<qsizetype>(text.size(), 8)));
        return std::size_t(((head ^ quint64(text.size())) * 0x9E3779B97F4A7C15u) >> 52);
    }

    std::bitset<4096> m_bits;
};

} // namespace

void BaseChanges::added(QByteArrayView text)
{
    m_changes.push_back({ text.toByteArray(), -1 });
}

void BaseChanges::deleted(QByteArrayView text, int rank)
{
    m_changes.push_back({ text.toByteArray(), rank });
}

BaseList BaseChanges::appliedTo(BaseList file) const
{
    const int fileEntries = file.RowCount() - 1;
    // Entries are numbered from 0: the file's first, then the additions in order. For each
    // text this run deleted, where its entries stand (in increasing order) as the replay goes.
    std::unordered_map<std::string_view, std::vector<int>> places;
    Sieve sieve;
    for (const Change &change : m_changes) {
        if (change.rank >= 0) {
            places.try_emplace(keyOf(change.text));
            sieve.add(change.text);
        }
    }
    if (!places.empty()) {
        for (int entry = 0; entry < fileEntries; ++entry) {
            const QByteArrayView text = file.cellText(1, entry + 1);
            if (!sieve.mayHold(text))
                continue;
            const auto found = places.find(keyOf(text));
            if (found != places.end())
                found->second.push_back(entry);
        }
    }

    std::vector<bool> struck(static_cast<std::size_t>(fileEntries));
    for (const Change &change : m_changes) {
        const auto found = places.find(keyOf(change.text));
        if (change.rank < 0) {
            if (found != places.end())
                found->second.push_back(file.RowCount() - 1);
            file.setRowCount(file.RowCount() + 1);
            file.setCellText(1, file.RowCount() - 1, change.text);
            struck.push_back(false);
            continue;
        }
        std::vector<int> &entries = found->second;
        if (entries.empty())
            continue;
        const auto gone = entries.begin()
            + std::min(std::ptrdiff_t(change.rank), std::ptrdiff_t(entries.size()) - 1);
        struck[std::size_t(*gone)] = true;
        entries.erase(gone);
    }
    file.dropEntries(struck);
    return file;
}
