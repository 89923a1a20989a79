// This run's own changes to the colour base, and how they apply to a base file that another
// copy of the program (or anyone) has changed since this run last read or wrote it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

class BaseList;

// The entries this run added and deleted, in the order it did so. An entry is known by its
// text alone, so equal entries are told apart by their order only: a deletion remembers how
// many entries of the same text stood above the deleted one (its rank).
//
// Applied to a file's entries, the changes are replayed in order:
// - an addition appends its text at the end;
// - a deletion removes the entry of its text with its rank, counted among the entries of that
//   text as the replay has them so far; where there are fewer of them now, the last one; where
//   there is none (someone else deleted it already), nothing.
// Replayed on the entries this run started from, the changes give this run's list exactly.
// So an addition that this run deleted again leaves the file as it is, as to that text, and of
// two equal entries of which one was deleted, one stays.
class BaseChanges {
public:
    void added(QByteArrayView text);
    void deleted(QByteArrayView text, int rank);

    bool isEmpty() const { return m_changes.empty(); }
    void clear() { m_changes.clear(); }

    // The entries of `file` with the changes replayed on them. Costs a pass over the file's
    // entries when something was deleted, and one more when something is to go.
    BaseList appliedTo(BaseList file) const;

private:
    struct Change {
        QByteArray text;
        int rank = -1; // -1 for an addition
    };
    std::vector<Change> m_changes;
};
