/*
 * Turns POSIX errno values and Windows error codes into IOError exceptions that share one small
 * set of codes: 2 not found, 3 invalid name, 4 too many open files, 5 access denied. messageFor
 * gives the text for those four codes and a numbered fallback for any other code.
 */
#include "base/IOError.h"

#include <cerrno>

namespace {

QString messageFor(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("File not found");
    case 3:
        return QStringLiteral("Invalid filename");
    case 4:
        return QStringLiteral("Too many open files");
    case 5:
        return QStringLiteral("File access denied");
    default:
        return QStringLiteral("I/O error %1").arg(code);
    }
}

// The Windows error codes fromWin32Error() gives another meaning to, by their numbers, which
// are the same on every Windows: this file is the same on every platform.
namespace WindowsError {
constexpr unsigned long InvalidDrive = 15;
constexpr unsigned long WriteProtect = 19;
constexpr unsigned long NetworkAccessDenied = 65;
constexpr unsigned long InvalidName = 123;
constexpr unsigned long BadPathname = 161;
constexpr unsigned long FilenameExcedRange = 206;
constexpr unsigned long Directory = 267;
} // namespace WindowsError

} // namespace

IOError::IOError(int code)
    : IOError(code, messageFor(code))
{
}

IOError::IOError(int code, const QString &message)
    : Failure(message)
    , m_code(code)
{
}

// Unmapped codes keep their errno number but bypass messageFor. So an unmapped errno that equals 2
// to 5 still reads "I/O error N", not a named message.
IOError IOError::fromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return IOError(2);
    case ENAMETOOLONG:
    case ENOTDIR:
    case EINVAL:
    case ELOOP:
        return IOError(3);
    case EMFILE:
    case ENFILE:
        return IOError(4);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return IOError(5);
    default:
        return IOError(error, QStringLiteral("I/O error %1").arg(error));
    }
}

// Unmapped codes go through messageFor, so Windows codes 2 to 5 get the named messages. For
// example, 19 becomes code 5, "File access denied".
IOError IOError::fromWin32Error(unsigned long error)
{
    switch (error) {
    case WindowsError::InvalidDrive:
    case WindowsError::InvalidName:
    case WindowsError::BadPathname:
    case WindowsError::FilenameExcedRange:
    case WindowsError::Directory:
        return IOError(3);
    case WindowsError::WriteProtect:
    case WindowsError::NetworkAccessDenied:
        return IOError(5);
    default:
        return IOError(int(error));
    }
}
