/*
 * Builds the address of a Maporama map page, reads the picture's address out of the returned HTML,
 * and can then fetch all twelve zoom levels into the cache folder on a thread of its own. A page
 * also yields a session identifier, which is kept with its time in the address's cache item;
 * completeQuery puts it into later queries while it is fresh. The background fetch examines its
 * pages with the same method as the main request, so changes to a cache item go through changeItem
 * and its lock. An atomic flag lets one background fetch run at a time, and the destructor waits
 * for it.
 */
#include "MapEngines/MaporamaEngine/MaporamaController.h"

#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKString.h"
#include "Kits/QuillWebKit/QWKHTMLString.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"

namespace {

const QString SessionKey = QStringLiteral("sessionID");
const QString SessionDateKey = QStringLiteral("sessionIDDate");
const QString SessionPrefix = QStringLiteral("SESSIONID=");
// Marks two places: completeQuery inserts the session in front of it, and the retry in
// mainMapURLFromHTMLCode cuts the old address here. It must therefore stay the first parameter
// that baseQuery writes.
const QString CountryMark = QStringLiteral("COUNTRYCODE=");
const QString MapPath = QStringLiteral("/share/Map.asp?");

} // namespace

MaporamaController::MaporamaController()
    : MapEngine(QStringLiteral("Maporama Plug-In"))
{
}

MaporamaController::~MaporamaController()
{
    // The thread works on this object, and destroying a std::thread that is still joinable ends
    // the program, so the join must come before the members go.
    QMutexLocker lock(&m_threadMutex);
    if (m_backgroundFetch.joinable())
        m_backgroundFetch.join();
}

// Gives the parameter with its own leading "&", ready to append; %2C is an encoded comma, so index
// 1 asks for 180,220. Index 2 has no case of its own and gets 370,263, as does an index outside
// the table such as 6 or -1.
QString MaporamaController::mapSizeText(qint64 mapSizeIndex)
{
    switch (mapSizeIndex) {
    case 0: return QStringLiteral("&NewMapSize=145%2C145");
    case 1: return QStringLiteral("&NewMapSize=180%2C220");
    case 3: return QStringLiteral("&NewMapSize=586%2C380");
    case 4: return QStringLiteral("&NewMapSize=740%2C526");
    case 5: return QStringLiteral("&NewMapSize=890%2C684");
    default: return QStringLiteral("&NewMapSize=370%2C263");
    }
}

MapEngine::Query MaporamaController::baseQuery(const QVariantMap &address) const
{
    QString country = address.value(kABAddressCountryCodeKey).toString();
    // An address without a country falls back to the user's default country code.
    if (country.isEmpty())
        country = UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("DefaultAddressCountryCode"));
    Query query;
    query.fixed(MapPath).fixed(CountryMark).value(country).fixed(QStringLiteral("&"));
    query.fixed(QStringLiteral("_XgoGCAddress=")).value(address.value(kABAddressStreetKey).toString()).fixed(QStringLiteral("&"));
    query.fixed(QStringLiteral("Zip=")).value(address.value(kABAddressZIPKey).toString()).fixed(QStringLiteral("&"));
    const QString state = address.value(kABAddressStateKey).toString();
    // An empty state leaves its parameter out altogether, whereas street, ZIP and town are sent
    // even when empty.
    if (!state.isEmpty())
        query.fixed(QStringLiteral("State=")).value(state).fixed(QStringLiteral("&"));
    // No "&" follows the town, because the text completeQuery appends begins with one.
    query.fixed(QStringLiteral("_XgoGCTownName=")).value(address.value(kABAddressCityKey).toString());
    return query;
}

// Adds session, zoom and picture size together or not at all. With no usable session in the item
// the query stays as baseQuery made it.
void MaporamaController::completeQuery(Query &query, const MapCacheItemPtr &item, int zoom) const
{
    const QVariantMap values = item->dictionary();
    const QString session = values.value(SessionKey).toString();
    const QDateTime stored = values.value(SessionDateKey).toDateTime();
    // The stored form is "SESSIONID=abc&", prefix and closing "&" included, as
    // mainMapURLFromHTMLCode writes it. Anything else counts as no session.
    if (!values.contains(SessionKey) || !stored.isValid() || !session.startsWith(SessionPrefix)
        || !session.endsWith(u'&'))
        return;
    // A session aged exactly 120 seconds is already too old.
    if (stored.msecsTo(Clock::now()) >= SessionLifetimeMs)
        return;
    // Strips the prefix and the final "&": "SESSIONID=abc&" has 14 characters, so 14 - 10 - 1
    // leaves the 3 of "abc".
    const QString identifier = session.mid(SessionPrefix.size(), session.size() - SessionPrefix.size() - 1);
    if (!query.insertBeforeFixed(CountryMark, Query().fixed(SessionPrefix).value(identifier).fixed(QStringLiteral("&"))))
        return;
    // The service counts the other way round: zoom 12 becomes ZoomSet 1, the default zoom 10
    // becomes 3, and zoom 1 becomes 12.
    query.fixed(QStringLiteral("&ZoomSet=%1").arg(13 - zoom))
        .fixed(mapSizeText(UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("MapSizeIndex"))));
}

void MaporamaController::cacheFolderFailed(const QString &folder) const
{
    Log::line("*** MaporamaController: error creating cache directory: %@, hard disk cache not available... ***", folder);
}

void MaporamaController::reportServerError(const MappingRequest &request)
{
    reportErrorWithDescriptionAndZoomAndMapDataForURL(
        localized(QStringLiteral("Error on Maporama server.")),
        localized(QStringLiteral("An error occured on Maporama server, can't retrieve requested map !")), request.zoom(),
        request.refMapData(), request.requestURL());
}

// Runs the change under the item lock. QMutex is not recursive, so a change must not call
// changeItem again.
void MaporamaController::changeItem(const std::function<void()> &change)
{
    QMutexLocker lock(&m_zoomedCachedImageLock);
    change();
}

// Sorts a page into three results: EndRequest when the page says there is no map, NoPicture when
// no picture address can be made, and Picture with pictureAddress filled in. On the way it stores
// the page's session in the cache item.
MapEngine::Examination MaporamaController::mainMapURLFromHTMLCode(const QString &html, const MappingRequest &request,
                                                                  const Context &context, QUrl *pictureAddress)
{
    const std::optional<QUrl> service = serviceAddress();
    const MapCacheItemPtr item = mapCache()->itemForMappingRequest(request);
    if (html.contains(QLatin1String("nomap.jpg"))) {
        Log::line("*** ERROR NO MAP !!! ***");
        const QString requested = request.requestURL().toString(QUrl::FullyEncoded);
        const qsizetype country = requested.indexOf(CountryMark);
        // A refused map is tried again only when a stored session may be the cause. This test
        // stands before the code that stores a new session, so a second refusal finds no key in
        // the item and is reported instead of being retried.
        if (item && item->contains(SessionKey) && country >= 0 && service) {
            // The session must be gone before the new request starts, since its presence is what
            // allows a retry.
            changeItem([&] {
                item->remove(SessionKey);
                item->remove(SessionDateKey);
            });
            // Keeps the old address from the country on, which drops the session in front of it:
            // "Map.asp?SESSIONID=abc&COUNTRYCODE=FR&..." becomes "Map.asp?COUNTRYCODE=FR&...".
            // Zoom and size stand behind the country and survive.
            const std::optional<QUrl> again =
                addressFromPage(service->toString(QUrl::StripTrailingSlash) + MapPath + requested.mid(country), *service);
            if (again) {
                std::optional<QImage> notDelivered;
                mapImageForMappingRequest(MappingRequest(request.mapCacheHumanReadableKey(), *again), context,
                                          &notDelivered);
            }
        } else {
            reportServerError(request);
        }
        return Examination::EndRequest;
    }

    if (const std::optional<QString> session = QFK::findRegexFirstString(html, QStringLiteral("map.asp?SESSIONID=*&amp"))) {
        if (item) {
            changeItem([&] {
                // Stored with prefix and "&", the form completeQuery checks for; the time beside
                // it starts the 120 seconds anew with each page.
                item->setValue(SessionKey, SessionPrefix + *session + u'&');
                item->setValue(SessionDateKey, Clock::now());
            });
            if (const Status written = mapCache()->synchronize(); !written)
                Log::line("MaporamaController: the map cache cannot be written: %@", written.error());
        }
    } else {
        // A missing session does not end the method: a picture named in the page is still used.
        Log::line("SESSION ID PROBLEM");
        reportServerError(request);
    }

    if (!html.contains(QLatin1String("image.asp?"))) {
        reportServerError(request);
        return Examination::NoPicture;
    }
    std::optional<QString> link = QFK::findRegexFirstString(html, QStringLiteral("image.asp?*\" "));
    if (!link || !service)
        return Examination::NoPicture;
    // Turns the HTML form of the link into a plain address: "a=1&amp;b=2" becomes "a=1&b=2".
    link->remove(QStringLiteral("amp;"));
    const std::optional<QUrl> address =
        addressFromPage(service->toString(QUrl::StripTrailingSlash) + QStringLiteral("/image.asp?") + *link, *service);
    if (!address)
        return Examination::NoPicture;
    *pictureAddress = *address;
    return Examination::Picture;
}

// Starts the background fetch of the other zoom levels, if that is wanted, there is a folder to
// write to and no fetch is running.
void MaporamaController::pictureAddressFound(const QString &html, const MappingRequest &request, const Context &context)
{
    if (!shouldGetAllMaps() || context.folder.isEmpty() || m_cacheZoomMapsSingleThread)
        return;
    const std::optional<QString> session = QFK::findRegexFirstString(html, QStringLiteral("Map.asp?SESSIONID=*&amp;"));
    if (!session)
        return;
    bool idle = false;
    // The test above is only a quick way out; this exchange decides when two threads arrive
    // together. The flag stays set for the whole fetch, so a call from the fetching thread also
    // stops before the join below and cannot wait for itself.
    if (!m_cacheZoomMapsSingleThread.compare_exchange_strong(idle, true))
        return;
    QMutexLocker lock(&m_threadMutex);
    // Assigning to a std::thread that is still joinable would end the program.
    if (m_backgroundFetch.joinable())
        m_backgroundFetch.join(); // the previous fetch, which has already cleared its flag
    // Request, session and context are copied into the thread, as the caller's references may not
    // outlive this call.
    m_backgroundFetch = std::thread([this, request, identifier = *session, context] {
        getZoomedMap(request, identifier, context);
        m_cacheZoomMapsSingleThread = false;
    });
}

void MaporamaController::getZoomedMap(const MappingRequest &request, const QString &sessionId, const Context &context)
{
    const std::optional<QUrl> service = serviceAddress();
    if (!service)
        return;
    const MapCacheItemPtr item = mapCache()->itemForMappingRequest(request);
    // The step is the service's ZoomSet, and the file number is its mirror image: step 1 is saved
    // as map12.tiff and step 12 as map1.tiff.
    for (int step = 1; step <= 12; ++step) {
        Query query;
        query.fixed(MapPath).fixed(SessionPrefix).value(sessionId).fixed(QStringLiteral("&ZoomSet=%1").arg(step));
        const std::optional<QUrl> url = query.url(*service, TextEncoding::ISOLatin1);
        if (!url) {
            Log::line("MaporamaController: allZoomedMapFromHTMLCode: : an NSURL can't be created from string : %@",
                      service->toString(QUrl::StripTrailingSlash) + query.plainText());
            continue;
        }
        // Once fetching should stop, the remaining steps load nothing, but they still post their
        // progress and the loop reaches the final notification.
        if (shouldContinue()) {
            const QString html = QWKHTMLString::htmlStringFromURL(*url);
            QUrl pictureAddress;
            const Examination examination = mainMapURLFromHTMLCode(html, request, context, &pictureAddress);
            // Ends the whole fetch, without the final notification.
            if (examination == Examination::EndRequest)
                return;
            if (examination == Examination::Picture) {
                QImage picture;
                const Expected<QByteArray> bytes = QWKHTMLString::dataFromURL(pictureAddress);
                if (bytes && picture.loadFromData(bytes.value())) {
                    const QString path = Strings::format("%@/map%d.tiff", context.folder, 13 - step);
                    if (!picture.save(path, "TIFF"))
                        Log::line("MaporamaController: the map cannot be written to %@", path);
                }
            }
        }
        post(QStringLiteral("UpdateProgressNotification"), {{QStringLiteral("Value"), step}});
        if (item)
            changeItem([&] { item->setValue(QStringLiteral("zoomImagesPath"), context.folder); });
    }
    post(QStringLiteral("allMapsAreCachedNotification"));
}
