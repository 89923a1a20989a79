// The run-time library's I/O error: what every failure of the base file raises.
#pragma once

#include "codes/Failure.h"

#include <QString>

// A file operation that failed, with the run-time library's code and message.
class IOError : public Failure {
public:
    // Codes 2 "File not found", 3 "Invalid filename", 4 "Too many open files",
    // 5 "File access denied"; any other code "I/O error <code>".
    explicit IOError(int code);

    // The failure of a C library call: ENOENT gives 2; ENAMETOOLONG, ENOTDIR, EINVAL and
    // ELOOP give 3; EMFILE and ENFILE give 4; EACCES, EPERM, EROFS and EISDIR (a folder in the
    // file's place) give 5. Any other errno is kept as the code and always reads
    // "I/O error <errno>", also where its number is one of the codes above (EIO is
    // "I/O error 5", not "File access denied").
    static IOError fromErrno(int error);

    // The failure of a Windows call, by its system error code (GetLastError()). The codes 2
    // to 5 are the system's own (file not found, path not found, too many open files, access
    // denied) and stay; the names Windows refuses (ERROR_INVALID_DRIVE 15,
    // ERROR_INVALID_NAME 123, ERROR_BAD_PATHNAME 161, ERROR_FILENAME_EXCED_RANGE 206,
    // ERROR_DIRECTORY 267) give 3; a write-protected disk (ERROR_WRITE_PROTECT 19) and a
    // share that refuses (ERROR_NETWORK_ACCESS_DENIED 65) give 5. Any other code is kept and
    // reads "I/O error <code>": 32 when another program holds the file, 112 for a full disk.
    static IOError fromWin32Error(unsigned long error);

    int code() const { return m_code; }

private:
    IOError(int code, const QString &message);

    int m_code;
};
