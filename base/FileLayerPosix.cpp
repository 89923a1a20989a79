// The real disk on POSIX systems.
#include "base/FileLayer.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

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

    void rewind() override
    {
        if (::lseek(m_fd, 0, SEEK_SET) != 0)
            throw IOError::fromErrno(errno);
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

} // namespace

FileLayer &diskFiles()
{
    return disk;
}
