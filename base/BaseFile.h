// The base file base.txt beside the executable: its path, the door to the disk, load and save.
#pragma once

#include "codes/Failure.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class BaseList;

// A file operation that failed, with the run-time library's code and message.
class IOError : public Failure {
public:
    // Codes 2 "File not found", 3 "Invalid filename", 4 "Too many open files",
    // 5 "File access denied"; any other code "I/O error <code>".
    explicit IOError(int code);

    // The failure of a system call: ENOENT gives 2; ENAMETOOLONG, ENOTDIR, EINVAL and ELOOP
    // give 3; EMFILE and ENFILE give 4; EACCES, EPERM, EROFS and EISDIR (a folder in the
    // file's place) give 5. Any other errno is kept as the code and always reads
    // "I/O error <errno>", also where its number is one of the codes above (EIO is
    // "I/O error 5", not "File access denied").
    static IOError fromErrno(int error);

    int code() const { return m_code; }

private:
    IOError(int code, const QString &message);

    int m_code;
};

// What tells one version of a file from another without reading it: a save puts a new file
// (a new inode) in place, and writing in place changes the size or the modification time,
// unless it happens within one tick of the file system's clock.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// A fast, non-cryptographic 64-bit hash of a byte stream; the value does not depend on how
// the stream is cut into pieces.
class ContentHash {
public:
    void add(QByteArrayView bytes);
    quint64 value() const;

private:
    void stripe(const char *bytes);

    quint64 m_lanes[4]
        = { 0x9E3779B185EBCA87u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u, 0x85EBCA77C2B2AE63u };
    char m_pending[32] = {};
    qsizetype m_pendingSize = 0;
    quint64 m_length = 0;
};

// The base file as this run last read or wrote it.
struct FileFingerprint {
    FileStamp stamp;
    quint64 contentHash = 0;

    friend bool operator==(const FileFingerprint &, const FileFingerprint &) = default;
};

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
// symbolic link points to) and renames it over the target once everything is written and
// synced, then syncs the folder, so that the file holds either the old list or the new one,
// whole, after any failure, kill or power cut. A folder that takes no new file gives
// "File access denied"; the file is never written in place. Saves of one folder's files by
// several processes take turns (flock on the folder, waited for up to two seconds).
FileLayer &diskFiles();

// How much the load asks for per read and the save hands over per write.
inline constexpr qsizetype BaseReadBlock = 64 * 1024;
inline constexpr qsizetype BaseWriteBlock = 64 * 1024;

// The executable's folder followed by "/base.txt", built afresh on every call.
QString baseFilePath();

// True when `path` names a file; a folder of that name does not count.
bool baseFileExists(const QString &path);

// Loads the base file into `list`: empties entry row 1 and sets RowCount to 2, stores each
// line of the file as an entry, drops the spare last row, closes the file, then sets the
// title texts "Цвет" and "Код" and makes column 1 80 pixels wide. Returns the fingerprint of
// the bytes read. Throws IOError at the failing step, so a load that returns has succeeded
// completely. The list then keeps what was done: as created after a failure at opening;
// after a failed read, the lines read so far and one empty entry (a partly read line is
// dropped); after a failed close, all the entries; the titles stay empty and column 1 keeps
// its width in every case.
FileFingerprint loadBase(BaseList &list, const QString &path, FileLayer &files = diskFiles());

// Writes the column-1 texts of rows 1 to RowCount - 1, each followed by CR LF, as the whole
// file, and returns the new file's fingerprint. Throws IOError; the earlier file then stays
// whole.
FileFingerprint saveBase(const BaseList &list, const QString &path, FileLayer &files = diskFiles());

// The fingerprint of the whole file as it is now. Throws IOError.
FileFingerprint fingerprintOf(const QString &path, FileLayer &files = diskFiles());
