/*
 * Turns an enterprise group into HTML pages in the page cache and removes them again. write()
 * derives the file name from the group's unique id, replaces the logo file for an Overview, has a
 * GroupPageBuilder assemble the HTML, and stores it with AtomicFile. The builder collects table
 * rows in m_rows while it walks the card's properties and wraps them into the body afterwards. The
 * logo must be on disk before the HTML is built, because the page reads the picture's size from
 * that file. remove() finds the files by the same name prefix.
 */
#include "Kits/QuillContactKit/QCKOrganizationGroupPage.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKPersonCompare.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "Platform/TextEscaping.h"
#include "Kits/QuillContactKit/QCKPageText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Longest side of the logo as shown, in pixels; the file in the cache keeps its own size.
constexpr int LogoSide = 64;

// One file name per unique id: "%" and every character a file name cannot hold are encoded.
QString pagePath(const QCKOrganizationGroup &group, const QString &suffix)
{
    const QString folder = QCKPersonPage::cacheFolder();
    const QString id = group.uniqueId();
    // Without a folder or an id the path is empty, which callers must treat as no place to write.
    // Otherwise id "A/B" and "-Details.html" give "Group-A%2FB-Details.html" in the folder.
    if (folder.isEmpty() || id.isEmpty())
        return {};
    return folder + QStringLiteral("/Group-") + QString::fromLatin1(QUrl::toPercentEncoding(id)) + suffix;
}

// remove() spells out the same two endings, so a change here must be made there too.
QString suffixOf(QCKOrganizationGroupPage::Kind kind)
{
    return kind == QCKOrganizationGroupPage::Kind::Overview ? QStringLiteral("-Overview.html") : QStringLiteral("-Details.html");
}

// The logo's format when Qt can read the whole image; nothing otherwise.
std::optional<QByteArray> readableLogoFormat(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    // format() judges by the start of the data, so the image is decoded as well before it counts
    // as readable.
    if (format.isEmpty() || reader.read().isNull())
        return std::nullopt;
    return format;
}

std::optional<QString> webLink(const QString &address)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp")))
        return std::nullopt;
    return TextEscaping::html(url.toString(QUrl::FullyEncoded));
}

// Builds one page of one group. Rows are appended to m_rows and not cleared, so each page needs a
// new builder; the group is held by reference and must outlive it.
class GroupPageBuilder
{
public:
    explicit GroupPageBuilder(const QCKOrganizationGroup &group) : m_group(group) {}

    QString overview(const QString &logoPath);
    QString details();

private:
    // The card's value, else the group record's.
    QString text(const QString &property) const;
    QString name() const;
    // The label is escaped here, but valueHtml goes in as it is, so the caller must escape it.
    void row(const QString &label, const QString &valueHtml);
    void textRow(const QString &property);
    void listRows(const QString &property, const std::function<QString(const QVariant &)> &valueHtml);
    QString page(const QString &title, const QString &body) const;

    const QCKOrganizationGroup &m_group;
    QString m_rows;
};

QString GroupPageBuilder::text(const QString &property) const
{
    const QCKPersonPtr card = m_group.orgContact();
    const QString value = card ? card->valueForProperty(property).toString() : QString();
    if (!value.isEmpty() || !m_group.groupRef())
        return value;
    return m_group.groupRef()->valueForProperty(property).toString();
}

QString GroupPageBuilder::name() const
{
    // Tried in turn: the organisation on the card, the organisation on the group record, the
    // group's own name. All may be empty.
    QString name = text(kABOrganizationProperty);
    if (name.isEmpty() && m_group.groupRef())
        name = m_group.groupRef()->valueForProperty(kABGroupNameProperty).toString();
    return name;
}

void GroupPageBuilder::row(const QString &label, const QString &valueHtml)
{
    m_rows += QStringLiteral("<tr><td class='label'>") + htmlWithLineBreaks(label) + QStringLiteral("</td><td class='value'>") + valueHtml
        + QStringLiteral("</td></tr>\n");
}

void GroupPageBuilder::textRow(const QString &property)
{
    const QString value = text(property);
    if (!value.isEmpty())
        row(QCKLocalizedPropertyOrLabel(property), htmlWithLineBreaks(value));
}

void GroupPageBuilder::listRows(const QString &property, const std::function<QString(const QVariant &)> &valueHtml)
{
    const QCKPersonPtr card = m_group.orgContact();
    // Lists come from the card alone; unlike text(), there is no fallback to the group record.
    const QCKMultiValue entries = card ? card->valueForProperty(property).value<QCKMultiValue>() : QCKMultiValue();
    for (int i = 0; i < entries.count(); ++i)
        row(QCKLocalizedPropertyOrLabel(entries.labelAtIndex(i)), valueHtml(entries.valueAtIndex(i)));
}

QString GroupPageBuilder::page(const QString &title, const QString &body) const
{
    // The title is plain text and is escaped here, while body must be finished HTML. The style
    // sheet is named without a folder, so it is looked up beside the page.
    return QStringLiteral("<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n<title>")
        + htmlWithLineBreaks(title) + QStringLiteral("</title>\n<link href='person.css' rel='stylesheet' type='text/css'>\n</head>\n<body>\n")
        + body + QStringLiteral("</body>\n</html>\n");
}

QString GroupPageBuilder::overview(const QString &logoPath)
{
    const QString companyName = name();
    QString body = QStringLiteral("<table class='header' width='100%'><tr>");
    if (!logoPath.isEmpty()) {
        // size() can answer without decoding the whole image. 200 x 100 becomes 64 x 32, 40 x 20
        // stays as it is, and an unknown size gives 64 x 64.
        QSize size = QImageReader(logoPath).size();
        if (!size.isValid() || size.width() > LogoSide || size.height() > LogoSide)
            size = size.isValid() ? size.scaled(LogoSide, LogoSide, Qt::KeepAspectRatio) : QSize(LogoSide, LogoSide);
        body += QStringLiteral("<td class='picture' width='72'><img src='")
            + TextEscaping::html(QUrl::fromLocalFile(logoPath).toString(QUrl::FullyEncoded)) + QStringLiteral("' width='")
            + QString::number(size.width()) + QStringLiteral("' height='") + QString::number(size.height())
            + QStringLiteral("'></td>");
    }
    body += QStringLiteral("<td class='identity'>\n<div class='name'>")
        + (companyName.isEmpty() ? Strings::localized("QCKStrings", QStringLiteral("No Organization Name")) : htmlWithLineBreaks(companyName))
        + QStringLiteral("</div>\n");
    const QString division = text(kQCKDivisionProperty);
    if (!division.isEmpty())
        body += QStringLiteral("<div class='department'>") + htmlWithLineBreaks(division) + QStringLiteral("</div>\n");
    body += QStringLiteral("</td></tr></table>\n");

    // The order here is the order of the rows; empty values give no row.
    for (const QString *property : {&kQCKCategoryProperty, &kQCKIndustryProperty, &kQCKEmployeesProperty, &kQCKStockProperty,
                                    &kQCKTerritoryProperty, &kQCKRegionProperty, &kQCKSicProperty, &kQCKAPEProperty,
                                    &kQCKBankNumberProperty, &kQCKVATNumberProperty, &kQCKCustomerNumberProperty})
        textRow(*property);
    if (!m_rows.isEmpty())
        body += QStringLiteral("<table class='fields'>\n") + m_rows + QStringLiteral("</table>\n");

    QList<QCKPersonPtr> members = m_group.groupRef() ? m_group.groupRef()->members() : QList<QCKPersonPtr>();
    // The sort and the loop below dereference each member, so null pointers must go first.
    members.removeAll(nullptr);
    if (!members.isEmpty()) {
        // Sorts the local list, not the group; stable, so members with equal names stay in the
        // group's order.
        std::stable_sort(members.begin(), members.end(),
                         [](const QCKPersonPtr &a, const QCKPersonPtr &b) { return QCKPersonCompareFullName(*a, *b) < 0; });
        body += QStringLiteral("<div class='note'><b>") + htmlWithLineBreaks(Strings::localized("QCKStrings", QStringLiteral("Members")))
            + QStringLiteral("</b></div>\n<table class='members'>\n");
        for (const QCKPersonPtr &member : members) {
            const QString role = m_group.roleLabelForMember(member);
            body += QStringLiteral("<tr><td class='value'>") + htmlWithLineBreaks(member->displayName())
                + QStringLiteral("</td><td class='label'>") + (role.isEmpty() ? QString() : htmlWithLineBreaks(QCKLocalizedPropertyOrLabel(role)))
                + QStringLiteral("</td></tr>\n");
        }
        body += QStringLiteral("</table>\n");
    }
    return page(companyName, body);
}

QString GroupPageBuilder::details()
{
    const auto plain = [](const QVariant &value) { return htmlWithLineBreaks(value.toString()); };
    // The link target is the encoded address, while the text shown is the address as stored.
    const auto web = [](const QVariant &value) {
        const QString address = value.toString();
        const std::optional<QString> href = webLink(address);
        return href ? QStringLiteral("<a href='") + *href + QStringLiteral("'>") + htmlWithLineBreaks(address) + QStringLiteral("</a>")
                    : htmlWithLineBreaks(address);
    };
    listRows(kABAddressProperty,
             [](const QVariant &value) { return htmlWithLineBreaks(QCKPerson::prettyPrintFormattedAddress(value.toMap())); });
    listRows(kABPhoneProperty, plain);
    const QCKPersonPtr card = m_group.orgContact();
    // Single values, read from the card directly because textRow() would show them without a link.
    for (const QString *property : {&kABHomePageProperty, &kQCKHomepageWorkProperty}) {
        const QString address = card ? card->valueForProperty(*property).toString() : QString();
        if (!address.isEmpty())
            row(QCKLocalizedPropertyOrLabel(*property), web(address));
    }
    listRows(kABURLsProperty, web);
    const QString companyName = name();
    QString body = QStringLiteral("<div class='name'>")
        + (companyName.isEmpty() ? Strings::localized("QCKStrings", QStringLiteral("No Organization Name")) : htmlWithLineBreaks(companyName))
        + QStringLiteral("</div>\n");
    // Must come after the calls above, which fill m_rows.
    if (!m_rows.isEmpty())
        body += QStringLiteral("<table class='fields'>\n") + m_rows + QStringLiteral("</table>\n");
    return page(companyName, body);
}

} // namespace

QString QCKOrganizationGroupPage::html(const QCKOrganizationGroup &group, Kind kind, const QString &logoPath)
{
    // logoPath plays no part in the Details page.
    GroupPageBuilder builder(group);
    return kind == Kind::Overview ? builder.overview(logoPath) : builder.details();
}

QUrl QCKOrganizationGroupPage::write(const QCKOrganizationGroup &group, Kind kind)
{
    const QString path = pagePath(group, suffixOf(kind));
    if (path.isEmpty()) {
        Log::line(QStringLiteral("QCKOrganizationGroup: a page of the group \"%@\" has no place in the page cache"), group.uniqueId());
        return {};
    }
    if (!QFileInfo(QCKPersonPage::cacheFolder()).isDir())
        QCKPersonPage::createCache();

    // The logo, when Qt can read it; a logo that cannot be written is left out, said once below.
    QString logoPath;
    // Held back until the page is written, so a page that fails logs its own failure and not the
    // logo's as well.
    QString logoFailure;
    if (kind == Kind::Overview) {
        const QString logoPrefix = QFileInfo(pagePath(group, QStringLiteral("-Logo."))).fileName();
        // Old logos go first, whatever their ending: after a change from PNG to JPEG the PNG would
        // otherwise stay behind. The id is percent-encoded, so it brings no wildcard into the
        // pattern. QDir::System also lists links whose target is gone.
        for (const QString &name : QDir(QCKPersonPage::cacheFolder()).entryList({logoPrefix + u'*'}, QDir::Files | QDir::System))
            QFile::remove(QCKPersonPage::cacheFolder() + u'/' + name);
        if (const std::optional<QByteArray> format = readableLogoFormat(group.imageData())) {
            // The ending comes from the data, so a PNG is stored as "-Logo.png".
            const QString logo = pagePath(group, QStringLiteral("-Logo.") + QString::fromLatin1(format->toLower()));
            if (const Status written = AtomicFile::write(logo, group.imageData()); written)
                logoPath = logo;
            else
                logoFailure = written.error();
        }
    }

    if (const Status written = AtomicFile::write(path, html(group, kind, logoPath).toUtf8()); !written) {
        // Nothing older may be shown in its place.
        QFile::remove(path);
        Log::line(QStringLiteral("QCKOrganizationGroup: %@ cannot be written: %@"), path, written.error());
        return {};
    }
    if (!logoFailure.isEmpty())
        Log::line(QStringLiteral("QCKOrganizationGroup: the logo of %@ cannot be written: %@"), group.uniqueId(), logoFailure);
    return QUrl::fromLocalFile(path);
}

void QCKOrganizationGroupPage::remove(const QCKOrganizationGroup &group)
{
    const QString folder = QCKPersonPage::cacheFolder();
    // pagePath() is empty without an id or a folder, and so is the prefix. Going on would then
    // look for bare names such as "Overview.html".
    const QString prefix = QFileInfo(pagePath(group, QStringLiteral("-"))).fileName();
    if (folder.isEmpty() || prefix.isEmpty())
        return;
    for (const QString &suffix : {QStringLiteral("Overview.html"), QStringLiteral("Details.html")})
        QFile::remove(folder + u'/' + prefix + suffix);
    // The logo's format is not known here, so its ending is matched with a wildcard.
    for (const QString &name : QDir(folder).entryList({prefix + QStringLiteral("Logo.*")}, QDir::Files | QDir::System))
        QFile::remove(folder + u'/' + name);
}
