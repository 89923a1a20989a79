// The base file base.txt beside the executable: its path, the door to the disk, load and save.
#pragma once

#include "Failure.h"

#include <QByteArrayView>
#include <QString>
#include <memory>

class BaseList;

// A file operation that failed, with the run-time library's code and message.
class IOError : public Failure {
public:
    // Codes 2 "File not found", 3 "Invalid filename", 4 "Too many open files",
    // 5 "File access denied"; any other code "I/O error <code>".
    explicit IOError(int code);

    // The failure of a system call: ENOENT gives 2; ENAMETOOLONG, ENOTDIR, EINVAL and ELOOP
    // give 3; EMFILE and ENFILE give 4; EACCES, EPERM and EROFS give 5. Any other errno is
    // kept as the code and always reads "I/O error <errno>", also where its number is one of
    // the codes above (EIO is "I/O error 5", not "File access denied").
    static IOError fromErrno(int error);

    int code() const { return m_code; }

private:
    IOError(int code, const QString &message);

    int m_code;
};

// A file open for reading. Every member throws IOError on failure; the destructor closes a
// file that is still open and keeps quiet about it.
class InputFile {
public:
    virtual ~InputFile() = default;
    // The file's size as it was opened, only a hint for making room; 0 when unknown.
    virtual qsizetype sizeHint() const = 0;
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
    // Flushes, closes and puts the new contents in the file's place.
    virtual void commit() = 0;
};

// The only way the base file reaches the disk, so that tests can fail any step of it.
class FileLayer {
public:
    virtual ~FileLayer() = default;
    virtual std::unique_ptr<InputFile> openInput(const QString &path) = 0;
    virtual std::unique_ptr<OutputFile> createOutput(const QString &path) = 0;
};

// The real disk. Writing goes through QSaveFile: a temporary file beside the target replaces
// it once everything is written and flushed. Where the folder takes no new file but the file
// itself is writable, the file is written in place, and a failure then leaves it cut short.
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
// title texts "Цвет" and "Код" and makes column 1 80 pixels wide. Throws IOError at the
// failing step, so a load that returns has succeeded completely. The list then keeps what
// was done: as created after a failure at opening; after a failed read, the lines read so
// far and one empty entry (a partly read line is dropped); after a failed close, all the
// entries; the titles stay empty and column 1 keeps its width in every case.
void loadBase(BaseList &list, const QString &path, FileLayer &files = diskFiles());

// Writes the column-1 texts of rows 1 to RowCount - 1, each followed by CR LF, as the whole
// file. Throws IOError; the earlier file then stays whole (but see diskFiles()).
void saveBase(const BaseList &list, const QString &path, FileLayer &files = diskFiles());
