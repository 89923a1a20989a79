// The disk tests' platform tools on Windows.
#include "tests/support/DiskTools.h"

#include <QDir>
#include <QFile>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

std::wstring nativePath(const QString &path)
{
    // The W calls take backslashed paths as wide strings.
    return QDir::toNativeSeparators(path).toStdWString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // WriteOnly truncates the file. The result is true only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Windows removes no read-only file.
void removeFile(const QString &path)
{
    // The read-only attribute is cleared first, since Windows refuses to delete the file while it
    // is set.
    SetFileAttributesW(nativePath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    QFile::remove(path);
}

} // namespace

bool runsUnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

int openFiles()
{
    DWORD handles = 0;
    // GetProcessHandleCount counts handles of every kind, not only files. If the count fails, the
    // result is -1.
    return GetProcessHandleCount(GetCurrentProcess(), &handles) ? int(handles) : -1;
}

QString missingFolderMessage()
{
    return u"Invalid filename"_s;
}

QString nameTooLongMessage()
{
    return runsUnderWine() ? u"File not found"_s : u"Invalid filename"_s;
}

bool writeInPlaceKeepingTime(const QString &path, const QByteArray &bytes)
{
    // With a share mode of 0, the open fails while anyone else holds the file, and OPEN_EXISTING
    // makes it fail when the file is missing.
    const HANDLE file = CreateFileW(nativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
        nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME created, accessed, written;
    DWORD done = 0;
    // The time is set through the same handle, last: closing it then changes nothing.
    const bool ok = GetFileTime(file, &created, &accessed, &written)
        && WriteFile(file, bytes.constData(), DWORD(bytes.size()), &done, nullptr)
        && done == DWORD(bytes.size()) && SetFileTime(file, &created, &accessed, &written);
    // CloseHandle is evaluated before ok, so the handle is closed even when a step failed.
    return CloseHandle(file) && ok;
}

struct UnreadableFile::Data {
    QString path;
    // These are the bytes the file is written with, which untouched() reads back and compares.
    QByteArray bytes = "FF0000\r\n";
    HANDLE holder = INVALID_HANDLE_VALUE;
};

UnreadableFile::UnreadableFile(const QString &path)
    : d(std::make_unique<Data>())
{
    d->path = path;
    if (!writeFile(path, d->bytes))
        return;
    // Opened with a share mode of 0, so every other open of the file fails with a sharing
    // violation while this handle lives. If writing failed, holder stays invalid.
    d->holder = CreateFileW(
        nativePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

UnreadableFile::~UnreadableFile()
{
    // The holder is closed before removal, because its share mode of 0 also blocks deletion.
    if (d->holder != INVALID_HANDLE_VALUE)
        CloseHandle(d->holder);
    removeFile(d->path);
}

bool UnreadableFile::isValid() const
{
    return d->holder != INVALID_HANDLE_VALUE;
}

QString UnreadableFile::message()
{
    return u"I/O error 32"_s; // ERROR_SHARING_VIOLATION
}

bool UnreadableFile::untouched() const
{
    char bytes[64];
    DWORD got = 0;
    // The holder's position moves with each read, so it is set back to the start first. A file
    // that now holds other bytes, or more of them, no longer compares equal.
    return SetFilePointer(d->holder, 0, nullptr, FILE_BEGIN) == 0
        && ReadFile(d->holder, bytes, sizeof bytes, &got, nullptr)
        && QByteArray(bytes, qsizetype(got)) == d->bytes;
}

struct ReadOnlyFile::Data {
    QString path;
    QByteArray bytes;
    bool valid = false;
};

ReadOnlyFile::ReadOnlyFile(const QString &path, const QByteArray &bytes)
    : d(std::make_unique<Data>())
{
    d->path = path;
    d->bytes = bytes;
    // putBack() writes the file and marks it read-only. Whether that worked is read back from its
    // attributes.
    putBack();
    d->valid = GetFileAttributesW(nativePath(path).c_str()) & FILE_ATTRIBUTE_READONLY;
}

ReadOnlyFile::~ReadOnlyFile()
{
    removeFile(d->path);
}

bool ReadOnlyFile::isValid() const
{
    return d->valid;
}

void ReadOnlyFile::putBack()
{
    removeFile(d->path);
    // If a directory has taken the path, rmdir clears it, as long as it is empty, before the file
    // is written again.
    QDir().rmdir(d->path);
    if (writeFile(d->path, d->bytes))
        SetFileAttributesW(nativePath(d->path).c_str(), FILE_ATTRIBUTE_READONLY);
}

struct HeldSaveLock::Data {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool held = false;
};

HeldSaveLock::HeldSaveLock(const QString &path)
    : d(std::make_unique<Data>())
{
    // OPEN_ALWAYS creates the hidden lock file when it is missing. The sharing flags let another
    // copy open it too, so only the byte lock below excludes.
    d->file = CreateFileW(nativePath(path + u".lock"_s).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN, nullptr);
    OVERLAPPED start = {};
    // The zeroed OVERLAPPED places the lock at offset 0, and the call locks one byte.
    // LOCKFILE_FAIL_IMMEDIATELY leaves held false at once when another process holds it.
    d->held = d->file != INVALID_HANDLE_VALUE
        && LockFileEx(
            d->file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start);
}

HeldSaveLock::~HeldSaveLock()
{
    release();
}

bool HeldSaveLock::held() const
{
    return d->held;
}

void HeldSaveLock::release()
{
    // Closing the handle releases its lock.
    if (d->file != INVALID_HANDLE_VALUE)
        CloseHandle(d->file);
    d->file = INVALID_HANDLE_VALUE;
    d->held = false;
}

QString HeldSaveLock::message()
{
    // 33 is ERROR_LOCK_VIOLATION.
    return u"I/O error 33"_s;
}
