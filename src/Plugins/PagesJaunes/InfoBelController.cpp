/*
 * Searches the Infobel directory and reads contacts out of its HTML pages, with the paths, country
 * and quirks of each site taken from m_variant. search() first obtains a session code through
 * firstRequest, stores it and puts it into the query. The first result page is checked for the
 * site's messages, then gives the total, the first records and the link from which the further
 * addresses are made. extractInfosFromHTMLCode handles the first page and the further ones alike,
 * and the base class collects the records and posts the end.
 */
#include "Plugins/PagesJaunes/InfoBelController.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKString.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"

namespace {

// Counts the repeats after the first request, so a session code is asked for six times at most.
constexpr int MaxSessionTries = 5;
constexpr int InfoBelCap = 100;
// Used as the step between page offsets; the search pattern for the next-page link in search() has
// the same 5 written into it.
constexpr int RecordsPerPage = 5;
const QChar NoBreakSpace(0x00A0);
// In these patterns the star stands for the text that is wanted, here the session code.
const QString SessionPattern = QStringLiteral("<INPUT TYPE=\"hidden\" NAME=\"qcode\" value=\"*\">");
// Splits a page into results: each piece after the first begins right behind this mark.
const QString ResultMark = QStringLiteral("infobel.gif\"></TD>");
const QString NameCell = QStringLiteral("<TD WIDTH=\"83%\"><B>*</B></TD>");
const QString ValueCell = QStringLiteral("<TD WIDTH=\"85%\" ALIGN=\"left\" VALIGN=\"top\">*</TD>");

// The first value cell after `mark`, when the text has the mark and the cell is not empty.
std::optional<QString> cellAfter(const QString &piece, const QString &mark)
{
    const qsizetype at = piece.indexOf(mark);
    if (at < 0)
        return std::nullopt;
    // The search starts behind the mark, so value cells that come before it in the piece are not
    // considered.
    std::optional<QString> cell = QFK::findRegexFirstString(piece.mid(at + mark.size()), ValueCell);
    if (cell && cell->isEmpty())
        return std::nullopt;
    return cell;
}

} // namespace

InfoBelController::InfoBelController(const InfoBelVariant &variant)
    : DirectoryEngine(QStringLiteral("Infobel"), variant.yellowPages, variant.countryCode,
                      QStringLiteral("InfoBelServiceAddress"), variant.paths + QStringLiteral("extsearch/result.asp?"))
    , m_variant(variant)
{
}

QString InfoBelController::legalPrefix() const
{
    // Ends with "&" because further parameters follow it directly; variants that do not need it
    // add nothing.
    return m_variant.acceptLegal ? QStringLiteral("AcceptLegal=on&") : QString();
}

// Returns the session code, or nothing once an error has been posted, so the caller can simply
// return.
std::optional<QString> InfoBelController::firstRequest(const std::optional<QUrl> &service)
{
    const QString noAnswer =
        localized(QStringLiteral("InfoBel did not respond to this request, please check you are connected to the Internet"));
    if (!service) {
        endWithError(noAnswer, std::nullopt);
        return std::nullopt;
    }
    const QString base = service->toString(QUrl::StripTrailingSlash) + m_variant.paths;
    const QString retry = base + QStringLiteral("extsearch/result.asp?") + legalPrefix()
                          + QStringLiteral("qcitycode=&qstreetcode=&qnacecode=&qcode=00000000&l=&f=&c=&s=");
    const QString first = page(QUrl(m_variant.sessionPageFirst ? base + QStringLiteral("search/") : retry));
    // An empty first answer ends the search at once, whereas an empty answer in the loop below
    // just uses up one try.
    if (first.isEmpty()) {
        endWithError(noAnswer, std::nullopt);
        return std::nullopt;
    }
    if (std::optional<QString> code = QFK::findRegexFirstString(first, SessionPattern))
        return code;
    for (int attempt = 0; attempt < MaxSessionTries; ++attempt) {
        const QString text = page(QUrl(retry));
        if (text.isEmpty())
            continue;
        if (std::optional<QString> code = QFK::findRegexFirstString(text, SessionPattern))
            return code;
    }
    Log::line("session code can't be retrieved with a URL like : %@", retry);
    endWithError(localized(QStringLiteral("an Internal Error occured, please retry")), std::nullopt);
    return std::nullopt;
}

void InfoBelController::search()
{
    const std::optional<QUrl> service = serviceAddress();
    const std::optional<QString> session = firstRequest(service);
    // firstRequest has already posted the error, so nothing is posted here.
    if (!session)
        return;
    setSessionCode(*session);
    // The session code is already stored at this point; a contact of the other kind, or one whose
    // first address has the wrong label, then ends the method without a notification from here.
    if (!isWantedKind())
        return;
    if (firstAddressLabel() != (yellowPages() ? kABAddressWorkLabel : kABAddressHomeLabel))
        return;
    const QVariantMap address = firstAddress();
    if (!address.contains(kABAddressCountryKey)) {
        endWithError(localized(m_variant.countryError), QString());
        return;
    }

    QWKRequest request;
    request.fixed(m_variant.paths + QStringLiteral("extsearch/result.asp?") + legalPrefix()
                  + QStringLiteral("qcitycode=&qstreetcode=&qnacecode=&qcode="))
        .value(*session);
    // Companies are searched by organization name and job title together, persons by last and
    // first name.
    if (yellowPages()) {
        request.fixed(QStringLiteral("&qlastName=")).value(wantedValue(kABOrganizationProperty));
        request.fixed(QStringLiteral("&qnace=")).value(wantedValue(kABJobTitleProperty));
    } else {
        request.fixed(QStringLiteral("&qlastName=")).value(wantedValue(kABLastNameProperty));
        request.fixed(QStringLiteral("&qfirstName=")).value(wantedValue(kABFirstNameProperty));
    }
    request.fixed(QStringLiteral("&qzip=")).value(address.value(kABAddressZIPKey).toString());
    request.fixed(QStringLiteral("&qcity=")).value(address.value(kABAddressCityKey).toString());
    request.fixed(m_variant.doubledLanguageSeparator ? QStringLiteral("&&qsellang=FR") : QStringLiteral("&qsellang=FR"));
    const QString requestText = service->toString(QUrl::StripTrailingSlash) + request.plainText();
    const std::optional<QUrl> url = request.url(*service, TextEncoding::ISOLatin1);
    if (!url)
        Log::line("%@: malformed URL !", QString::fromLatin1(m_variant.logName));

    // A malformed request leaves url empty, which gives an empty page and so the same message as a
    // service that does not answer.
    const QString html = page(url);
    // Every failure from here on carries the request text. The lambda returns void, which is what
    // allows "return fail(...)" in this method.
    const auto fail = [&](const QString &message) { endWithError(message, requestText); };
    if (html.isEmpty())
        return fail(localized(QStringLiteral("InfoBel did not respond to this request, check you are connected to the Internet")));
    // The site's messages are looked for before the count, because a page without a count is taken
    // as a normal end with no records and would hide them.
    if (html.contains(QString::fromUtf8(" il n\u2019y a pas d\u2019abonn"))
        || html.contains(QLatin1String("Please choose one of the cities below to continue your search.")))
        return fail(localized(QStringLiteral("Your search returned no results. Infobel needs more informations.")));
    if (html.contains(QLatin1String("Your search returned too many results.")))
        return fail(localized(QStringLiteral("Your search returned too many results. Please be more specific.")));
    if (const std::optional<QString> red =
            QFK::findRegexFirstString(html, QStringLiteral("<span class=\"supertextb\" style=\"color:#CC0000\">*</span>"))) {
        // The service's own words, shown as they are.
        return fail(*red + QFK::findRegexFirstString(html, QStringLiteral("<span class=\"subtextb\">*</span>")).value_or(QString()));
    }
    // The count stands between the colon and a no-break space followed by "r": "ultat de la
    // recherche : 12", that space and "r" give "12".
    const std::optional<QString> found =
        QFK::findRegexFirstString(html, QStringLiteral("ultat de la recherche : *") + NoBreakSpace + u'r');
    if (!found) {
        endWithRecords();
        return;
    }

    // With 340 found, the total is at most 100: the first page plus offsets 5 to 95, which makes
    // 20 pages.
    setTotal(Strings::leadingInteger(*found), InfoBelCap);
    addRecords(extractInfosFromHTMLCode(html));

    QList<std::optional<QUrl>> further;
    // The link to the next page supplies the parameters that follow the offset. Without such a
    // link the list stays empty and the search ends with the first page's records.
    if (std::optional<QString> suffix = QFK::findRegexFirstString(
            html, m_variant.paths + QStringLiteral("extsearch/result.asp?FIRSTREC=5*><B>Suivant</B>"))) {
        // The link is HTML text, so "&amp;qzip=75001" has to become "&qzip=75001" before it can
        // follow "FIRSTREC=10" in an address.
        suffix->remove(QStringLiteral("amp;"));
        suffix->remove(u' ');
        // A total of 12 gives the offsets 5 and 10. An address that leaves the service's host
        // comes back empty but stays in the list, where it reads as a page without records.
        for (int start = RecordsPerPage; start < total(); start += RecordsPerPage)
            further.append(addressOnService(service->toString(QUrl::StripTrailingSlash) + m_variant.paths
                                            + QStringLiteral("extsearch/result.asp?") + legalPrefix()
                                            + QStringLiteral("FIRSTREC=%1").arg(start) + *suffix));
    }
    readFurtherPages(further, [this](const QString &text) { return extractInfosFromHTMLCode(text); });
}

QList<QCKPersonPtr> InfoBelController::extractInfosFromHTMLCode(const QString &html)
{
    QList<QCKPersonPtr> records;
    const QStringList pieces = html.split(ResultMark);
    // Piece 0 is the page before the first result, so a page without the mark gives no records.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        const QCKPersonPtr record = QCKPerson::create();
        record->setValueForProperty(yellowPages() ? 1 : 0, kABPersonFlags);

        if (const std::optional<QString> cell = QFK::findRegexFirstString(piece, NameCell)) {
            const QString name = QFK::capitalizedString(*cell);
            if (yellowPages()) {
                record->setValueForProperty(name, kABOrganizationProperty);
            } else {
                // No-break spaces count as separators too. Exactly two parts are taken as last
                // name, then first name: "Dupont Jean" gives Dupont and Jean. "De La Tour Anne"
                // has four parts, so it goes whole into the last name, as does a name with a
                // double space, which yields an empty third part.
                const QStringList parts = QString(name).replace(NoBreakSpace, u' ').split(u' ');
                if (parts.size() == 2) {
                    record->setValueForProperty(parts.at(0), kABLastNameProperty);
                    record->setValueForProperty(parts.at(1), kABFirstNameProperty);
                } else {
                    record->setValueForProperty(QString(name).replace(NoBreakSpace, u' '), kABLastNameProperty);
                }
            }
        }

        // The phone property is set even when neither a phone nor a fax number is found; it then
        // holds an empty list.
        QCKMultiValue phones;
        if (const std::optional<QString> phone = cellAfter(piece, QStringLiteral("/kapitol/images/icons/r_phone.gif")))
            phones.addValue(*phone, yellowPages() ? kABPhoneWorkLabel : kABPhoneHomeLabel);
        if (const std::optional<QString> fax = cellAfter(piece, QStringLiteral("/kapitol/images/icons/r_fax.gif")))
            phones.addValue(*fax, yellowPages() ? kABPhoneWorkFAXLabel : kABPhoneHomeFAXLabel);
        record->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);

        const QString addressMark = QStringLiteral("/kapitol/images/icons/r_address.gif");
        // A result without the address mark gets no address property at all.
        if (const qsizetype at = piece.indexOf(addressMark); at >= 0) {
            const QStringList cells = QFK::findRegexString(piece.mid(at + addressMark.size()), ValueCell);
            QString street;
            QString city;
            QString zip;
            // At least three value cells are required, though only the first two are read. With
            // fewer, the address is still added, with just the country filled in.
            if (cells.size() >= 3) {
                street = cells.at(0);
                // As the service writes them, also inside longer words ("GRUE" gives "GRue ").
                for (const auto &[word, written] :
                     {std::pair{"RUE", "Rue "}, {"IMPASSE", "Impasse "}, {"BOULEVARD", "Boulevard "},
                      {"AVENUE", "Avenue "}, {"ROUTE", "Route "}, {"PLACE", "Place "}})
                    street.replace(QLatin1String(word), QLatin1String(written));
                city = cells.at(1);
                // The postal code is what stands before the first no-break space of the city cell:
                // 75001, that space and PARIS give the code 75001. Without such a space the whole
                // cell is the city and the code stays empty.
                const QStringList parts = city.split(NoBreakSpace);
                if (parts.size() >= 2) {
                    zip = parts.at(0);
                    if (!zip.isEmpty())
                        city.remove(zip);
                }
            }
            // The state is left empty, and the country comes from the variant, not from the page.
            const QVariantMap dictionary{{kABAddressStreetKey, QFK::capitalizedString(street)},
                                         {kABAddressCityKey, QFK::capitalizedString(city)},
                                         {kABAddressStateKey, QString()},
                                         {kABAddressZIPKey, zip},
                                         {kABAddressCountryCodeKey, m_variant.countryCode},
                                         {kABAddressCountryKey, m_variant.countryName}};
            QCKMultiValue addresses;
            addresses.addValue(dictionary, yellowPages() ? kABAddressWorkLabel : kABAddressHomeLabel);
            record->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
        }
        records.append(record);
    }
    // Posted before the caller adds these records, so the count in the notice covers the earlier
    // pages only.
    postPageProgress();
    return records;
}
