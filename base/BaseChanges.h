// This run's own changes to the colour base, relative to the entries it last loaded or wrote.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// The list of a run is always the entries it last matched the base file with (the loaded
// entries), less the ones it deleted, followed by the entries it added and kept: "Добавить
// текущий" appends and "Удалить" removes. So the changes are just which loaded entries are
// gone, each known by its place among the loaded entries, and how many entries at the end of
// the list are this run's own. A merge (see BaseMerge) compares what this run loaded, what it
// made of it and what the file holds now, entry by entry.
class BaseChanges {
public:
    struct Deleted {
        int loaded; // its index among the loaded entries, from 0
        QByteArray text;
    };

    // A loaded entry deleted: the `survivor`-th (from 0) of the loaded entries still listed.
    void deletedLoaded(int survivor, QByteArrayView text);
    void added() { ++m_added; }
    // One of this run's additions deleted again.
    void deletedAdded() { --m_added; }
    // The list was cut to `entries` entries from its end.
    void cutTo(int entries)
    {
        if (m_added > entries)
            m_added = entries > 0 ? entries : 0;
    }

    // The loaded entries this run deleted, in the order of the loaded list.
    const std::vector<Deleted> &deleted() const { return m_deleted; }
    // How many entries at the end of the list this run added.
    int addedEntries() const { return m_added; }

    bool isEmpty() const { return m_deleted.empty() && m_added == 0; }
    void clear();

private:
    std::vector<Deleted> m_deleted;
    int m_added = 0;
};
