/*
 * Holds named dictionaries in memory and stores them together as one property list. The
 * constructor loads the file once; from then on lookups and changes work on memory, and
 * synchronize is the step that writes them back. Two kinds of lock are used: the cache's mutex
 * guards the table of items, and an item's own mutex guards its values. Where both are held, the
 * cache's is taken first. folderForParts uses the root path alone, which stays as the constructor
 * set it, so it takes no lock.
 */
#include "Kits/QuillMapKit/MapCache.h"

#include "Kits/QuillMapKit/MappingRequest.h"
#include "Platform/AtomicFile.h"
#include "Platform/DamagedFile.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>

MapCacheItem::MapCacheItem(const QVariantMap &values)
    : m_values(values)
{
}

QVariant MapCacheItem::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

bool MapCacheItem::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

void MapCacheItem::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
}

void MapCacheItem::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_values.remove(key);
}

// The copy is taken under the lock, so a caller can walk it while other threads go on changing the
// item.
QVariantMap MapCacheItem::dictionary() const
{
    QMutexLocker lock(&m_mutex);
    return m_values;
}

MapCache *MapCache::sharedInstance()
{
    static MapCache cache(Paths::mapCacheFolder());
    return &cache;
}

MapCache::MapCache(const QString &cacheDirectoryPath)
    : m_root(QDir::cleanPath(cacheDirectoryPath))
{
    // Runs inside the constructor, before another thread can reach this object, which is why read
    // fills m_items without the lock.
    read();
}

void MapCache::read()
{
    const QString path = m_root + u'/' + FileName;
    if (!QFileInfo::exists(path))
        return;
    const Expected<QVariantMap> contents = PropertyList::readDictionary(path);
    if (!contents) {
        // Moving the unreadable file away keeps it from being overwritten by the next synchronize,
        // which writes to this same path.
        const Expected<QString> aside = DamagedFile::moveAside(path);
        Log::line("MapCache: %@ cannot be read (%@); %@", path, contents.error(),
                  aside ? QStringLiteral("it was set aside as %1").arg(QFileInfo(aside.value()).fileName())
                        : QStringLiteral("it could not be set aside: %1").arg(aside.error()));
        return;
    }
    for (auto it = contents.value().cbegin(); it != contents.value().cend(); ++it) {
        // One entry of the wrong type costs that entry alone; the rest still load.
        if (it.value().typeId() != QMetaType::QVariantMap) {
            Log::line("MapCache: %@: the item \"%@\" is not a dictionary and is left out", path, it.key());
            continue;
        }
        m_items.insert(it.key(), std::make_shared<MapCacheItem>(it.value().toMap()));
    }
}

MapCacheItemPtr MapCache::itemForName(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    return m_items.value(name);
}

void MapCache::setItemForName(const MapCacheItemPtr &item, const QString &name)
{
    QMutexLocker lock(&m_mutex);
    // A null item deletes the entry. Whoever still holds the old item can go on using it, but
    // synchronize no longer writes it.
    if (item)
        m_items.insert(name, item);
    else
        m_items.remove(name);
}

MapCacheItemPtr MapCache::itemForMappingRequest(const MappingRequest &request) const
{
    const std::optional<QString> key = request.mapCacheHumanReadableKey();
    return key ? itemForName(*key) : MapCacheItemPtr();
}

Status MapCache::synchronize()
{
    QVariantMap items;
    {
        // The lock covers the copying and is released before the disk work, so lookups do not wait
        // for the file.
        QMutexLocker lock(&m_mutex);
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            items.insert(it.key(), it.value()->dictionary());
    }
    if (const Status made = AtomicFile::makeFolder(m_root); !made)
        return made;
    return PropertyList::writeFile(m_root + u'/' + FileName, items);
}

QString MapCache::pathComponent(const QString &part)
{
    QString component;
    component.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part.at(i);
        // The percent sign is escaped too, so two different parts cannot end up with the same
        // name. For example "../a%b" becomes "%2E.%2Fa%25b": a dot is escaped in first place only.
        const bool escaped = c == u'/' || c == u'%' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f
                             || (i == 0 && c == u'.');
        if (escaped)
            component += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            component += c;
    }
    return component;
}

std::optional<QString> MapCache::folderForParts(const QString &prefix, const QStringList &parts) const
{
    QString folder = m_root + prefix;
    for (const QString &part : parts)
        folder += u'/' + pathComponent(part);
    const QString clean = QDir::cleanPath(folder);
    // The slash after the root matters: with the root "/a/cache" and the prefix "2", the folder
    // "/a/cache2" is refused. A prefix therefore brings its own leading slash, and one that climbs
    // out with ".." is refused as well.
    if (!clean.startsWith(m_root + u'/'))
        return std::nullopt;
    return folder;
}
