#include "base/ColorBase.h"

#include "base/BaseList.h"
#include "base/BaseMerge.h"

ColorBase::ColorBase(BaseList &list, FileLayer &files)
    : m_list(list)
    , m_files(&files)
    , m_listChange([](const std::function<void()> &change) { change(); })
{
}

void ColorBase::load(const QString &path)
{
    m_inFile.reset();
    try {
        m_inFile = loadBase(m_list, path, *m_files);
        m_list.forgetChanges();
        m_loadFailure.reset();
    } catch (const IOError &failure) {
        m_loadFailure = failure;
        throw;
    }
}

bool ColorBase::save(const QString &path, SaveRule rule)
{
    if (m_loadFailure) {
        if (rule == SaveRule::Request)
            throw *m_loadFailure;
        return false;
    }
    if (rule != SaveRule::Request && !m_inFile)
        return false;
    // A base file that is gone is not written at closing, nor its folder (maybe gone too)
    // locked; whether it is still there counts once the lock is held.
    if (rule != SaveRule::Request && !m_files->stampOf(path))
        return false;

    const std::unique_ptr<SaveLock> lock = m_files->lockSaving(path);
    const std::optional<FileStamp> stamp = m_files->stampOf(path);
    if (!stamp && rule != SaveRule::Request)
        return false;

    if (!stamp || !m_inFile || !changedSince(path, *stamp)) {
        m_inFile = saveBase(m_list, path, *m_files);
        m_list.forgetChanges();
        ++m_savesDone;
        return false;
    }

    BaseMerge merge(m_list);
    const FileFingerprint written = saveMerged(merge, m_list, path, *m_files);
    ++m_savesDone;
    if (rule == SaveRule::EndOfRun) {
        // The list no longer matches the file, and no change of this run is left to apply.
        m_list.forgetChanges();
        m_inFile.reset();
        return false;
    }
    m_listChange([&] { merge.applyTo(m_list); });
    m_list.forgetChanges();
    m_inFile = written;
    return true;
}

bool ColorBase::changedSince(const QString &path, const FileStamp &now) const
{
    if (now != m_inFile->stamp)
        return true;
    // A change within one tick of the file system's clock keeps size and time: read it.
    return fingerprintOf(path, *m_files).contentHash != m_inFile->contentHash;
}
