// The disk tests' platform tools on POSIX systems (Linux).
#include "tests/support/DiskTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The process's memory file serves as the link target of UnreadableFile, and untouched() compares
// a link against it.
const QString ProcessMemory = u"/proc/self/mem"_s;

} // namespace

bool runsUnderWine()
{
    return false;
}

int openFiles()
{
    // Each open descriptor is an entry here. Many are links to pipes or sockets rather than files,
    // which QDir lists only with QDir::System.
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System).size());
}

QString missingFolderMessage()
{
    return u"File not found"_s;
}

QString nameTooLongMessage()
{
    return u"Invalid filename"_s;
}

bool writeInPlaceKeepingTime(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // The times are read before the write so that they can be put back afterwards.
    struct stat before;
    if (::stat(name.constData(), &before) != 0)
        return false;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) || file.write(bytes) != bytes.size())
            return false;
    }
    // utimensat takes the access time first, then the modification time, both with nanoseconds.
    const struct timespec times[2] = { before.st_atim, before.st_mtim };
    return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
}

struct UnreadableFile::Data {
    QString path;
    bool valid = false;
};

UnreadableFile::UnreadableFile(const QString &path)
    : d(std::make_unique<Data>())
{
    d->path = path;
    // Reading the process's own memory at offset 0 fails with EIO, for root too.
    d->valid = QFile::link(ProcessMemory, path);
}

UnreadableFile::~UnreadableFile()
{
    // Only the link is removed, never its target.
    QFile::remove(d->path);
}

bool UnreadableFile::isValid() const
{
    return d->valid;
}

QString UnreadableFile::message()
{
    return u"I/O error 5"_s;
}

bool UnreadableFile::untouched() const
{
    return QFileInfo(d->path).symLinkTarget() == ProcessMemory;
}

struct ReadOnlyFile::Data {
    QString path;
    QTemporaryDir dir;
    QByteArray mountPoint;
    bool mounted = false;
    bool valid = false;
};

ReadOnlyFile::ReadOnlyFile(const QString &path, const QByteArray &bytes)
    : d(std::make_unique<Data>())
{
    d->path = path;
    d->mountPoint = QFile::encodeName(d->dir.path());
    // Mounting a tmpfs over the temporary folder needs root. Without it the object stays invalid
    // and the path is never created.
    if (!d->dir.isValid()
        || ::mount("tmpfs", d->mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        return;
    d->mounted = true;
    QFile file(d->dir.filePath(u"base.txt"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return;
    file.close();
    // The file is written while the mount is still writable, and only then is the mount remounted
    // read-only.
    d->valid = ::mount("tmpfs", d->mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr)
        == 0;
    if (d->valid)
        putBack();
}

ReadOnlyFile::~ReadOnlyFile()
{
    QFile::remove(d->path);
    // MNT_DETACH unmounts even while something still uses the mount. This happens before the
    // QTemporaryDir in d is removed along with d.
    if (d->mounted)
        ::umount2(d->mountPoint.constData(), MNT_DETACH);
}

bool ReadOnlyFile::isValid() const
{
    return d->valid;
}

void ReadOnlyFile::putBack()
{
    QFile::remove(d->path);
    // If a directory has taken the path, rmdir clears it, as long as it is empty, before the link
    // is made again.
    QDir().rmdir(d->path);
    QFile::link(d->dir.filePath(u"base.txt"_s), d->path);
}

struct HeldSaveLock::Data {
    int folder = -1;
    bool held = false;
};

HeldSaveLock::HeldSaveLock(const QString &path)
    : d(std::make_unique<Data>())
{
    d->folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The lock is an exclusive flock on the folder. LOCK_NB makes the call fail at once, leaving
    // held false, when another process holds it.
    d->held = d->folder >= 0 && ::flock(d->folder, LOCK_EX | LOCK_NB) == 0;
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
    // Closing the descriptor drops its flock.
    if (d->folder >= 0)
        ::close(d->folder);
    d->folder = -1;
    d->held = false;
}

QString HeldSaveLock::message()
{
    // 11 is EAGAIN on Linux, which flock with LOCK_NB gives for a lock held elsewhere.
    return u"I/O error 11"_s;
}
