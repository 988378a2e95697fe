#pragma once

#include "Platform/Expected.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class MappingRequest;

// One cache item: a dictionary shared by everyone who holds it, safe to read and change from
// any thread.
class MapCacheItem
{
public:
    explicit MapCacheItem(const QVariantMap &values = {});

    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    QVariantMap dictionary() const;

private:
    mutable QMutex m_mutex;
    QVariantMap m_values;
};

using MapCacheItemPtr = std::shared_ptr<MapCacheItem>;

// The maps kept on disk for the map engines: items by name (an engine names an item after its
// request's readable text), written out as one property list in the cache's root folder by
// synchronize. Safe to use from any thread.
class MapCache
{
public:
    static inline const QString FileName = QStringLiteral("MapCache.plist");

    // The cache of the program, in "MapCache" of the cache folder (Paths::mapCacheFolder()).
    static MapCache *sharedInstance();
    // A cache over another root folder (tests). The items written there before are read back; a
    // file that cannot be read is set aside with one log line and the cache starts empty.
    explicit MapCache(const QString &cacheDirectoryPath);

    QString cacheDirectoryPath() const { return m_root; }

    MapCacheItemPtr itemForName(const QString &name) const;
    void setItemForName(const MapCacheItemPtr &item, const QString &name);
    // The item named by the request's cache key; none for a request without one.
    MapCacheItemPtr itemForMappingRequest(const MappingRequest &request) const;

    // Writes every item out, atomically.
    Status synchronize();

    // `parts` as folders under the root, below `prefix` (itself folders of our own): each part
    // one folder name, whatever it holds ("/", "%", control characters and a leading "." are
    // escaped as %XX, so "../x" stays one name). None when the result would not lie under the root.
    std::optional<QString> folderForParts(const QString &prefix, const QStringList &parts) const;
    static QString pathComponent(const QString &part);

private:
    void read();

    QString m_root;
    mutable QMutex m_mutex;
    QHash<QString, MapCacheItemPtr> m_items;
};
