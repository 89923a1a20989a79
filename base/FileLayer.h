// The door to the disk that the base file goes through: small interfaces, so that a test can
// fail any single step, and the real disk behind them.
#pragma once

#include "base/FileStamp.h"
#include "base/IOError.h"

#include <QByteArrayView>
#include <QString>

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
    // Keeps other copies of the program from saving `path` until the lock is destroyed. Null
    // when no lock can be had; the save then goes on without one.
    virtual std::unique_ptr<SaveLock> lockSaving(const QString &path) = 0;
};

// The real disk. A save writes a temporary file beside the target (beside the file a
// symbolic link points to) and puts it in the target's place once everything is written and
// flushed to the disk, so that the file holds either the old list or the new one, whole,
// after any failure, kill or power cut. A folder that takes no new file gives
// "File access denied"; the file is never written in place. Saves of one folder's files by
// several processes take turns.
FileLayer &diskFiles();
