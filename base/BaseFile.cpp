#include "base/BaseFile.h"

#include "base/BaseList.h"
#include "base/Cp1251.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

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

FileStamp stampFrom(const struct stat &info)
{
    return { quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
        qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec };
}

// The folder part of a file's path, "." for a bare name.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

class DiskInput final : public InputFile {
public:
    explicit DiskInput(int fd)
        : m_fd(fd)
    {
    }
    ~DiskInput() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    qsizetype sizeHint() const override
    {
        struct stat info;
        return ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode) ? qsizetype(info.st_size) : 0;
    }

    FileStamp stamp() const override
    {
        struct stat info;
        if (::fstat(m_fd, &info) != 0)
            throw IOError::fromErrno(errno);
        return stampFrom(info);
    }

    qsizetype read(char *into, qsizetype capacity) override
    {
        for (;;) {
            const ssize_t got = ::read(m_fd, into, std::size_t(capacity));
            if (got >= 0)
                return got;
            if (errno != EINTR)
                throw IOError::fromErrno(errno);
        }
    }

    void close() override
    {
        // Linux releases the descriptor even when close reports an error.
        if (::close(std::exchange(m_fd, -1)) != 0)
            throw IOError::fromErrno(errno);
    }

private:
    int m_fd;
};

// A temporary file beside the target, renamed over it by commit(). Every failure removes the
// temporary file, so the target only ever holds the old contents or the new ones, whole.
class DiskOutput final : public OutputFile {
public:
    explicit DiskOutput(QByteArray target)
        : m_target(std::move(target))
    {
        struct stat old;
        const bool replacing = ::stat(m_target.constData(), &old) == 0;
        std::minstd_rand random(unsigned(::getpid())
            ^ unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int attempt = 0; m_fd < 0; ++attempt) {
            m_temporary = m_target + '.' + QByteArray::number(quint64(random()), 36);
            m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && (errno != EEXIST || attempt == 100))
                throw IOError::fromErrno(errno);
        }
        // The new file keeps the permissions of the one it replaces, as far as they go.
        if (replacing)
            (void)::fchmod(m_fd, old.st_mode & 07777);
    }
    ~DiskOutput() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temporary.isEmpty())
            ::unlink(m_temporary.constData());
    }

    void write(QByteArrayView bytes) override
    {
        const char *at = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(m_fd, at, std::size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                fail(written < 0 ? errno : ENOSPC);
            at += written;
            left -= written;
        }
    }

    FileStamp commit() override
    {
        // Some file systems (NFS, quotas, delayed allocation) report a full disk only here;
        // tst_basefile's saveFailure ("commit") pins that it fails the save.
        if (::fsync(m_fd) != 0 && errno != EINVAL && errno != ENOTSUP)
            fail(errno);
        struct stat info;
        if (::fstat(m_fd, &info) != 0)
            fail(errno);
        if (::close(std::exchange(m_fd, -1)) != 0)
            fail(errno);
        if (::rename(m_temporary.constData(), m_target.constData()) != 0)
            fail(errno);
        m_temporary.clear();
        // So that the new name survives a power cut. The file holds the new list already,
        // so a failure here is no failure of the save.
        const int folder
            = ::open(folderOf(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            (void)::fsync(folder);
            ::close(folder);
        }
        return stampFrom(info);
    }

private:
    [[noreturn]] void fail(int error)
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
        ::unlink(std::exchange(m_temporary, {}).constData());
        throw IOError::fromErrno(error);
    }

    QByteArray m_target;
    QByteArray m_temporary; // until it has taken the target's place
    int m_fd = -1;
};

class FolderLock final : public SaveLock {
public:
    explicit FolderLock(int fd)
        : m_fd(fd)
    {
    }
    ~FolderLock() override { ::close(m_fd); } // closing releases the lock

private:
    int m_fd;
};

class DiskFiles final : public FileLayer {
public:
    std::unique_ptr<InputFile> openInput(const QString &path) override
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw IOError::fromErrno(errno);
        return std::make_unique<DiskInput>(fd);
    }

    std::unique_ptr<OutputFile> createOutput(const QString &path) override
    {
        QByteArray target = QFile::encodeName(path);
        // A link is followed, so that a base file kept elsewhere stays where it is.
        if (char *resolved = ::realpath(target.constData(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
        struct stat info;
        if (::stat(target.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            throw IOError::fromErrno(EISDIR);
        // Replacing the file would need no right to write it; a read-only file stays as it is.
        if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
            throw IOError::fromErrno(errno);
        return std::make_unique<DiskOutput>(std::move(target));
    }

    std::optional<FileStamp> stampOf(const QString &path) override
    {
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            return std::nullopt;
        return stampFrom(info);
    }

    std::unique_ptr<SaveLock> lockSaving(const QString &path) override
    {
        const QByteArray folder = folderOf(QFile::encodeName(path));
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        // Another copy holds it only while it saves; one that hangs must not stop this one.
        for (int wait = 0; wait < 200; ++wait) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                return std::make_unique<FolderLock>(fd);
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(fd);
        return nullptr;
    }
};

// At namespace scope, so it is destroyed only after the save that runs from exit() when the
// display goes away (see ExitHook).
DiskFiles disk;

quint64 rotated(quint64 value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

constexpr quint64 Prime1 = 0x9E3779B185EBCA87u;
constexpr quint64 Prime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr quint64 Prime3 = 0x165667B19E3779F9u;

quint64 word(const char *bytes)
{
    quint64 value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

quint64 mixed(quint64 lane, quint64 value)
{
    return rotated(lane + value * Prime2, 31) * Prime1;
}

// Splits the bytes of the base file into lines. A line ends at LF; every CR is dropped (one
// before LF ends the line with it, a lone one is dropped by the rules). Byte 26 at the start
// of a line ends the file; inside a line it ends the line's text and the rest is skipped.
template <typename Store> class LineReader {
public:
    explicit LineReader(Store store)
        : m_store(std::move(store))
    {
    }

    // Returns false once byte 26 has ended the file.
    bool feed(const char *p, const char *end)
    {
        while (p != end) {
            if (m_skipping) {
                const auto *lf = static_cast<const char *>(std::memchr(p, '\n', end - p));
                if (!lf)
                    return true;
                p = lf + 1;
                endLine();
                continue;
            }
            if (!m_inLine) {
                if (*p == 26)
                    return false;
                m_inLine = true;
            }
            const char *stop = p;
            while (stop != end && *stop != '\n' && *stop != '\r' && *stop != 26)
                ++stop;
            if (stop != end && *stop == '\n' && m_line.empty()) {
                // The common case: a whole line inside the block, stored without a copy.
                m_store(QByteArrayView(p, stop - p));
                m_inLine = false;
                p = stop + 1;
                continue;
            }
            m_line.insert(m_line.end(), p, stop);
            if (stop == end)
                return true;
            p = stop + 1;
            if (*stop == '\n')
                endLine();
            else if (*stop == 26)
                m_skipping = true;
        }
        return true;
    }

    // A last line without a line end still counts.
    void finish()
    {
        if (m_inLine)
            endLine();
    }

private:
    void endLine()
    {
        m_store(QByteArrayView(m_line.data(), qsizetype(m_line.size())));
        m_line.clear();
        m_inLine = false;
        m_skipping = false;
    }

    Store m_store;
    std::vector<char> m_line; // a line not yet ended, when it spans blocks or loses bytes
    bool m_inLine = false;
    bool m_skipping = false;
};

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

void ContentHash::add(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    m_length += quint64(bytes.size());
    if (m_pendingSize > 0) {
        const qsizetype taken = std::min<qsizetype>(end - p, 32 - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, p, std::size_t(taken));
        m_pendingSize += taken;
        p += taken;
        if (m_pendingSize < 32)
            return;
        stripe(m_pending);
        m_pendingSize = 0;
    }
    for (; end - p >= 32; p += 32)
        stripe(p);
    std::memcpy(m_pending, p, std::size_t(end - p));
    m_pendingSize = end - p;
}

void ContentHash::stripe(const char *bytes)
{
    // Four independent lanes keep the multiplier busy.
    for (int lane = 0; lane < 4; ++lane)
        m_lanes[lane] = mixed(m_lanes[lane], word(bytes + 8 * lane));
}

quint64 ContentHash::value() const
{
    quint64 hash = rotated(m_lanes[0], 1) + rotated(m_lanes[1], 7) + rotated(m_lanes[2], 12)
        + rotated(m_lanes[3], 18);
    for (const quint64 lane : m_lanes)
        hash = (hash ^ mixed(0, lane)) * Prime1 + Prime3;
    hash += m_length;
    qsizetype at = 0;
    for (; at + 8 <= m_pendingSize; at += 8)
        hash = rotated(hash ^ mixed(0, word(m_pending + at)), 27) * Prime1 + Prime3;
    for (; at < m_pendingSize; ++at)
        hash = rotated(hash ^ (quint64(quint8(m_pending[at])) * Prime2), 11) * Prime1;
    hash ^= hash >> 33;
    hash *= Prime2;
    hash ^= hash >> 29;
    hash *= Prime3;
    return hash ^ (hash >> 32);
}

FileLayer &diskFiles()
{
    return disk;
}

QString baseFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/base.txt");
}

bool baseFileExists(const QString &path)
{
    return QFileInfo(path).isFile();
}

FileFingerprint loadBase(BaseList &list, const QString &path, FileLayer &files)
{
    list.setCellText(1, 1, {});
    list.setRowCount(2);

    const std::unique_ptr<InputFile> file = files.openInput(path);
    FileFingerprint fingerprint { file->stamp(), 0 };
    ContentHash hash;
    // Growing a list of a million entries step by step would cost more than reading it; a
    // colour code takes 8 bytes of the file.
    const qsizetype size = file->sizeHint();
    list.reserve(list.RowCount() + size / 8, size);
    LineReader reader([&list](QByteArrayView line) {
        list.setRowCount(list.RowCount() + 1);
        list.setCellText(1, list.RowCount() - 2, line);
    });
    const auto block = std::make_unique_for_overwrite<char[]>(BaseReadBlock);
    for (;;) {
        const qsizetype got = file->read(block.get(), BaseReadBlock);
        if (got == 0) {
            reader.finish();
            break;
        }
        hash.add(QByteArrayView(block.get(), got));
        if (!reader.feed(block.get(), block.get() + got))
            break;
    }

    list.setRowCount(list.RowCount() - 1);
    file->close();

    list.setCellText(0, 0, Cp1251::encode(u"Цвет"));
    list.setCellText(1, 0, Cp1251::encode(u"Код"));
    list.setColumnWidth(1, 80);
    // After a byte 26 the rest is not read: the hash then differs from the whole file's, and
    // the next save takes the file for changed, which costs a merge and loses nothing.
    fingerprint.contentHash = hash.value();
    return fingerprint;
}

FileFingerprint saveBase(const BaseList &list, const QString &path, FileLayer &files)
{
    const std::unique_ptr<OutputFile> file = files.createOutput(path);
    ContentHash hash;
    QByteArray block;
    block.reserve(BaseWriteBlock + 64);
    for (int row = 1; row < list.RowCount(); ++row) {
        block.append(list.cellText(1, row));
        block.append("\r\n", 2);
        if (block.size() >= BaseWriteBlock) {
            file->write(block);
            hash.add(block);
            block.resize(0);
        }
    }
    if (!block.isEmpty()) {
        file->write(block);
        hash.add(block);
    }
    return { file->commit(), hash.value() };
}

FileFingerprint fingerprintOf(const QString &path, FileLayer &files)
{
    const std::unique_ptr<InputFile> file = files.openInput(path);
    FileFingerprint fingerprint { file->stamp(), 0 };
    ContentHash hash;
    const auto block = std::make_unique_for_overwrite<char[]>(BaseReadBlock);
    while (const qsizetype got = file->read(block.get(), BaseReadBlock))
        hash.add(QByteArrayView(block.get(), got));
    file->close();
    fingerprint.contentHash = hash.value();
    return fingerprint;
}
