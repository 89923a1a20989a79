#include "base/BaseMerge.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The edit script is searched from both ends at once (Myers' middle snake, as in GNU diff).
// A split that would cost more edits than this takes the best place found so far instead,
// which may line up fewer entries, but never lines up unequal ones.
constexpr qsizetype MaxEditsPerSplit = 1024;
// Up to this many edits, one pass from the start keeps every round's frontier (a few MB at
// most) and reads the script back from it: the long runs of equal entries are compared once.
constexpr qsizetype MaxEditsInOnePass = 1024;
constexpr qsizetype Unreached = std::numeric_limits<qsizetype>::max();

} // namespace

BaseMerge::BaseMerge(const BaseList &ours)
    : m_ours(ours)
    , m_deleted(ours.changes().deleted())
    , m_loadedCount(qsizetype(ours.RowCount() - 1 - ours.changes().addedEntries())
          + qsizetype(ours.changes().deleted().size()))
    , m_nextDeleted(m_deleted.empty() ? m_loadedCount : m_deleted.front().loaded)
{
}

quint32 BaseMerge::keyOf(QByteArrayView entry)
{
    // Words read whole, the last one overlapping the one before, so that no byte is copied.
    const auto word32 = [](const char *at) {
        quint32 value;
        std::memcpy(&value, at, sizeof value);
        return quint64(value);
    };
    const char *at = entry.data();
    const qsizetype size = entry.size();
    quint64 hash = 0x9E3779B97F4A7C15u ^ quint64(size);
    const auto mix = [&hash](quint64 word) {
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
        hash ^= hash >> 32;
    };
    if (size >= 4) {
        qsizetype done = 0;
        for (; size - done > 8; done += 8)
            mix(word32(at + done) | word32(at + done + 4) << 32);
        mix(word32(at + done) | word32(at + size - 4) << 32);
    } else if (size > 0) {
        mix(quint64(quint8(at[0])) | quint64(quint8(at[size / 2])) << 8
            | quint64(quint8(at[size - 1])) << 16);
    }
    hash *= 0xC4CEB9FE1A85EC53u;
    return quint32(hash >> 32);
}

QByteArrayView BaseMerge::loaded(qsizetype index) const
{
    if (m_deleted.empty())
        return m_ours.cellText(1, int(index + 1));
    const auto at = std::lower_bound(m_deleted.begin(), m_deleted.end(), index,
        [](const BaseChanges::Deleted &deleted, qsizetype i) { return deleted.loaded < i; });
    if (at != m_deleted.end() && at->loaded == index)
        return at->text;
    return m_ours.cellText(1, int(index - (at - m_deleted.begin()) + 1));
}

void BaseMerge::see(QByteArrayView entry)
{
    m_theirs.push_back(keyOf(entry));
}

void BaseMerge::align()
{
    const auto theirs = qsizetype(m_theirs.size());
    m_goneThere.assign(std::size_t(m_loadedCount), false);
    m_newThere.assign(std::size_t(theirs), false);
    m_forward.assign(std::size_t(2 * (MaxEditsPerSplit + 2) + 1), 0);
    m_backward.assign(m_forward.size(), 0);
    // Files that differ by a few thousand entries take 2 to 4 comparisons an entry; past this
    // budget, what is left counts as changed on both sides, so that a file rewritten
    // throughout cannot keep the save busy for long.
    m_budget = 8 * (m_loadedCount + theirs) + (qsizetype(1) << 22);
    compare(0, m_loadedCount, 0, theirs);
    m_forward = {};
    m_backward = {};
}

// Marks the loaded entries in [xoff, xlim) that the file lacks and the file's entries in
// [yoff, ylim) that were not loaded, by an edit script as short as the budget allows.
void BaseMerge::compare(qsizetype xoff, qsizetype xlim, qsizetype yoff, qsizetype ylim)
{
    struct Part {
        qsizetype xoff, xlim, yoff, ylim;
    };
    std::vector<Part> parts { { xoff, xlim, yoff, ylim } };
    bool triedOnePass = false;
    while (!parts.empty()) {
        Part part = parts.back();
        parts.pop_back();
        while (part.xoff < part.xlim && part.yoff < part.ylim && same(part.xoff, part.yoff))
            ++part.xoff, ++part.yoff;
        while (part.xoff < part.xlim && part.yoff < part.ylim && same(part.xlim - 1, part.ylim - 1))
            --part.xlim, --part.ylim;
        const bool spent = m_budget <= 0;
        if (!spent && part.xoff < part.xlim && part.yoff < part.ylim && !triedOnePass) {
            triedOnePass = true;
            if (onePass(part.xoff, part.xlim, part.yoff, part.ylim))
                continue;
        }
        if (part.xoff == part.xlim || part.yoff == part.ylim || spent) {
            std::fill(m_goneThere.begin() + part.xoff, m_goneThere.begin() + part.xlim, true);
            std::fill(m_newThere.begin() + part.yoff, m_newThere.begin() + part.ylim, true);
            continue;
        }
        const Point middle = split(part.xoff, part.xlim, part.yoff, part.ylim);
        const bool inside = middle.x + middle.y > part.xoff + part.yoff
            && middle.x + middle.y < part.xlim + part.ylim;
        if (!inside) {
            std::fill(m_goneThere.begin() + part.xoff, m_goneThere.begin() + part.xlim, true);
            std::fill(m_newThere.begin() + part.yoff, m_newThere.begin() + part.ylim, true);
            continue;
        }
        parts.push_back({ middle.x, part.xlim, middle.y, part.ylim });
        parts.push_back({ part.xoff, middle.x, part.yoff, middle.y });
    }
}

// Marks the shortest edit script from (xoff, yoff) to (xlim, ylim) if it has at most
// MaxEditsInOnePass edits (Myers' greedy algorithm, every round's furthest places kept).
bool BaseMerge::onePass(qsizetype xoff, qsizetype xlim, qsizetype yoff, qsizetype ylim)
{
    const qsizetype width = xlim - xoff;
    const qsizetype height = ylim - yoff;
    // Round d holds the furthest x (from xoff) on diagonals -d, -d + 2, ..., d.
    std::vector<qsizetype> rounds;
    const auto at
        = [](qsizetype d, qsizetype k) { return std::size_t(d * (d + 1) / 2 + (k + d) / 2); };
    for (qsizetype d = 0; d <= MaxEditsInOnePass && m_budget > 0; ++d) {
        rounds.resize(at(d + 1, -d - 1));
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x;
            if (d == 0)
                x = 0;
            else if (k == -d || (k != d && rounds[at(d - 1, k - 1)] < rounds[at(d - 1, k + 1)]))
                x = rounds[at(d - 1, k + 1)];
            else
                x = rounds[at(d - 1, k - 1)] + 1;
            qsizetype y = x - k;
            const qsizetype start = x;
            while (x < width && y < height && same(xoff + x, yoff + y))
                ++x, ++y;
            m_budget -= 1 + x - start;
            rounds[at(d, k)] = x;
            if (x < width || y < height)
                continue;
            // Back from the end: each round one edit, and the equal entries before it.
            for (qsizetype round = d; round > 0; --round) {
                const qsizetype diagonal = x - y;
                const bool down = diagonal == -round
                    || (diagonal != round
                        && rounds[at(round - 1, diagonal - 1)]
                            < rounds[at(round - 1, diagonal + 1)]);
                const qsizetype from = down ? diagonal + 1 : diagonal - 1;
                x = rounds[at(round - 1, from)];
                y = x - from;
                if (down)
                    m_newThere[std::size_t(yoff + y)] = true;
                else
                    m_goneThere[std::size_t(xoff + x)] = true;
            }
            return true;
        }
    }
    return false;
}

// A point on a shortest edit script from (xoff, yoff) to (xlim, ylim), both ends of which
// differ; diagonal d holds the points with x - y == d.
BaseMerge::Point BaseMerge::split(qsizetype xoff, qsizetype xlim, qsizetype yoff, qsizetype ylim)
{
    const qsizetype dmin = xoff - ylim;
    const qsizetype dmax = xlim - yoff;
    const qsizetype fmid = xoff - yoff;
    const qsizetype bmid = xlim - ylim;
    const bool odd = ((fmid - bmid) & 1) != 0;
    const auto forward = [this, fmid](qsizetype d) -> qsizetype & {
        return m_forward[std::size_t(d - fmid + MaxEditsPerSplit + 2)];
    };
    const auto backward = [this, bmid](qsizetype d) -> qsizetype & {
        return m_backward[std::size_t(d - bmid + MaxEditsPerSplit + 2)];
    };
    qsizetype fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
    forward(fmid) = xoff;
    backward(bmid) = xlim;
    for (qsizetype cost = 1;; ++cost) {
        if (fmin > dmin)
            forward(--fmin - 1) = -1;
        else
            ++fmin;
        if (fmax < dmax)
            forward(++fmax + 1) = -1;
        else
            --fmax;
        for (qsizetype d = fmax; d >= fmin; d -= 2) {
            const qsizetype low = forward(d - 1);
            const qsizetype high = forward(d + 1);
            qsizetype x = low >= high ? low + 1 : high;
            qsizetype y = x - d;
            const qsizetype start = x;
            while (x < xlim && y < ylim && same(x, y))
                ++x, ++y;
            m_budget -= 1 + x - start;
            forward(d) = x;
            if (odd && bmin <= d && d <= bmax && backward(d) <= x)
                return { x, y };
        }
        if (bmin > dmin)
            backward(--bmin - 1) = Unreached;
        else
            ++bmin;
        if (bmax < dmax)
            backward(++bmax + 1) = Unreached;
        else
            --bmax;
        for (qsizetype d = bmax; d >= bmin; d -= 2) {
            const qsizetype low = backward(d - 1);
            const qsizetype high = backward(d + 1);
            qsizetype x = low < high ? low : high - 1;
            qsizetype y = x - d;
            const qsizetype start = x;
            while (xoff < x && yoff < y && same(x - 1, y - 1))
                --x, --y;
            m_budget -= 1 + start - x;
            backward(d) = x;
            if (!odd && fmin <= d && d <= fmax && x <= forward(d))
                return { x, y };
        }
        if (cost < MaxEditsPerSplit && m_budget > 0)
            continue;
        // Too dear: the furthest place reached from either end.
        qsizetype forwardBest = -1, forwardX = 0;
        for (qsizetype d = fmax; d >= fmin; d -= 2) {
            qsizetype x = std::min(forward(d), xlim);
            qsizetype y = x - d;
            if (ylim < y)
                x = ylim + d, y = ylim;
            if (forwardBest < x + y)
                forwardBest = x + y, forwardX = x;
        }
        qsizetype backwardBest = Unreached, backwardX = 0;
        for (qsizetype d = bmax; d >= bmin; d -= 2) {
            qsizetype x = std::max(xoff, backward(d));
            qsizetype y = x - d;
            if (y < yoff)
                x = yoff + d, y = yoff;
            if (x + y < backwardBest)
                backwardBest = x + y, backwardX = x;
        }
        if ((xlim + ylim) - backwardBest < forwardBest - (xoff + yoff))
            return { forwardX, forwardBest - forwardX };
        return { backwardX, backwardBest - backwardX };
    }
}

void BaseMerge::passLoaded()
{
    if (nextDeletedHere())
        stepPastDeleted();
    else
        m_droppedRows.push_back(rowOfNext());
    ++m_next;
}

void BaseMerge::stepPastDeleted()
{
    ++m_deletedBefore;
    m_nextDeleted = m_deletedBefore < qsizetype(m_deleted.size())
        ? m_deleted[std::size_t(m_deletedBefore)].loaded
        : m_loadedCount;
}

bool BaseMerge::keep(QByteArrayView entry)
{
    const qsizetype theirs = m_theirsSeen++;
    if (theirs < qsizetype(m_newThere.size()) && !m_newThere[std::size_t(theirs)]) {
        while (m_next < m_loadedCount && m_goneThere[std::size_t(m_next)])
            passLoaded();
        if (m_next < m_loadedCount) {
            const bool deletedHere = nextDeletedHere();
            const QByteArrayView loaded = deletedHere
                ? QByteArrayView(m_deleted[std::size_t(m_deletedBefore)].text)
                : m_ours.cellText(1, rowOfNext());
            if (loaded.size() == entry.size()
                && (entry.isEmpty()
                    || std::memcmp(loaded.data(), entry.data(), std::size_t(entry.size())) == 0)) {
                if (deletedHere)
                    stepPastDeleted();
                ++m_next;
                m_lastAdditions = m_inserted.size();
                return !deletedHere;
            }
            // Lined up by its key alone: the other side has another entry in its place.
            passLoaded();
        }
    }
    m_inserted.push_back({ rowOfNext(), qsizetype(m_insertedText.size()), entry.size() });
    m_insertedText.insert(m_insertedText.end(), entry.begin(), entry.end());
    return true;
}

bool BaseMerge::addOurs()
{
    // The loaded entries past the file's last one lined up are gone there.
    while (m_next < m_loadedCount)
        passLoaded();
    const int first = firstAdded();
    const int added = m_ours.RowCount() - first;
    const std::size_t tail = m_inserted.size() - m_lastAdditions;
    if (added > 0 && tail == std::size_t(added)) {
        bool same = true;
        for (int i = 0; same && i < added; ++i)
            same = insertedText(m_inserted[m_lastAdditions + std::size_t(i)])
                == m_ours.cellText(1, first + i);
        if (same) {
            // The list keeps its own additions in their place.
            m_inserted.resize(m_lastAdditions);
            m_addOurs = false;
        }
    }
    return m_addOurs;
}

void BaseMerge::applyTo(BaseList &ours)
{
    Q_ASSERT(&ours == &m_ours);
    std::vector<BaseList::Insertion> inserted;
    inserted.reserve(m_inserted.size());
    for (const Insertion &insertion : m_inserted)
        inserted.push_back({ insertion.beforeRow, insertedText(insertion) });
    ours.editEntries(m_droppedRows, inserted);
}
