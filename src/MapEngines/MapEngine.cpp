/*
 * Serves a map request from the picture cache or from the service and posts the outcome as
 * notifications. mapImageWithParameter builds the query and the cache key, answers from an
 * existing picture file when it can, and otherwise has mapImageForMappingRequest load the page,
 * let the engine find the picture's address in it and load that picture. With the cache on, the
 * new picture is written to the request's folder before mainMapFound is posted. The engine's
 * virtual methods supply the service address, the query and the page's examination.
 */
#include "MapEngines/MapEngine.h"

#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillWebKit/QWKHTMLString.h"
#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ProfileMove.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

MapEngine::MapEngine(const QString &name)
    : m_name(name)
{
}

MapEngine::~MapEngine() = default;

QString MapEngine::name() const
{
    // The lock is held while the string is copied, so setName may run on another thread; callers
    // get their own copy.
    QMutexLocker lock(&m_nameMutex);
    return m_name;
}

void MapEngine::setName(const QString &name)
{
    QMutexLocker lock(&m_nameMutex);
    m_name = name;
}

std::optional<QUrl> MapEngine::settingAddress(const QString &key) const
{
    const QString text = UserDefaults::standardUserDefaults()->stringForKey(key).trimmed();
    // A setting left empty turns the service off without a log line; one that holds an unusable
    // address is logged below.
    if (text.isEmpty())
        return std::nullopt;
    const QUrl address(text, QUrl::StrictMode);
    if (!QWKHTMLString::isFetchable(address)) {
        Log::line("%@: the setting \"%@\" is not an https address; nothing is fetched", metaObject()->className(), key);
        return std::nullopt;
    }
    return address;
}

std::optional<QUrl> MapEngine::addressFromPage(const QString &address, const QUrl &prefixOwner)
{
    const QUrl url(address, QUrl::TolerantMode);
    // Page text placed right after a host name could lengthen that name, or make another host of
    // it with an @, so the joined address is parsed and then compared. Ports are compared as
    // written: an address with :443 does not match a prefix owner without a port.
    if (!url.isValid() || url.scheme().compare(prefixOwner.scheme(), Qt::CaseInsensitive) != 0
        || url.host().compare(prefixOwner.host(), Qt::CaseInsensitive) != 0
        || url.port(-1) != prefixOwner.port(-1) || !QWKHTMLString::isFetchable(url))
        return std::nullopt;
    return url;
}

QString MapEngine::localized(const QString &key)
{
    return Strings::localized("QMapStrings", key);
}

void MapEngine::post(const QString &notificationName, const QVariantMap &userInfo)
{
    NotificationCenter::defaultCenter()->postNotification(notificationName, this, userInfo);
}

QString MapEngine::picturePath(const QString &folder, int zoom) const
{
    // The engine maps the zoom to a file number: number 3 in folder F gives F/map3.tiff.
    return Strings::format("%@/map%d.tiff", folder, fileNumber(zoom));
}

void MapEngine::reportErrorWithDescriptionAndZoomAndMapDataForURL(const QString &title, const QString &description,
                                                                  std::optional<int> zoom, const MapDataPtr &mapData,
                                                                  const QUrl &url)
{
    QVariantMap info;
    // Null means not given, and the key is then missing from the notification; a title that is
    // empty but not null is still sent.
    if (!title.isNull())
        info.insert(QStringLiteral("mapPluginError"), title);
    if (!description.isNull())
        info.insert(QStringLiteral("mapPluginErrorDescription"), description);
    if (zoom)
        info.insert(QStringLiteral("zoom"), *zoom);
    if (mapData)
        info.insert(QStringLiteral("mapData"), QVariant::fromValue(mapData));
    if (!url.isEmpty())
        info.insert(QStringLiteral("url"), url);
    post(QStringLiteral("mapPluginError"), info);
}

void MapEngine::mapImageWithParameter(const MapRequestParameter &parameter)
{
    // The code below uses the map data without a null test, so a request without any gets an empty
    // one.
    const MapDataPtr mapData = parameter.mapData ? parameter.mapData : std::make_shared<MapData>();
    const int zoom = parameter.zoom;
    const std::optional<QUrl> service = serviceAddress();
    if (!service) {
        MappingRequest request(std::nullopt, QUrl(), mapData);
        request.setZoom(zoom);
        reportServerError(request);
        return;
    }
    const QVariantMap address = mapData->formatedAddressDictionary();
    Query query = baseQuery(address);
    // The key is taken before completeQuery runs, so what that adds, such as MapQuest's zoom, is
    // not in it: one cache item then serves an address at each zoom, and the picture files tell
    // the zooms apart.
    const QString cacheKey = service->toString(QUrl::StripTrailingSlash) + query.plainText();

    Context context;
    if (m_useCache) {
        const std::optional<QString> folder = mapCache()->folderForParts(
            folderPrefix(), {address.value(kABAddressCountryCodeKey).toString(), address.value(kABAddressZIPKey).toString(),
                             address.value(kABAddressCityKey).toString(), address.value(kABAddressStreetKey).toString()});
        // Without a usable folder the request goes on: context.folder stays empty, and the picture
        // is fetched but not stored.
        if (folder && AtomicFile::makeFolder(*folder))
            context.folder = *folder;
        else
            cacheFolderFailed(folder.value_or(mapCache()->cacheDirectoryPath() + folderPrefix()));
    }

    MapCacheItemPtr item = mapCache()->itemForName(cacheKey);
    if (!item) {
        item = std::make_shared<MapCacheItem>();
        mapCache()->setItemForName(item, cacheKey);
    } else if (m_useCache && item->contains(QStringLiteral("zoomImagesPath"))) {
        // A cache written before the profile moved names its pictures where they were.
        const QString cached = picturePath(ProfileMove::newPlace(item->value(QStringLiteral("zoomImagesPath")).toString()), zoom);
        // The item names a folder, not a picture, so the file for this zoom may be missing; the
        // request then goes on to the service.
        if (QFileInfo::exists(cached)) {
            post(QStringLiteral("mainMapFound"), {{QStringLiteral("mainMapPath"), cached},
                                                  {QStringLiteral("zoom"), zoom},
                                                  {QStringLiteral("mapData"), QVariant::fromValue(mapData)}});
            return;
        }
    }

    completeQuery(query, item, zoom);
    const std::optional<QUrl> url = query.url(*service, TextEncoding::UTF8);
    if (!url)
        return;
    MappingRequest request(cacheKey, *url, mapData);
    request.setZoom(zoom);
    std::optional<QImage> picture;
    // Both tests are needed: Picture means that the page gave an address, and the picture itself
    // may still have failed to load.
    if (mapImageForMappingRequest(request, context, &picture) != Examination::Picture || !picture)
        return;

    QVariantMap info{{QStringLiteral("zoom"), zoom}, {QStringLiteral("mapData"), QVariant::fromValue(mapData)}};
    if (m_useCache && !context.folder.isEmpty()) {
        const QString path = picturePath(context.folder, zoom);
        if (picture->save(path, "TIFF")) {
            // The folder is recorded after the file was written, so a failed save leaves the item
            // as it was.
            changeItem([&] { item->setValue(QStringLiteral("zoomImagesPath"), context.folder); });
            info.insert(QStringLiteral("mainMapPath"), path);
        } else {
            Log::line("%@: the map cannot be written to %@", metaObject()->className(), path);
        }
    }
    post(QStringLiteral("mainMapFound"), info);
}

MapEngine::Examination MapEngine::mapImageForMappingRequest(const MappingRequest &request, const Context &context,
                                                            std::optional<QImage> *picture)
{
    // A failed fetch gives empty text, which is examined like a page, so the engine can report the
    // error.
    const QString html = QWKHTMLString::htmlStringFromURL(request.requestURL());
    QUrl pictureAddress;
    const Examination examination = mainMapURLFromHTMLCode(html, request, context, &pictureAddress);
    if (examination != Examination::Picture)
        return examination;
    const Expected<QByteArray> bytes = QWKHTMLString::dataFromURL(pictureAddress);
    if (bytes) {
        QImage image;
        if (image.loadFromData(bytes.value()))
            *picture = std::move(image);
        else
            Log::line("%@: %@ is no picture", metaObject()->className(), pictureAddress.toDisplayString());
    }
    // Called even when the picture did not load; *picture is then left as the caller passed it.
    pictureAddressFound(html, request, context);
    return Examination::Picture;
}
