// The colour base of one run: its list, what the run knows of the base file, and the rules
// for writing the list back.
#pragma once

#include "base/BaseFile.h"

#include <functional>
#include <optional>

class BaseList;

// How a save was asked for.
enum class SaveRule {
    // The main window's closing (and a session manager's save request): only a list read
    // whole in this run, or written whole since, and only over a file that exists.
    Closing,
    // "Сохранить": in every case but after a failed load; a missing file is created.
    Request,
    // The run ending without its window closing (a signal, the display gone): the closing
    // rules, but the list is left as it stands, so that no window has to show it again.
    EndOfRun,
};

// A load that failed marks the list as not from the file for the whole run: no save writes
// it, and "Сохранить" raises the load's own error again.
//
// A save holds the lock on the file's folder (FileLayer::lockSaving) from the first look at
// the file to its replacement, so that copies of the program ending together take turns. It
// first looks whether the file is still the one this run last read or wrote (its stamp, and
// where the stamp is the same, its content). If another copy of the program (or anyone) has
// changed it, the file, what this run loaded and this run's list are merged (see BaseMerge)
// and that is written instead; the list then holds the merged entries too. A file that is
// gone is nothing to merge with: closing writes nothing, "Сохранить" the whole list.
class ColorBase {
public:
    explicit ColorBase(BaseList &list, FileLayer &files = diskFiles());

    // Where the base file is read and written; the real disk unless a test puts a fake there.
    void setFiles(FileLayer &files) { m_files = &files; }
    // Runs the change by which a save takes a merge into the list, so that a view of the list
    // can be told around it; by default the change just runs.
    using ListChange = std::function<void(const std::function<void()> &change)>;
    void setListChange(ListChange listChange) { m_listChange = std::move(listChange); }

    // Loads the file into the list (loadBase). Throws its IOError.
    void load(const QString &path);

    // Saves by the rule; returns whether the list took in changes from the file. Throws
    // IOError; the file and this run's changes then stay as they were.
    bool save(const QString &path, SaveRule rule);

    // How many saves have written the file in this run.
    int savesDone() const { return m_savesDone; }

private:
    bool changedSince(const QString &path, const FileStamp &now) const;

    BaseList &m_list;
    FileLayer *m_files;
    ListChange m_listChange;
    // The file as the list last matched it: read whole, or written.
    std::optional<FileFingerprint> m_inFile;
    std::optional<IOError> m_loadFailure;
    int m_savesDone = 0;
};
