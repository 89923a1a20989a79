// A save that stops part-way, for the tests that end or race a save in another process: the
// suites run themselves with --save-and-pause PATH STEP.
#pragma once

#include "base/BaseFile.h"
#include "base/FileLayer.h"
#include "tests/support/BaseEntries.h"

#include <QThread>

#include <cstdio>
#include <memory>

// Enough entries for several write blocks.
inline Entries manyEntries()
{
    Entries entries;
    for (int i = 0; i < 3 * BaseWriteBlock / 8; ++i)
        entries.append(QByteArray::number(i, 16).rightJustified(6, '0').toUpper());
    return entries;
}

// Takes the save lock of `path` and saves manyEntries() to it through the disk, printing
// "paused" and waiting to be ended at `step`: "locked", "write <n>", "commit" or "done".
inline int saveAndPause(const QString &path, const QString &step)
{
    class Pausing : public FileLayer {
    public:
        explicit Pausing(const QString &at)
            : m_at(at)
        {
        }
        std::unique_ptr<InputFile> openInput(const QString &path) override
        {
            return diskFiles().openInput(path);
        }
        std::unique_ptr<OutputFile> createOutput(const QString &path) override
        {
            return std::make_unique<Output>(*this, diskFiles().createOutput(path));
        }
        std::optional<FileStamp> stampOf(const QString &path) override
        {
            return diskFiles().stampOf(path);
        }
        std::unique_ptr<SaveLock> lockSaving(const QString &path) override
        {
            return diskFiles().lockSaving(path);
        }
        void reached(const QString &step)
        {
            if (step != m_at)
                return;
            std::fputs("paused\n", stdout);
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1000);
        }

    private:
        class Output : public OutputFile {
        public:
            Output(Pausing &owner, std::unique_ptr<OutputFile> inner)
                : m_owner(owner)
                , m_inner(std::move(inner))
            {
            }
            void write(QByteArrayView bytes) override
            {
                m_owner.reached(QStringLiteral("write %1").arg(++m_writes));
                m_inner->write(bytes);
            }
            FileStamp commit() override
            {
                m_owner.reached(QStringLiteral("commit"));
                const FileStamp stamp = m_inner->commit();
                m_owner.reached(QStringLiteral("done"));
                return stamp;
            }

        private:
            Pausing &m_owner;
            std::unique_ptr<OutputFile> m_inner;
            int m_writes = 0;
        };

        QString m_at;
    };

    // As a real save: with the lock held.
    Pausing files(step);
    const std::unique_ptr<SaveLock> lock = files.lockSaving(path);
    if (!lock)
        return 2;
    files.reached(QStringLiteral("locked"));
    saveBase(listOf(manyEntries()), path, files);
    return 1; // never reached: the step always comes
}
