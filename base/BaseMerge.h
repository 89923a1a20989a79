// The three-way merge of the colour base: what this run loaded, what it made of it, and the
// file as another copy of the program (or anyone) has left it since.
#pragma once

#include "base/BaseList.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <vector>

// Lines the file's entries up with the entries this run loaded (the shortest edit script, as
// diff finds it, on a 32-bit key per entry, every pair it lines up compared in full later),
// so that it knows which loaded entries the other side kept, which it deleted, and which
// entries it added where. The merged list is then the file's entries, less the loaded ones
// that this run deleted and the other side kept (one both deleted is gone once), followed by
// this run's additions; where the other side's last additions are the very same entries in
// the same order, they are there once. A change that the file already shows is never made
// again, and nothing that neither side deleted is lost.
//
// The loaded entries are not kept: they are this run's list with the deleted ones put back
// (see BaseChanges). Besides the list it holds a 4-byte key and a bit per entry of the file,
// a bit per loaded entry, and the other side's additions.
//
// Use: see() every entry of the file in order, align(), then keep() every entry of the file
// again in order, which says whether the merged list has it, and addOurs() at the end, which
// says whether this run's additions follow. Finally applyTo() makes the list the merged list.
class BaseMerge {
public:
    // `ours` must stay unchanged until applyTo().
    explicit BaseMerge(const BaseList &ours);

    void reserve(qsizetype entries) { m_theirs.reserve(std::size_t(entries)); }
    void see(QByteArrayView entry);
    void align();
    bool keep(QByteArrayView entry);
    bool addOurs();

    // This run's additions: its list's entry rows from firstAdded() to the last.
    int firstAdded() const { return m_ours.RowCount() - m_ours.changes().addedEntries(); }

    // Makes `ours` the merged list, as keep() and addOurs() gave it, in place.
    void applyTo(BaseList &ours);

private:
    // What the entries are lined up by.
    static quint32 keyOf(QByteArrayView entry);

    struct Point {
        qsizetype x;
        qsizetype y;
    };
    struct Insertion {
        int beforeRow;
        qsizetype offset; // in m_insertedText
        qsizetype length;
    };

    // The loaded entries, by index from 0.
    QByteArrayView loaded(qsizetype index) const;
    bool same(qsizetype loadedIndex, qsizetype theirs) const
    {
        return keyOf(loaded(loadedIndex)) == m_theirs[std::size_t(theirs)];
    }
    void compare(qsizetype xoff, qsizetype xlim, qsizetype yoff, qsizetype ylim);
    bool onePass(qsizetype xoff, qsizetype xlim, qsizetype yoff, qsizetype ylim);
    Point split(qsizetype xoff, qsizetype xlim, qsizetype yoff, qsizetype ylim);
    // Whether this run deleted the next loaded entry.
    bool nextDeletedHere() const { return m_nextDeleted == m_next; }
    void stepPastDeleted();
    // The next loaded entry is passed: the other side deleted it, or has another in its place.
    void passLoaded();
    // The row of this run's list that the next loaded entry is, or comes before.
    int rowOfNext() const { return int(m_next - m_deletedBefore) + 1; }
    QByteArrayView insertedText(const Insertion &insertion) const
    {
        return QByteArrayView(m_insertedText.data() + insertion.offset, insertion.length);
    }

    const BaseList &m_ours;
    const std::vector<BaseChanges::Deleted> &m_deleted;
    qsizetype m_loadedCount;
    std::vector<quint32> m_theirs;    // the key of each entry of the file
    std::vector<bool> m_goneThere;    // of the loaded entries: not in the file
    std::vector<bool> m_newThere;     // of the file's entries: not among the loaded ones
    std::vector<qsizetype> m_forward; // the furthest place on each diagonal, for split()
    std::vector<qsizetype> m_backward;
    qsizetype m_budget = 0; // comparisons left before the rest counts as changed throughout

    // The second pass: the next loaded entry and the next entry of the file.
    qsizetype m_next = 0;
    qsizetype m_deletedBefore = 0; // of the loaded entries before m_next, those this run deleted
    qsizetype m_nextDeleted;       // the loaded index of the next of them from m_next on
    qsizetype m_theirsSeen = 0;
    std::vector<int> m_droppedRows;    // of this run's list: the other side deleted them
    std::vector<Insertion> m_inserted; // the other side's additions
    std::vector<char> m_insertedText;
    std::size_t m_lastAdditions = 0; // of m_inserted: the first after the last entry lined up
    bool m_addOurs = true;
};
