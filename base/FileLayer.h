// The door to the disk that the base file goes through: small interfaces, so that a test can
// fail any single step, and the real disk behind them.
#pragma once

#include "base/FileStamp.h"
#include "base/IOError.h"

#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// A file open for reading. Every member throws IOError on failure; the destructor closes a
// file that is still open and keeps quiet about it.
class InputFile {
public:
    virtual ~InputFile() = default;
    // The file's size as it was opened, only a hint for making room; 0 when unknown.
    virtual qsizetype sizeHint() const = 0;
    // The stamp of the file that was opened.
    virtual FileStamp stamp() const = 0;
    // Up to `capacity` bytes into `into`; 0 at the end of the file.
    virtual qsizetype read(char *into, qsizetype capacity) = 0;
    // Reads the same file again from its start.
    virtual void rewind() = 0;
    virtual void close() = 0;
};

// New contents for a file. Every member throws IOError on failure. Until commit() succeeds
// the earlier file stays as it was; destroying an uncommitted file discards what was written.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    // Writes all of `bytes` or throws.
    virtual void write(QByteArrayView bytes) = 0;
    // Flushes, closes and puts the new contents in the file's place; returns the new file's
    // stamp. Once it has returned the file holds the new contents, whatever follows.
    virtual FileStamp commit() = 0;
};

// Held while a save checks and replaces the base file; see FileLayer::lockSaving.
class SaveLock {
public:
    virtual ~SaveLock() = default;
};

// The only way the base file reaches the disk, so that tests can fail any step of it.
class FileLayer {
public:
    virtual ~FileLayer() = default;
    virtual std::unique_ptr<InputFile> openInput(const QString &path) = 0;
    virtual std::unique_ptr<OutputFile> createOutput(const QString &path) = 0;
    // The stamp of the file at `path`; none when no file is there (a folder does not count)
    // or it cannot be looked at.
    virtual std::optional<FileStamp> stampOf(const QString &path) = 0;
    // Keeps other copies of the program from saving `path` until the lock is destroyed: one
    // lock for the folder in which the file is replaced (that of a symbolic link's target).
    // Waits for the saves of other copies to end (see SavePatience). Throws IOError where it
    // cannot be had, with the system's code for a lock held elsewhere when it gives up
    // waiting (11 on Linux); null only where the file system keeps no locks at all, for anyone.
    virtual std::unique_ptr<SaveLock> lockSaving(const QString &path) = 0;
};

// How long a save waits for other copies' saves of the same folder: `fixed`, and
// `perMegabyte` more for every megabyte of the base file, counted afresh each time another
// copy has replaced the file. So copies ending together take turns however many they are,
// and one that holds the lock far longer than a save of that file could take is given up on.
struct SavePatience {
    std::chrono::milliseconds fixed;
    std::chrono::milliseconds perMegabyte;
};

// A minute, and a second per megabyte: a save reads the file up to three times and writes it
// once, which no disk makes that slow.
inline constexpr SavePatience DiskSavePatience { std::chrono::seconds(60),
    std::chrono::seconds(1) };

// The real disk. A save writes a temporary file beside the target (beside the file a
// symbolic link points to) and puts it in the target's place once everything is written and
// flushed to the disk, so that the file holds either the old list or the new one, whole,
// after any failure, kill or power cut. The new file keeps the mode of the one it replaces,
// and its owner and group as far as the process may give them. A folder that takes no new
// file gives "File access denied"; the file is never written in place. Saves of one folder's
// files by several processes take turns, and a save that holds the lock removes what a
// killed save left behind.
FileLayer &diskFiles();
// The real disk, with saves that wait for one another by `patience`.
std::unique_ptr<FileLayer> diskFiles(SavePatience patience);

// The folder the running executable is in, where it is now: also after the folder was
// renamed or moved during the run.
QString executableFolder();
