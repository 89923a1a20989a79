// Stand-ins for the disk in the tests and the fuzzer: files held in memory, and a layer that
// fails a chosen call. Header only, so the program never carries them.
#pragma once

#include "base/BaseFile.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

// Files in memory. A read hands out at most chunkSize bytes, so that lines can be made to
// cross read boundaries anywhere; openFiles counts the files not yet closed. A file's stamp
// is its size alone, so that only the content tells two files of one size apart.
class MemoryFiles : public FileLayer {
public:
    QHash<QString, QByteArray> files;
    qsizetype chunkSize = BaseReadBlock;
    int openFiles = 0;

    std::unique_ptr<InputFile> openInput(const QString &path) override
    {
        const auto found = files.constFind(path);
        if (found == files.constEnd())
            throw IOError::fromErrno(ENOENT);
        return std::make_unique<Input>(*this, *found);
    }

    std::unique_ptr<OutputFile> createOutput(const QString &path) override
    {
        return std::make_unique<Output>(*this, path);
    }

    std::optional<FileStamp> stampOf(const QString &path) override
    {
        const auto found = files.constFind(path);
        if (found == files.constEnd())
            return std::nullopt;
        return stampFor(*found);
    }

    std::unique_ptr<SaveLock> lockSaving(const QString &) override { return nullptr; }

private:
    static FileStamp stampFor(const QByteArray &bytes)
    {
        FileStamp stamp;
        stamp.size = bytes.size();
        return stamp;
    }

    class Input : public InputFile {
    public:
        Input(MemoryFiles &owner, QByteArray bytes)
            : m_owner(owner)
            , m_bytes(std::move(bytes))
        {
            ++m_owner.openFiles;
        }
        ~Input() override
        {
            if (m_open)
                --m_owner.openFiles;
        }
        qsizetype sizeHint() const override { return m_bytes.size(); }
        FileStamp stamp() const override { return stampFor(m_bytes); }
        qsizetype read(char *into, qsizetype capacity) override
        {
            const qsizetype n = std::min({ capacity, m_owner.chunkSize, m_bytes.size() - m_at });
            std::memcpy(into, m_bytes.constData() + m_at, std::size_t(n));
            m_at += n;
            return n;
        }
        void rewind() override { m_at = 0; }
        void close() override
        {
            m_open = false;
            --m_owner.openFiles;
        }

    private:
        MemoryFiles &m_owner;
        QByteArray m_bytes;
        qsizetype m_at = 0;
        bool m_open = true;
    };

    class Output : public OutputFile {
    public:
        Output(MemoryFiles &owner, QString path)
            : m_owner(owner)
            , m_path(std::move(path))
        {
            ++m_owner.openFiles;
        }
        ~Output() override
        {
            if (m_open)
                --m_owner.openFiles;
        }
        void write(QByteArrayView bytes) override { m_bytes.append(bytes); }
        FileStamp commit() override
        {
            m_owner.files.insert(m_path, m_bytes);
            m_open = false;
            --m_owner.openFiles;
            return stampFor(m_bytes);
        }

    private:
        MemoryFiles &m_owner;
        QString m_path;
        QByteArray m_bytes;
        bool m_open = true;
    };
};

// Passes every call on to another layer, but makes the n-th call of one kind (counted from
// 1 over all files opened through it) fail with the given errno, as the disk would.
class FaultyFiles : public FileLayer {
public:
    enum class Call { OpenInput, Read, Close, CreateOutput, Write, Commit };

    FaultyFiles(FileLayer &inner, Call call, int nth, int error)
        : m_inner(inner)
        , m_call(call)
        , m_nth(nth)
        , m_error(error)
    {
    }

    std::unique_ptr<InputFile> openInput(const QString &path) override
    {
        check(Call::OpenInput);
        return std::make_unique<Input>(*this, m_inner.openInput(path));
    }

    std::unique_ptr<OutputFile> createOutput(const QString &path) override
    {
        check(Call::CreateOutput);
        return std::make_unique<Output>(*this, m_inner.createOutput(path));
    }

    std::optional<FileStamp> stampOf(const QString &path) override { return m_inner.stampOf(path); }

    std::unique_ptr<SaveLock> lockSaving(const QString &path) override
    {
        return m_inner.lockSaving(path);
    }

private:
    void check(Call call)
    {
        if (call == m_call && ++m_seen == m_nth)
            throw IOError::fromErrno(m_error);
    }

    class Input : public InputFile {
    public:
        Input(FaultyFiles &owner, std::unique_ptr<InputFile> inner)
            : m_owner(owner)
            , m_inner(std::move(inner))
        {
        }
        qsizetype sizeHint() const override { return m_inner->sizeHint(); }
        FileStamp stamp() const override { return m_inner->stamp(); }
        qsizetype read(char *into, qsizetype capacity) override
        {
            m_owner.check(Call::Read);
            return m_inner->read(into, capacity);
        }
        void rewind() override { m_inner->rewind(); }
        void close() override
        {
            m_owner.check(Call::Close);
            m_inner->close();
        }

    private:
        FaultyFiles &m_owner;
        std::unique_ptr<InputFile> m_inner;
    };

    class Output : public OutputFile {
    public:
        Output(FaultyFiles &owner, std::unique_ptr<OutputFile> inner)
            : m_owner(owner)
            , m_inner(std::move(inner))
        {
        }
        void write(QByteArrayView bytes) override
        {
            m_owner.check(Call::Write);
            m_inner->write(bytes);
        }
        FileStamp commit() override
        {
            m_owner.check(Call::Commit);
            return m_inner->commit();
        }

    private:
        FaultyFiles &m_owner;
        std::unique_ptr<OutputFile> m_inner;
    };

    FileLayer &m_inner;
    Call m_call;
    int m_nth;
    int m_error;
    int m_seen = 0;
};
