// QSaveFile must come before any header that may define open.
#include <QSaveFile>

#include "BaseFile.h"

#include "BaseList.h"
#include "Cp1251.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

// The errno a Qt file error stands for, where the failing call's own errno is gone.
int errnoFor(QFileDevice::FileError error, bool opening)
{
    switch (error) {
    case QFileDevice::ResourceError:
        // Qt reports EMFILE at opening and ENOSPC at writing as a resource error.
        return opening ? EMFILE : ENOSPC;
    case QFileDevice::PermissionsError:
        return EACCES;
    default:
        return EIO;
    }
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

class DiskOutput final : public OutputFile {
public:
    explicit DiskOutput(const QString &path)
        : m_file(path)
    {
        m_file.setDirectWriteFallback(true);
    }
    ~DiskOutput() override
    {
        // QSaveFile's destructor then removes the temporary file.
        if (m_file.isOpen())
            m_file.cancelWriting();
    }

    void open()
    {
        errno = 0;
        // Unbuffered, so that each write reaches the file at once and fails with its own errno.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            const int error = errno;
            throw IOError::fromErrno(error != 0 ? error : errnoFor(m_file.error(), true));
        }
    }

    void write(QByteArrayView bytes) override
    {
        errno = 0;
        if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
            fail(errno);
    }

    void commit() override
    {
        errno = 0;
        if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
            fail(errno);
        // QSaveFile syncs too but ignores the result; some file systems (NFS, quotas, delayed
        // allocation) report a full disk only here.
        if (::fsync(m_file.handle()) != 0 && errno != EINVAL && errno != ENOTSUP)
            fail(errno);
        // commit() does more calls after the one that fails, so its errno is no evidence.
        if (!m_file.commit())
            throw IOError::fromErrno(errnoFor(m_file.error(), false));
    }

private:
    // QSaveFile::commit() puts a cut file in place when its own final flush fails (seen on a
    // full tmpfs with Qt 6.4), so every write and the flush are checked here, and a failure
    // cancels: the temporary file is then removed and never takes the file's place.
    [[noreturn]] void fail(int error)
    {
        const QFileDevice::FileError qtError = m_file.error();
        m_file.cancelWriting();
        throw IOError::fromErrno(error != 0 ? error : errnoFor(qtError, false));
    }

    QSaveFile m_file;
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
        // QSaveFile turns these two cases down without an errno of their own.
        const QByteArray name = QFile::encodeName(path);
        if (QFileInfo(path).isDir())
            throw IOError::fromErrno(EISDIR);
        if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
            throw IOError::fromErrno(errno);
        auto file = std::make_unique<DiskOutput>(path);
        file->open();
        return file;
    }
};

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
        return IOError(5);
    default:
        return IOError(error, QStringLiteral("I/O error %1").arg(error));
    }
}

FileLayer &diskFiles()
{
    static DiskFiles files;
    return files;
}

QString baseFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/base.txt");
}

bool baseFileExists(const QString &path)
{
    return QFileInfo(path).isFile();
}

void loadBase(BaseList &list, const QString &path, FileLayer &files)
{
    list.setCellText(1, 1, {});
    list.setRowCount(2);

    const std::unique_ptr<InputFile> file = files.openInput(path);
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
        if (!reader.feed(block.get(), block.get() + got))
            break;
    }

    list.setRowCount(list.RowCount() - 1);
    file->close();

    list.setCellText(0, 0, Cp1251::encode(u"Цвет"));
    list.setCellText(1, 0, Cp1251::encode(u"Код"));
    list.setColumnWidth(1, 80);
}

void saveBase(const BaseList &list, const QString &path, FileLayer &files)
{
    const std::unique_ptr<OutputFile> file = files.createOutput(path);
    QByteArray block;
    block.reserve(BaseWriteBlock + 64);
    for (int row = 1; row < list.RowCount(); ++row) {
        block.append(list.cellText(1, row));
        block.append("\r\n", 2);
        if (block.size() >= BaseWriteBlock) {
            file->write(block);
            block.resize(0);
        }
    }
    if (!block.isEmpty())
        file->write(block);
    file->commit();
}
