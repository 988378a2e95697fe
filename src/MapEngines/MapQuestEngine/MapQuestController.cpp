/*
 * Supplies the MapQuest side of the request that MapEngine runs: the addresses from the settings,
 * the query text and the reading of the page. mainMapURLFromHTMLCode first has errorCodeFromHTML
 * look for the service's warning icon. A page listing several matches leads to a nested request
 * for the first one; other pages are searched for an address beginning with the image generator's
 * setting. The thread's followingMatch flag links the outer and nested requests and stops a second
 * list from being followed.
 */
#include "MapEngines/MapQuestEngine/MapQuestController.h"

#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKString.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"

namespace {

const QString QueryPath = QStringLiteral("/maps/map.adp?");
const QString SeveralMatchesMark = QStringLiteral("matches returned");

// A page listing several matches is answered by the first match's page, which is not listed
// again: a service sending such pages forever would otherwise never end the request.
thread_local bool followingMatch = false;

} // namespace

MapQuestController::MapQuestController()
    : MapEngine(QStringLiteral("MapQuest Plug-In"))
{
}

std::optional<QUrl> MapQuestController::serviceAddress() const
{
    // The three addresses serve one request: without any of them the engine fetches nothing.
    if (!generatorAddress() || !settingAddress(StaticAddressKey))
        return std::nullopt;
    return settingAddress(ServiceAddressKey);
}

std::optional<QString> MapQuestController::generatorAddress() const
{
    // settingAddress serves as the check here. The setting's own text is returned instead of the
    // parsed address, because the page is searched for it character by character.
    const std::optional<QUrl> address = settingAddress(ImageGeneratorAddressKey);
    if (!address)
        return std::nullopt;
    return UserDefaults::standardUserDefaults()->stringForKey(ImageGeneratorAddressKey).trimmed();
}

MapEngine::Query MapQuestController::baseQuery(const QVariantMap &address) const
{
    Query query;
    // Gives /maps/map.adp?city=Lyon&address=...&zip=...&country=FR& for an address without a
    // state. The last "&" is there for completeQuery to add the zoom after it. This text is part
    // of the cache key, so changing a name or the order means that items stored under the old key
    // are no longer found.
    query.fixed(QueryPath).fixed(QStringLiteral("city=")).value(address.value(kABAddressCityKey).toString()).fixed(QStringLiteral("&"));
    const QString state = address.value(kABAddressStateKey).toString();
    if (!state.isEmpty())
        query.fixed(QStringLiteral("state=")).value(state).fixed(QStringLiteral("&"));
    QString country = address.value(kABAddressCountryCodeKey).toString();
    // The default country enters the cache key too, so changing that setting leads to another
    // cache item for such an address.
    if (country.isEmpty())
        country = UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("DefaultAddressCountryCode"));
    query.fixed(QStringLiteral("address=")).value(address.value(kABAddressStreetKey).toString()).fixed(QStringLiteral("&"));
    query.fixed(QStringLiteral("zip=")).value(address.value(kABAddressZIPKey).toString()).fixed(QStringLiteral("&"));
    query.fixed(QStringLiteral("country=")).value(country).fixed(QStringLiteral("&"));
    return query;
}

void MapQuestController::completeQuery(Query &query, const MapCacheItemPtr &, int zoom) const
{
    query.fixed(QStringLiteral("zoom=%1").arg(zoom));
}

void MapQuestController::reportServerError(const MappingRequest &request)
{
    reportErrorWithDescriptionAndZoomAndMapDataForURL(
        localized(QStringLiteral("MapQuest server error")),
        localized(QStringLiteral("An error occured on MapQuest server, can't retrieve requested map !")),
        request.zoom(), request.refMapData(), request.requestURL());
}

MapQuestController::PageCode MapQuestController::errorCodeFromHTML(const QString &html, std::optional<int> zoom,
                                                                   const MapDataPtr &mapData)
{
    const std::optional<QUrl> staticHost = settingAddress(StaticAddressKey);
    if (!staticHost)
        return Failed;
    const QString warningIcon = staticHost->toString(QUrl::StripTrailingSlash) + QStringLiteral("/mq/icon_warning_big");
    // The icon's address on the static host is what marks an error page; its message is looked for
    // only after that.
    if (!html.contains(warningIcon))
        return Good;
    const qsizetype message = html.indexOf(QLatin1String("class=message>"));
    const std::optional<QString> text =
        message >= 0 ? QFK::findRegexFirstString(html.mid(message), QStringLiteral("class=message>*</td>")) : std::nullopt;
    if (text) {
        // The page's message serves both as the key for the translated title and, untranslated, as
        // the description. A list of several matches is reported here as well, before the caller
        // follows its first entry.
        reportErrorWithDescriptionAndZoomAndMapDataForURL(localized(*text), *text, zoom, {}, {});
        return html.contains(SeveralMatchesMark) ? SeveralMatches : Failed;
    }
    reportErrorWithDescriptionAndZoomAndMapDataForURL(
        localized(QStringLiteral("Getting map error")),
        localized(QStringLiteral("A Problem occured while getting map picture... check your infos !")), zoom, mapData,
        {});
    return Failed;
}

MapEngine::Examination MapQuestController::mainMapURLFromHTMLCode(const QString &html, const MappingRequest &request,
                                                                  const Context &context, QUrl *pictureAddress)
{
    const PageCode code = errorCodeFromHTML(html, request.zoom(), request.refMapData());
    if (code == SeveralMatches) {
        const qsizetype listed = html.indexOf(SeveralMatchesMark);
        if (listed < 0)
            return Examination::NoPicture;
        Log::line("mapURLFromHTML:(NSString*)htmlCode : applying solution to HTML_ERROR_SEVERAL_MATCHES");
        // The search begins at the mark, so a map link standing earlier in the page is not taken
        // for a match.
        const std::optional<QString> first = QFK::findRegexFirstString(html.mid(listed), QueryPath + QStringLiteral("*>"));
        const std::optional<QUrl> service = serviceAddress();
        if (!first || !service)
            return Examination::NoPicture;
        if (followingMatch)
            return Examination::EndRequest;
        if (const std::optional<QUrl> address =
                addressFromPage(service->toString(QUrl::StripTrailingSlash) + QueryPath + *first, *service)) {
            // The nested call comes back into this method on the same thread with the flag set, so
            // another list ends there. The flag is cleared afterwards so that the thread's next
            // request can follow a match again.
            followingMatch = true;
            std::optional<QImage> notDelivered;
            mapImageForMappingRequest(MappingRequest(std::nullopt, *address), context, &notDelivered);
            followingMatch = false;
        }
        // The outer request ends whatever the nested one gave, so mapImageWithParameter posts no
        // mainMapFound for it.
        return Examination::EndRequest;
    }

    const std::optional<QString> generator = generatorAddress();
    // A page that could not be fetched is empty text and also ends here, as a server error.
    if (!generator || !html.contains(*generator)) {
        reportServerError(request);
        return Examination::NoPicture;
    }
    // The match runs up to the next space, so it can take in the attribute's closing quote: from
    // ?id=7" followed by a space, ?id=7 is kept.
    std::optional<QString> rest = QFK::findRegexFirstString(html, *generator + QStringLiteral("* "));
    if (!rest)
        return Examination::NoPicture;
    if (rest->endsWith(u'"'))
        rest->chop(1);
    // The rest comes from the page, so the joined address must still be on the generator's scheme,
    // host and port.
    const std::optional<QUrl> address = addressFromPage(*generator + *rest, QUrl(*generator));
    if (!address)
        return Examination::NoPicture;
    *pictureAddress = *address;
    return Examination::Picture;
}
