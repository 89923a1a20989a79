// The real disk on Windows.
#include "base/FileLayer.h"

#include <QCoreApplication>
#include <QDir>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

// A save's temporary file is named after its target: "base.txt." and six of these (Windows
// names know no case).
constexpr wchar_t TemporaryLetters[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
constexpr int TemporaryLength = 6;

// FILETIME counts 100 ns from 1601, the stamp nanoseconds from 1970.
constexpr qint64 FileTimeAt1970 = 116444736000000000;

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The folder part of a file's path, "." for a bare name.
std::wstring folderOf(const std::wstring &path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return L".";
    return path.substr(
        0, separator == 0 || path[separator - 1] == L':' ? separator + 1 : separator);
}

std::wstring nameOf(const std::wstring &path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

[[noreturn]] void failWith(DWORD error)
{
    throw IOError::fromWin32Error(error);
}

FileStamp stampFrom(const BY_HANDLE_FILE_INFORMATION &info)
{
    const qint64 ticks = qint64(
        (quint64(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
    return { info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
        qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
        (ticks - FileTimeAt1970) * 100 };
}

// A handle that is closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE)
        : m_handle(handle)
    {
    }
    ~Handle() { reset(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    HANDLE get() const { return m_handle; }
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    void take(HANDLE handle)
    {
        reset();
        m_handle = handle;
    }
    // Closes it; false when the system reports a failure (the handle is gone all the same).
    bool reset() { return !isOpen() || CloseHandle(std::exchange(m_handle, INVALID_HANDLE_VALUE)); }

private:
    HANDLE m_handle;
};

std::optional<FileStamp> stampAt(const std::wstring &path)
{
    // Asking for the attributes alone: no program that holds the file open can refuse it.
    const Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
        nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.isOpen() || !GetFileInformationByHandle(file.get(), &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return stampFrom(info);
}

// What tells a waiting save that the file was replaced, seen without opening the file: a
// handle open on it, however shared, keeps the holder's save from putting its file in place.
struct SizeAndTime {
    bool exists = false;
    qint64 size = 0;
    qint64 written = 0;

    friend bool operator==(const SizeAndTime &, const SizeAndTime &) = default;
};

SizeAndTime sizeAndTimeAt(const std::wstring &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return {};
    return { true, qint64((quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow),
        qint64((quint64(data.ftLastWriteTime.dwHighDateTime) << 32)
            | data.ftLastWriteTime.dwLowDateTime) };
}

bool isTemporaryOf(const std::wstring &name, const std::wstring &targetName)
{
    const std::size_t length = targetName.size();
    if (name.size() != length + 1 + TemporaryLength || name[length] != L'.'
        || CompareStringOrdinal(name.c_str(), int(length), targetName.c_str(), int(length), TRUE)
            != CSTR_EQUAL)
        return false;
    return std::all_of(name.begin() + qsizetype(length) + 1, name.end(), [](wchar_t letter) {
        return (letter >= L'0' && letter <= L'9') || (letter >= L'a' && letter <= L'z')
            || (letter >= L'A' && letter <= L'Z');
    });
}

// Hidden files of the temporary name are what a save that never ended left (see DiskOutput).
// Called with the lock held, so no save of this target that took it is running; one that
// went on without it still has its file open, unshared, and Windows refuses to remove that.
void removeLeftovers(const std::wstring &folder, const std::wstring &targetName)
{
    WIN32_FIND_DATAW found;
    const std::wstring pattern = folder + L'\\' + targetName + L".*";
    const HANDLE search = FindFirstFileExW(
        pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (isTemporaryOf(found.cFileName, targetName)
            && (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
            && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            (void)DeleteFileW((folder + L'\\' + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

class DiskInput final : public InputFile {
public:
    explicit DiskInput(HANDLE file)
        : m_file(file)
    {
    }

    qsizetype sizeHint() const override
    {
        LARGE_INTEGER size;
        return GetFileSizeEx(m_file.get(), &size) ? qsizetype(size.QuadPart) : 0;
    }

    FileStamp stamp() const override
    {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(m_file.get(), &info))
            failWith(GetLastError());
        return stampFrom(info);
    }

    qsizetype read(char *into, qsizetype capacity) override
    {
        DWORD got = 0;
        if (!ReadFile(
                m_file.get(), into, DWORD(std::min<qsizetype>(capacity, 1 << 30)), &got, nullptr))
            failWith(GetLastError());
        return qsizetype(got);
    }

    void rewind() override
    {
        LARGE_INTEGER start = {};
        if (!SetFilePointerEx(m_file.get(), start, nullptr, FILE_BEGIN))
            failWith(GetLastError());
    }

    void close() override
    {
        if (!m_file.reset())
            failWith(GetLastError());
    }

private:
    Handle m_file;
};

// A temporary file beside the target, moved over it by commit(). Every failure removes the
// temporary file, so the target only ever holds the old contents or the new ones, whole.
// While it is written the file is hidden, which marks it for a later save as one of a save's
// own should a kill leave it behind; it takes the attributes of the file it replaces at the end.
class DiskOutput final : public OutputFile {
public:
    DiskOutput(std::wstring target, DWORD attributes)
        : m_target(std::move(target))
        , m_attributes(attributes)
    {
        std::minstd_rand random(unsigned(GetCurrentProcessId())
            ^ unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::uniform_int_distribution<int> letter(0, int(std::size(TemporaryLetters)) - 2);
        for (int attempt = 0; !m_file.isOpen(); ++attempt) {
            m_temporary = m_target + L'.';
            for (int i = 0; i < TemporaryLength; ++i)
                m_temporary += TemporaryLetters[letter(random)];
            // Shared with no one: no other program can open it, nor a later save remove it,
            // while it is written.
            m_file.take(CreateFileW(m_temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                FILE_ATTRIBUTE_HIDDEN, nullptr));
            if (m_file.isOpen())
                break;
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS || attempt == 100) {
                m_temporary.clear();
                failWith(error);
            }
        }
    }
    ~DiskOutput() override
    {
        m_file.reset();
        if (!m_temporary.empty())
            DeleteFileW(m_temporary.c_str());
    }

    void write(QByteArrayView bytes) override
    {
        const char *at = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            DWORD written = 0;
            if (!WriteFile(
                    m_file.get(), at, DWORD(std::min<qsizetype>(left, 1 << 30)), &written, nullptr))
                fail(GetLastError());
            if (written == 0)
                fail(ERROR_DISK_FULL);
            at += written;
            left -= written;
        }
    }

    FileStamp commit() override
    {
        if (!FlushFileBuffers(m_file.get()))
            fail(GetLastError());
        // The attributes it keeps, and the time of the save set here: Windows would otherwise
        // set the time again when the handle closes, after the stamp was taken.
        FILE_BASIC_INFO basic = {};
        FILETIME now;
        GetSystemTimePreciseAsFileTime(&now);
        basic.LastWriteTime.LowPart = now.dwLowDateTime;
        basic.LastWriteTime.HighPart = LONG(now.dwHighDateTime);
        basic.FileAttributes = m_attributes;
        if (!SetFileInformationByHandle(m_file.get(), FileBasicInfo, &basic, sizeof basic))
            fail(GetLastError());
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(m_file.get(), &info))
            fail(GetLastError());
        if (!m_file.reset())
            fail(GetLastError());
        // Not ReplaceFileW: without a backup file it can fail having removed the old file
        // (ERROR_UNABLE_TO_MOVE_REPLACEMENT). The move is one step of the file system, and
        // write-through returns only once it is on the disk.
        if (!MoveFileExW(m_temporary.c_str(), m_target.c_str(),
                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            fail(GetLastError());
        m_temporary.clear();
        return stampFrom(info);
    }

private:
    [[noreturn]] void fail(DWORD error)
    {
        m_file.reset();
        DeleteFileW(std::exchange(m_temporary, {}).c_str());
        failWith(error);
    }

    std::wstring m_target;
    std::wstring m_temporary; // until it has taken the target's place
    DWORD m_attributes;
    Handle m_file;
};

class FileLock final : public SaveLock {
public:
    explicit FileLock(HANDLE file)
        : m_file(file)
    {
    }
    ~FileLock() override
    {
        OVERLAPPED start = {};
        UnlockFileEx(m_file.get(), 0, 1, 0, &start);
    }

private:
    Handle m_file;
};

class DiskFiles final : public FileLayer {
public:
    explicit DiskFiles(SavePatience patience)
        : m_patience(patience)
    {
    }

    std::unique_ptr<InputFile> openInput(const QString &path) override
    {
        // Shared for everything, deleting too: a save of another copy may replace the file
        // while this one reads it.
        const HANDLE file = CreateFileW(nativePath(path).c_str(), GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            failWith(GetLastError());
        return std::make_unique<DiskInput>(file);
    }

    std::unique_ptr<OutputFile> createOutput(const QString &path) override
    {
        std::wstring target = nativePath(path);
        // A new file gets what Windows gives one; a replacing one keeps what the user set.
        DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
        const DWORD old = GetFileAttributesW(target.c_str());
        if (old != INVALID_FILE_ATTRIBUTES) {
            // A read-only file stays as it is, and so does a folder in the file's place.
            if (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
                failWith(ERROR_ACCESS_DENIED);
            attributes = old
                & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
                    | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
            if (attributes == 0)
                attributes = FILE_ATTRIBUTE_NORMAL;
        }
        return std::make_unique<DiskOutput>(std::move(target), attributes);
    }

    std::optional<FileStamp> stampOf(const QString &path) override
    {
        return stampAt(nativePath(path));
    }

    // The lock is a byte of a file of its own beside the base file, "base.txt.lock", hidden,
    // which stays: never the base file itself, since every save puts a new file in its place
    // and a lock on the old one would hold back no copy that opens the new one, and Windows
    // locks no folders. Closing the handle, or the end of the process, releases it. Where the
    // lock file cannot be made, no new file can be made beside the base file either.
    std::unique_ptr<SaveLock> lockSaving(const QString &path) override
    {
        const std::wstring target = nativePath(path);
        const std::wstring lockPath = target + L".lock";
        // Read access is enough to lock, so a lock file made by another user serves too.
        const HANDLE file = CreateFileW(lockPath.c_str(), GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
            FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            failWith(GetLastError());
        auto lock = std::make_unique<FileLock>(file);
        if (!waitForLock(file, target))
            return nullptr;
        removeLeftovers(folderOf(target), nameOf(target));
        return lock;
    }

private:
    // Whether the lock is held; false where the file system keeps none. Gives up with the
    // code of a lock held elsewhere once the holder has had its time (see SavePatience).
    bool waitForLock(HANDLE file, const std::wstring &target) const
    {
        using Clock = std::chrono::steady_clock;
        const auto patience = [this](const SizeAndTime &seen) {
            return m_patience.fixed + m_patience.perMegabyte * (seen.size >> 20);
        };
        SizeAndTime seen = sizeAndTimeAt(target);
        Clock::time_point deadline = Clock::now() + patience(seen);
        std::chrono::milliseconds pause = 1ms;
        for (;;) {
            OVERLAPPED start = {};
            if (LockFileEx(
                    file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start))
                return true;
            const DWORD error = GetLastError();
            if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)
                return false;
            if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
                failWith(error);
            // Another copy's save that ends replaces the file: the next one may take as long.
            const SizeAndTime now = sizeAndTimeAt(target);
            if (now != seen) {
                seen = now;
                deadline = Clock::now() + patience(now);
            } else if (Clock::now() >= deadline) {
                failWith(ERROR_LOCK_VIOLATION);
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }

    SavePatience m_patience;
};

// At namespace scope, so it is destroyed only after the save that runs from exit() when the
// display goes away (see ExitHook).
DiskFiles disk(DiskSavePatience);

} // namespace

FileLayer &diskFiles()
{
    return disk;
}

std::unique_ptr<FileLayer> diskFiles(SavePatience patience)
{
    return std::make_unique<DiskFiles>(patience);
}

QString executableFolder()
{
    // Windows keeps the folder of a running executable from being renamed or moved, so the
    // path it was loaded from stays its path.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return QCoreApplication::applicationDirPath();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return QDir::fromNativeSeparators(QString::fromStdWString(folderOf(path)));
}
