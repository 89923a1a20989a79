#include "base/BaseChanges.h"

void BaseChanges::deletedLoaded(int survivor, QByteArrayView text)
{
    // The survivor's index among all loaded entries: one more for every deleted one before it.
    int loaded = survivor;
    auto at = m_deleted.begin();
    for (; at != m_deleted.end() && at->loaded <= loaded; ++at)
        ++loaded;
    m_deleted.insert(at, { loaded, text.toByteArray() });
}

void BaseChanges::clear()
{
    m_deleted.clear();
    m_added = 0;
}
