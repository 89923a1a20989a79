// The real disk on POSIX systems.
#include "base/FileLayer.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using namespace std::chrono_literals;

// A save's temporary file is named after its target: "base.txt." and six of these.
constexpr char TemporaryLetters[]
    = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int TemporaryLength = 6;

FileStamp stampFrom(const struct stat &info)
{
    return { quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
        qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec };
}

std::optional<FileStamp> stampAt(const QByteArray &path)
{
    struct stat info;
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampFrom(info);
}

// The folder part of a file's path, "." for a bare name.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The file a save replaces: where a symbolic link leads, so that a base file kept elsewhere
// stays where it is; the path itself where nothing is there yet.
QByteArray replacedFile(const QString &path)
{
    QByteArray target = QFile::encodeName(path);
    if (char *resolved = ::realpath(target.constData(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    return target;
}

bool isTemporaryOf(const char *name, const QByteArray &targetName)
{
    if (std::strncmp(name, targetName.constData(), std::size_t(targetName.size())) != 0
        || name[targetName.size()] != '.')
        return false;
    const char *suffix = name + targetName.size() + 1;
    return std::strlen(suffix) == TemporaryLength
        && std::strspn(suffix, TemporaryLetters) == TemporaryLength;
}

// Files of the temporary name with no permissions at all are what a save that never ended
// left (see DiskOutput). Called with the folder's lock held, so that no save of this target
// is running: no file of the kind can be in use.
void removeLeftovers(int folder, const QByteArray &targetName)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        struct stat info;
        if (isTemporaryOf(entry->d_name, targetName)
            && ::fstatat(::dirfd(entries), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(info.st_mode) && (info.st_mode & 07777) == 0)
            (void)::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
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
// While it is written the file has no permissions at all, which no file of a user's has:
// so a later save knows one left behind by a kill for a save's own, and removes it.
class DiskOutput final : public OutputFile {
public:
    explicit DiskOutput(QByteArray target)
        : m_target(std::move(target))
    {
        struct stat old;
        const bool replacing = ::stat(m_target.constData(), &old) == 0;
        std::minstd_rand random(unsigned(::getpid())
            ^ unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::uniform_int_distribution<int> letter(0, int(sizeof TemporaryLetters) - 2);
        for (int attempt = 0; m_fd < 0; ++attempt) {
            m_temporary = m_target + '.';
            for (int i = 0; i < TemporaryLength; ++i)
                m_temporary += TemporaryLetters[letter(random)];
            m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && (errno != EEXIST || attempt == 100))
                throw IOError::fromErrno(errno);
        }
        struct stat made;
        if (::fstat(m_fd, &made) != 0)
            fail(errno);
        // A new base file gets what the folder and the umask give a new file.
        m_mode = made.st_mode & 07777;
        if (replacing) {
            m_mode = old.st_mode & 07777;
            // Root keeps both; a member of the file's group, the group.
            if (::fchown(m_fd, old.st_uid, old.st_gid) != 0)
                (void)::fchown(m_fd, uid_t(-1), old.st_gid);
        }
        m_marked = ::fchmod(m_fd, 0) == 0;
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
        // Its mode only now, so that a kill during the long steps leaves a marked file. The
        // journal keeps this change before the rename, which the folder's sync makes last.
        if (::fchmod(m_fd, m_mode) != 0 && m_marked)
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
    mode_t m_mode = 0;
    bool m_marked = false; // whether it has no permissions yet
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
    explicit DiskFiles(SavePatience patience)
        : m_patience(patience)
    {
    }

    std::unique_ptr<InputFile> openInput(const QString &path) override
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw IOError::fromErrno(errno);
        return std::make_unique<DiskInput>(fd);
    }

    std::unique_ptr<OutputFile> createOutput(const QString &path) override
    {
        QByteArray target = replacedFile(path);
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
        return stampAt(QFile::encodeName(path));
    }

    std::unique_ptr<SaveLock> lockSaving(const QString &path) override
    {
        const QByteArray target = replacedFile(path);
        const int folder = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            throw IOError::fromErrno(errno);
        auto lock = std::make_unique<FolderLock>(folder);
        if (!waitForLock(folder, target))
            return nullptr;
        removeLeftovers(folder, nameOf(target));
        return lock;
    }

private:
    // Whether the lock is held; false where the file system keeps none.
    bool waitForLock(int folder, const QByteArray &target) const
    {
        using Clock = std::chrono::steady_clock;
        const auto patience = [this](const std::optional<FileStamp> &stamp) {
            return m_patience.fixed + m_patience.perMegabyte * (stamp ? stamp->size >> 20 : 0);
        };
        std::optional<FileStamp> seen = stampAt(target);
        Clock::time_point deadline = Clock::now() + patience(seen);
        std::chrono::milliseconds pause = 1ms;
        for (;;) {
            if (::flock(folder, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
                return false;
            if (errno != EWOULDBLOCK)
                throw IOError::fromErrno(errno);
            // Another copy's save that ends replaces the file: the next one may take as long.
            const std::optional<FileStamp> now = stampAt(target);
            if (now != seen) {
                seen = now;
                deadline = Clock::now() + patience(now);
            } else if (Clock::now() >= deadline) {
                throw IOError::fromErrno(EWOULDBLOCK);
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
    // Qt keeps the path it found first; the kernel's link follows the executable when its
    // folder is renamed or moved.
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length > 0 && length < ssize_t(sizeof path)) {
        const QByteArray executable(path, length);
        return QFile::decodeName(folderOf(executable));
    }
    return QCoreApplication::applicationDirPath();
}
