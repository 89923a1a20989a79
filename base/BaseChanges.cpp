#include "BaseChanges.h"

#include "BaseList.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {

std::string_view keyOf(QByteArrayView text)
{
    return std::string_view(text.data(), std::size_t(text.size()));
}

} // namespace

void BaseChanges::added(QByteArrayView text)
{
    m_changes.push_back({ text.toByteArray(), -1 });
}

void BaseChanges::deleted(QByteArrayView text, int rank)
{
    m_changes.push_back({ text.toByteArray(), rank });
}

BaseList BaseChanges::appliedTo(const BaseList &file) const
{
    const int fileEntries = file.RowCount() - 1;
    // Entries are numbered from 0: the file's first, then the additions in order. For each
    // text this run deleted, where its entries stand (in increasing order) as the replay goes.
    std::unordered_map<std::string_view, std::vector<int>> places;
    for (const Change &change : m_changes) {
        if (change.rank >= 0)
            places.try_emplace(keyOf(change.text));
    }
    if (!places.empty()) {
        for (int entry = 0; entry < fileEntries; ++entry) {
            const auto found = places.find(keyOf(file.cellText(1, entry + 1)));
            if (found != places.end())
                found->second.push_back(entry);
        }
    }

    std::vector<const QByteArray *> additions;
    std::vector<bool> struck(static_cast<std::size_t>(fileEntries));
    for (const Change &change : m_changes) {
        const auto found = places.find(keyOf(change.text));
        if (change.rank < 0) {
            if (found != places.end())
                found->second.push_back(fileEntries + int(additions.size()));
            additions.push_back(&change.text);
            struck.push_back(false);
            continue;
        }
        std::vector<int> &entries = found->second;
        if (entries.empty())
            continue;
        const auto gone = entries.begin() + std::min(std::size_t(change.rank), entries.size() - 1);
        struck[std::size_t(*gone)] = true;
        entries.erase(gone);
    }

    const auto kept = std::count(struck.begin(), struck.end(), false);
    qsizetype bytes = 0;
    for (int entry = 0; entry < fileEntries; ++entry)
        bytes += file.cellText(1, entry + 1).size();
    for (const QByteArray *text : additions)
        bytes += text->size();

    BaseList merged;
    merged.reserve(qsizetype(kept), bytes);
    merged.setRowCount(1 + int(kept));
    int row = 1;
    for (std::size_t entry = 0; entry < struck.size(); ++entry) {
        if (struck[entry])
            continue;
        const int index = int(entry);
        merged.setCellText(1, row++,
            index < fileEntries ? file.cellText(1, index + 1)
                                : QByteArrayView(*additions[std::size_t(index - fileEntries)]));
    }
    return merged;
}
