// What the disk tests need of the platform: the files the process holds open, what a missing
// folder gives, a file written in place without a new time, a file that cannot be read and
// one that nobody may change.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Whether the program runs under Wine, which answers some calls otherwise than Windows.
bool runsUnderWine();

// How many files the process holds open (descriptors, or handles of every kind on Windows):
// code that closes what it opens leaves the number as it was.
int openFiles();

// The message of a load through a folder that is not there: the system's code is that of a
// missing file on POSIX systems, and on Windows that of a missing path, "Invalid filename".
QString missingFolderMessage();

// The message of a load of a name longer than the system takes: "Invalid filename"; under
// Wine "File not found", since Wine looks such a name up like any other, where Windows
// refuses it as too long.
QString nameTooLongMessage();

// Writes `bytes` over the start of the file at `path`, in place, and then puts its
// modification time back exactly as it was; true when all of it worked.
bool writeInPlaceKeepingTime(const QString &path, const QByteArray &bytes);

// A file at `path` that the program cannot read, for root too: on POSIX systems a link to
// the process's own memory, which opens and fails at the first read (EIO), on Windows a file
// that another handle holds open, shared with no one (a sharing violation at opening).
class UnreadableFile {
public:
    explicit UnreadableFile(const QString &path);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile &) = delete;
    UnreadableFile &operator=(const UnreadableFile &) = delete;

    bool isValid() const;
    // The failure a load of it gives: "I/O error 5" or "I/O error 32".
    static QString message();
    // Whether it is still the file it was made.
    bool untouched() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// A file at `path` holding `bytes` that nobody may write or replace, root included: on POSIX
// systems a link to a file on a read-only file system of its own, which only root can mount,
// on Windows a read-only file. The path is emptied when the object goes.
class ReadOnlyFile {
public:
    ReadOnlyFile(const QString &path, const QByteArray &bytes);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    // False where it cannot be made (a POSIX system without root).
    bool isValid() const;
    // Puts it at the path again, in place of whatever is there now.
    void putBack();

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// The save lock of the file at `path`, held as another copy of the program holds it while it
// saves, until released: on POSIX systems the lock of the file's folder, on Windows that of
// its lock file beside it.
class HeldSaveLock {
public:
    explicit HeldSaveLock(const QString &path);
    ~HeldSaveLock();
    HeldSaveLock(const HeldSaveLock &) = delete;
    HeldSaveLock &operator=(const HeldSaveLock &) = delete;

    bool held() const;
    void release();
    // The failure of a save that gives up waiting for it: the system's code for a lock held
    // elsewhere, "I/O error 11" or "I/O error 33".
    static QString message();

private:
    struct Data;
    std::unique_ptr<Data> d;
};
