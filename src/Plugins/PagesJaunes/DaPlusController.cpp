/*
 * Searches the DaPlus service for the wanted contact and turns its XML answers into contact
 * records. search() checks the contact, builds one request and reads the first page, which also
 * carries the total; the base class then reads the pages that remain and posts the end
 * notification. extractInfosFromXMLCode parses the first page and the further ones alike, and
 * reports progress before the caller adds its records.
 */
#include "Plugins/PagesJaunes/DaPlusController.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKString.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"

namespace {

// Used as the step between page offsets, so it has to match the number of records the service puts
// on a page.
constexpr int DaPlusRecordsPerPage = 24;
// Without a host to say how many results are wanted, a search stops there.
constexpr int CapWithoutHost = 1000;

} // namespace

// The path given here serves serviceURL(); search() spells out the same path in its own requests,
// so a change of path concerns both places.
DaPlusController::DaPlusController(const QString &name, bool yellowPages)
    : DirectoryEngine(name, yellowPages, QStringLiteral("us"), QStringLiteral("DaPlusServiceAddress"),
                      QStringLiteral("/apple/GetResults.aspx?"))
{
}

void DaPlusController::search()
{
    // An engine of the other kind leaves without posting any notification.
    if (!isWantedKind())
        return;
    const QString onlyUSA = localized(QStringLiteral("Currently, this module only works for the USA"));
    // Only the contact's first address counts: it must carry the work label for a company search
    // and the home label for a person, else the search ends with an error.
    if (firstAddressLabel() != (yellowPages() ? kABAddressWorkLabel : kABAddressHomeLabel)) {
        endWithError(onlyUSA, QString());
        return;
    }
    const QVariantMap address = firstAddress();
    // The country only has to be present; its value is not compared with anything.
    if (!address.contains(kABAddressCountryKey)) {
        endWithError(onlyUSA, QString());
        return;
    }

    QWKRequest request;
    if (yellowPages()) {
        // A company is looked up by its organization name, and by its job title only when that
        // name is empty.
        QString business = wantedValue(kABOrganizationProperty);
        if (business.isEmpty())
            business = wantedValue(kABJobTitleProperty);
        request.fixed(QStringLiteral("/apple/GetResults.aspx?SearchType=Business&BusName=")).value(business);
    } else {
        request.fixed(QStringLiteral("/apple/GetResults.aspx?SearchType=Person&FirstName="))
            .value(wantedValue(kABFirstNameProperty))
            .fixed(QStringLiteral("&LastName="))
            .value(wantedValue(kABLastNameProperty));
    }
    request.fixed(QStringLiteral("&Zip=")).value(address.value(kABAddressZIPKey).toString());
    request.fixed(QStringLiteral("&City=")).value(address.value(kABAddressCityKey).toString());
    request.fixed(QStringLiteral("&State=")).value(address.value(kABAddressStateKey).toString());

    const std::optional<QUrl> service = serviceAddress();
    // This readable form of the request goes along with the error notification; with no service
    // address it is just the path and its parameters.
    const QString requestText = (service ? service->toString(QUrl::StripTrailingSlash) : QString()) + request.plainText();
    std::optional<QUrl> url;
    if (service) {
        url = request.url(*service, TextEncoding::ISOLatin1);
        if (!url)
            Log::line("InfobelFRController: malformed URL !");
    }
    // With no service address or a malformed request, url is still empty and page() gives an empty
    // text, so the error below ends the search. Past that check url surely holds a value, which
    // the page loop relies on when it dereferences it.
    const QString answer = page(url);
    if (answer.isEmpty()) {
        endWithError(localized(QStringLiteral("InfoBel did not respond to this request, check you are connected to the Internet")),
                     requestText);
        return;
    }
    // An answer without a total is a normal end with no records, not an error.
    const std::optional<QString> found = QFK::findRegexFirstString(answer, QStringLiteral("<total>*</total>"));
    if (!found) {
        endWithRecords();
        return;
    }
    setTotal(Strings::leadingInteger(*found), std::nullopt, CapWithoutHost);
    addRecords(extractInfosFromXMLCode(answer));

    QList<std::optional<QUrl>> further;
    // The first page was asked for without an offset, so the loop starts at the second. A total of
    // 60 gives RecordsFrom=24 and 48; a total of 24 or less gives no further page, and the search
    // ends at once.
    for (int start = DaPlusRecordsPerPage; start < total(); start += DaPlusRecordsPerPage)
        further.append(QUrl(url->toString(QUrl::FullyEncoded) + QStringLiteral("&RecordsFrom=%1").arg(start)));
    readFurtherPages(further, [this](const QString &text) { return extractInfosFromXMLCode(text); });
}

QList<QCKPersonPtr> DaPlusController::extractInfosFromXMLCode(const QString &xml)
{
    QList<QCKPersonPtr> records;
    const QStringList pieces = xml.split(QStringLiteral("<anyType xsi:type=\"ResultItem\">"));
    // Piece 0 is the text before the first result, so an answer without results, or an empty page,
    // gives an empty list.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        const auto tag = [&piece](const char *name) {
            return QFK::findRegexFirstString(piece, QStringLiteral("<%1>*</%1>").arg(QLatin1String(name)));
        };
        const QCKPersonPtr record = QCKPerson::create();
        // A tag that is missing leaves its property unset on the record.
        if (const std::optional<QString> last = tag("last"))
            record->setValueForProperty(QFK::stringFromAccentuatedHTMLString(*last), kABLastNameProperty);
        if (const std::optional<QString> first = tag("first"))
            record->setValueForProperty(QFK::stringFromAccentuatedHTMLString(*first), kABFirstNameProperty);
        if (const std::optional<QString> business = tag("businessname"))
            record->setValueForProperty(QFK::stringFromAccentuatedHTMLString(*business), kABOrganizationProperty);
        record->setValueForProperty(yellowPages() ? 1 : 0, kABPersonFlags);

        // The country is filled in here, not read from the answer, so the record gets an address
        // even when all four address tags are missing.
        QVariantMap dictionary{{kABAddressCountryCodeKey, QStringLiteral("us")},
                               {kABAddressCountryKey, QStringLiteral("United States")}};
        for (const auto &[name, key] : {std::pair{"address", kABAddressStreetKey}, {"city", kABAddressCityKey},
                                        {"state", kABAddressStateKey}, {"zipcode", kABAddressZIPKey}})
            if (const std::optional<QString> value = tag(name))
                dictionary.insert(key, *value);
        QCKMultiValue addresses;
        addresses.addValue(dictionary, kABHomeLabel);
        record->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);

        if (const std::optional<QString> phone = tag("phone")) {
            QCKMultiValue phones;
            phones.addValue(*phone, kABPhoneHomeLabel);
            record->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);
        }
        records.append(record);
    }
    postPageProgress();
    return records;
}
