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

    int code() const { return m_code; }

private:
    IOError(int code, const QString &message);

    int m_code;
};
