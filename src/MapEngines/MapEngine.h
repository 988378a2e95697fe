#pragma once

#include "Kits/QuillMapKit/MapCache.h"
#include "Kits/QuillMapKit/MapPluginProtocol.h"
#include "Kits/QuillMapKit/MappingRequest.h"
#include "Kits/QuillWebKit/QWKRequest.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>

// The frame both map engines follow: the request text, the cache look-up, the page, its
// examination by the engine, the picture, the cache write and the notifications.
//
// Request texts are kept as parts (QWKRequest), so that the cache key is the plain text while
// each value is escaped on its own in the address asked of the service.
class MapEngine : public QObject, public MapPluginProtocol
{
    Q_OBJECT
    Q_INTERFACES(MapPluginProtocol)

public:
    ~MapEngine() override;

    QString name() const override;
    void setName(const QString &name) override;
    bool shouldContinue() const override { return m_shouldContinue; }
    void setShouldContinue(bool shouldContinue) override { m_shouldContinue = shouldContinue; }
    bool useCache() const override { return m_useCache; }
    void setUseCache(bool useCache) override { m_useCache = useCache; }
    bool shouldGetAllMaps() const override { return m_shouldGetAllMaps; }
    void setShouldGetAllMaps(bool shouldGetAllMaps) override { m_shouldGetAllMaps = shouldGetAllMaps; }

    void mapImageWithParameter(const MapRequestParameter &parameter) override;
    void reportErrorWithDescriptionAndZoomAndMapDataForURL(const QString &title, const QString &description,
                                                           std::optional<int> zoom, const MapDataPtr &mapData,
                                                           const QUrl &url) override;
    QWidget *specificView() override { return nullptr; }

protected:
    using Query = QWKRequest;

    // What a page yields: a picture address, nothing, or the end of the request (nothing more
    // is posted for it).
    enum class Examination { Picture, NoPicture, EndRequest };

    // A request being served: its folder in the cache (empty: none).
    struct Context
    {
        QString folder;
    };

    explicit MapEngine(const QString &name);

    // The service's address, when its setting holds one that may be fetched.
    std::optional<QUrl> settingAddress(const QString &key) const;
    // `address` made of our fixed prefix and page text: kept only when it is still on the host
    // (scheme, host and port) of `prefixOwner`.
    static std::optional<QUrl> addressFromPage(const QString &address, const QUrl &prefixOwner);
    static QString localized(const QString &key);

    // Fetches, examines and loads the picture of a request; EndRequest passes through.
    Examination mapImageForMappingRequest(const MappingRequest &request, const Context &context,
                                          std::optional<QImage> *picture);
    // Posts a notification with this engine as sender.
    void post(const QString &name, const QVariantMap &userInfo = {});
    QString picturePath(const QString &folder, int zoom) const;
    static MapCache *mapCache() { return MapCache::sharedInstance(); }

    // The engine's own parts.
    virtual QString folderPrefix() const = 0;                 // "/maps/Maporama"
    virtual std::optional<QUrl> serviceAddress() const = 0;   // none: the engine fetches nothing
    virtual Query baseQuery(const QVariantMap &address) const = 0; // up to the cache key
    virtual void completeQuery(Query &query, const MapCacheItemPtr &item, int zoom) const = 0;
    virtual int fileNumber(int zoom) const = 0;
    virtual void cacheFolderFailed(const QString &folder) const = 0;
    virtual void reportServerError(const MappingRequest &request) = 0;
    virtual Examination mainMapURLFromHTMLCode(const QString &html, const MappingRequest &request,
                                               const Context &context, QUrl *pictureAddress) = 0;
    // After a page gave a picture address.
    virtual void pictureAddressFound(const QString &, const MappingRequest &, const Context &) {}
    // Changes of cache items go through here, so an engine can hold its lock around them.
    virtual void changeItem(const std::function<void()> &change) { change(); }

private:
    mutable QMutex m_nameMutex;
    QString m_name;
    std::atomic_bool m_shouldContinue{true};
    std::atomic_bool m_useCache{true};
    std::atomic_bool m_shouldGetAllMaps{false};
};
