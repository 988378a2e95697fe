/*
 * Builds the HTML page of a person and keeps it, with the picture and one shared style sheet, in a
 * folder below the temporary one. File names are made from the unique id and a suffix, so
 * addresses are computed without keeping any record of what was written, and the removing
 * functions find the files by the same rule. The writing functions make sure the folder exists,
 * write the picture, then have PageBuilder make the page and write that. An empty path means there
 * is no temporary folder, and the page is then not written.
 */
#include "Kits/QuillContactKit/QCKPersonPage.h"

#include "Kits/QuillContactKit/QCKContactRatings.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKVCardFormat.h"
#include "Platform/AtomicFile.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Strings.h"
#include "Platform/TextEscaping.h"
#include "Platform/UserDefaults.h"
#include "Kits/QuillContactKit/QCKPageText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

namespace {

// Written to person.css by createCache. The class names have to match those PageBuilder writes;
// classes without a rule here, such as jobTitle and organization, take the look of the body.
const QString StyleSheet = QStringLiteral(
    "body { font-family: Lucida Grande, Arial, sans-serif; font-size: 12px; }\n"
    ".name { font-size: 16px; font-weight: bold; }\n"
    ".phonetic, .shared { color: #666666; }\n"
    ".label { color: #808080; text-align: right; padding-right: 6px; vertical-align: top; }\n"
    ".value { vertical-align: top; }\n"
    ".note { margin-top: 12px; }\n"
    "a { color: #3366CC; text-decoration: none; }\n");

QString qckString(const char *key)
{
    return Strings::localized("QCKStrings", QString::fromLatin1(key));
}

// The id goes through idInFileName because it may hold characters that would break a path: id
// "A:1" with "-Trashed.html" ends in "/A-1-Trashed.html".
QString pagePath(const QCKPerson &person, const QString &suffix)
{
    const QString folder = QCKPersonPage::cacheFolder();
    if (folder.isEmpty())
        return {};
    return folder + u'/' + idInFileName(person.uniqueId()) + suffix;
}

// Belongs after the old card's id: old "A" with added "B" gives "A-Merge-B", while the pair the
// other way round has files of its own.
QString mergeSuffix(const QCKPerson &added)
{
    return QStringLiteral("-Merge-") + idInFileName(added.uniqueId());
}

// mkpath also succeeds for a folder that is already there, so the permissions are set again at
// each call, leaving access to the owner alone. A failure to set them counts as a failure.
bool makeCacheFolder()
{
    const QString folder = QCKPersonPage::cacheFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Without a setting, dates are written as in 2024-03-09.
QString shortDateFormat()
{
    const QString format = UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("NSShortDateFormatString"));
    return format.isEmpty() ? QStringLiteral("%Y-%m-%d") : format;
}

// A day without a time (birthdays, other dates): the day it is in UTC, where it is kept.
QString dayText(const QDateTime &date)
{
    // In local time the day could shift: midnight UTC on 9 March is still 8 March five hours to
    // the west.
    const QDateTime day = date.toUTC();
    // This year marks a date whose year is not known, so only the day and month are shown.
    if (day.date().year() == QCKVCard::YearUnknown)
        return CalendarDateFormat::format(day, QStringLiteral("%e %B"), QLocale());
    return CalendarDateFormat::format(day, shortDateFormat(), QLocale());
}

// An href for a web address of a safe scheme, escaped; nothing for any other.
std::optional<QString> webLink(const QString &address)
{
    // An address without a scheme has an empty one here and gets no link either; callers then show
    // it as plain text.
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp")))
        return std::nullopt;
    // Two encodings for two readers: percent signs for the address itself, HTML escaping for the
    // attribute it is put in.
    return TextEscaping::html(url.toString(QUrl::FullyEncoded));
}

// Meant for one page: html() adds to m_rows and does not empty it, so a second call would repeat
// the rows. It keeps a reference to the person, who must outlive it.
class PageBuilder
{
public:
    PageBuilder(const QCKPerson &person, bool sharing, bool readOnly, const QStringList &properties)
        : m_person(person), m_sharing(sharing), m_links(!readOnly && !properties.contains(QLatin1String("isDemo"))),
          m_groups(properties)
    {
    }

    QString html(const QString &picturePath);

private:
    // The list holds group names, not property names; one that no code asks for has no effect.
    bool shows(const char *group) const { return m_groups.contains(QLatin1String(group)); }
    QString text(const QString &property) const { return m_person.valueForProperty(property).toString(); }
    // A property that is missing or holds no multi-value gives an empty list, and so no rows.
    QCKMultiValue list(const QString &property) const { return m_person.valueForProperty(property).value<QCKMultiValue>(); }
    void row(const QString &label, const QString &valueHtml);
    void textRow(const QString &property);
    void listRows(const QString &property, const std::function<QString(const QVariant &)> &valueHtml,
                  const QString &labelPrefix = QString());
    QString header(const QString &picturePath) const;
    QString linked(const QString &href, const QString &text) const;

    const QCKPerson &m_person;
    const bool m_sharing;
    // Off for read-only pages and when the list of groups contains "isDemo", which is a switch
    // passed along in that list and not a group of fields.
    const bool m_links;
    const QStringList m_groups;
    QString m_rows;
};

// `href` must come already escaped, while `text` comes raw and is escaped here. With links off,
// only the text remains.
QString PageBuilder::linked(const QString &href, const QString &text) const
{
    return m_links ? QStringLiteral("<a href='") + href + QStringLiteral("'>") + htmlWithLineBreaks(text) + QStringLiteral("</a>") : htmlWithLineBreaks(text);
}

// The label is raw text, but the value must be finished HTML, as it may hold a link. Escaping it
// here would show the link's tags as text.
void PageBuilder::row(const QString &label, const QString &valueHtml)
{
    m_rows += QStringLiteral("<tr><td class='label'>") + htmlWithLineBreaks(label) + QStringLiteral("</td><td class='value'>") + valueHtml
        + QStringLiteral("</td></tr>\n");
}

void PageBuilder::textRow(const QString &property)
{
    const QString value = text(property);
    if (!value.isEmpty())
        row(QCKLocalizedPropertyOrLabel(property), htmlWithLineBreaks(value));
}

// With a prefix, the entry's own label goes in parentheses: prefix "Chat" and label "Home" give
// "Chat (Home)". `valueHtml` does the escaping, since row() takes its result as it is.
void PageBuilder::listRows(const QString &property, const std::function<QString(const QVariant &)> &valueHtml,
                           const QString &labelPrefix)
{
    const QCKMultiValue entries = list(property);
    for (int i = 0; i < entries.count(); ++i) {
        const QString label = QCKLocalizedPropertyOrLabel(entries.labelAtIndex(i));
        row(labelPrefix.isEmpty() ? label : labelPrefix + QStringLiteral(" (") + label + u')', valueHtml(entries.valueAtIndex(i)));
    }
}

QString PageBuilder::header(const QString &picturePath) const
{
    QString name;
    // A company is headed by its organisation's name alone; the prefix and suffix belong to a
    // person's name and are not used.
    if (m_person.isCompany()) {
        name = m_person.displayOrganizationName();
    } else {
        QStringList parts;
        if (shows("withPrefix"))
            parts.append(text(kABTitleProperty));
        parts.append(m_person.displayFullName());
        if (shows("withSuffix"))
            parts.append(text(kABSuffixProperty));
        // An empty text equals QString(), so missing parts go and leave no doubled blanks.
        parts.removeAll(QString());
        name = parts.join(u' ');
    }
    QString identity = QStringLiteral("<div class='name'>")
        + (name.isEmpty() ? qckString("No Name") : htmlWithLineBreaks(name)) + QStringLiteral("</div>\n");
    // Appends to `identity` in the order of the calls below and writes no element for an empty
    // value.
    const auto line = [&](const char *cssClass, const QString &value) {
        if (!value.isEmpty())
            identity += QStringLiteral("<div class='") + QLatin1String(cssClass) + QStringLiteral("'>") + htmlWithLineBreaks(value)
                + QStringLiteral("</div>\n");
    };
    if (shows("withPhonetic")) {
        QStringList phonetic = {text(kABFirstNamePhoneticProperty), text(kABMiddleNamePhoneticProperty), text(kABLastNamePhoneticProperty)};
        phonetic.removeAll(QString());
        line("phonetic", phonetic.join(u' '));
    }
    if (shows("withJobTitle"))
        line("jobTitle", text(kABJobTitleProperty));
    if (shows("withDepartments")) {
        QStringList units = {text(kABDepartmentProperty), text(kQCKUnitTwoProperty), text(kQCKUnitThreeProperty)};
        units.removeAll(QString());
        line("department", units.join(QLatin1String(", ")));
    }
    // The name not used as the heading goes here: the person's full name for a company, the
    // organisation for anyone else.
    line("organization", m_person.isCompany() ? m_person.displayFullName() : m_person.displayOrganizationName());
    QString html = QStringLiteral("<table class='header' width='100%'><tr>");
    if (!picturePath.isEmpty())
        html += QStringLiteral("<td class='picture' width='72'><img src='")
            + TextEscaping::html(QUrl::fromLocalFile(picturePath).toString(QUrl::FullyEncoded))
            + QStringLiteral("' width='64' height='64'></td>");
    return html + QStringLiteral("<td class='identity'>\n") + identity + QStringLiteral("</td></tr></table>\n");
}

// The rows stand in the order of the blocks below, whatever the order of the group names. They are
// gathered first, and the page is put together around them at the end.
QString PageBuilder::html(const QString &picturePath)
{
    const auto plain = [](const QVariant &value) { return htmlWithLineBreaks(value.toString()); };
    const auto day = [](const QVariant &value) { return htmlWithLineBreaks(dayText(value.toDateTime())); };
    if (shows("withNickName"))
        textRow(kABNicknameProperty);
    if (shows("withMaidenName"))
        textRow(kABMaidenNameProperty);
    if (shows("withRating")) {
        // The ratings belong to the program; without it there is none to show.
        const QCKContactRatings *ratings = QCKContactRatings::sharedRatings();
        // Kept between 0 and 5 so that the two runs of stars always make five: 3 gives three full
        // and two empty, 7 counts as 5. A rating of 0 gets no row.
        const int rating = ratings ? qBound(0, ratings->ratingForContactId(m_person.uniqueId()), 5) : 0;
        if (rating > 0)
            row(qckString("Rating"), QString(rating, QChar(0x2605)) + QString(5 - rating, QChar(0x2606)));
    }
    // A change happens at a moment, so it is shown in local time, unlike the birthdays and other
    // dates that go through dayText.
    if (shows("withLastUpdate"))
        row(qckString("Last Update"),
            htmlWithLineBreaks(CalendarDateFormat::format(m_person.modificationDate().toLocalTime(), shortDateFormat(), QLocale())));
    if (shows("withPhones"))
        listRows(kABPhoneProperty, plain);
    if (shows("withEmail")) {
        // All but unreserved characters, "@" and "+" is percent-encoded. A "?" or "&" in the entry
        // thus stays part of the address and does not begin the subject or other fields of a
        // mailto link.
        listRows(kABEmailProperty, [this](const QVariant &value) {
            const QString address = value.toString();
            return linked(TextEscaping::html(QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address, "@+"))),
                          address);
        });
    }
    if (shows("withWebPage")) {
        const auto web = [this](const QVariant &value) {
            const QString address = value.toString();
            const std::optional<QString> href = webLink(address);
            return href ? linked(*href, address) : htmlWithLineBreaks(address);
        };
        // These two properties hold one text each and come before the entries of the list of web
        // addresses.
        for (const QString *property : {&kABHomePageProperty, &kQCKHomepageWorkProperty}) {
            if (!text(*property).isEmpty())
                row(QCKLocalizedPropertyOrLabel(*property), web(text(*property)));
        }
        listRows(kABURLsProperty, web);
    }
    if (shows("withBirthday")) {
        const QDateTime birthday = m_person.valueForProperty(kABBirthdayProperty).toDateTime();
        if (birthday.isValid())
            row(QCKLocalizedPropertyOrLabel(kABBirthdayProperty), htmlWithLineBreaks(dayText(birthday)));
    }
    if (shows("withDates"))
        listRows(kABOtherDatesProperty, day);
    if (shows("withNames"))
        listRows(kABRelatedNamesProperty, plain);
    if (shows("withChat")) {
        // Each service has a list property of its own, so its name is put before the label to tell
        // the rows apart.
        for (const QCKVCard::InstantService &service : QCKVCard::instantServices())
            listRows(*service.property, plain, QCKLocalizedPropertyOrLabel(*service.property));
    }
    if (shows("withAddresses")) {
        const QCKMultiValue addresses = list(kABAddressProperty);
        const bool mapLinks = shows("withMapLinks");
        for (int i = 0; i < addresses.count(); ++i) {
            const QString printed = QCKPerson::prettyPrintFormattedAddress(addresses.valueAtIndex(i).toMap());
            // The link carries only the entry's position: the second address gets number 1.
            // Whoever follows it has to look that position up in the same person's
            // kABAddressProperty, so the numbers here must be those of the full list, counted from
            // 0.
            row(QCKLocalizedPropertyOrLabel(addresses.labelAtIndex(i)),
                mapLinks ? linked(QCKPersonPage::MapLinkScheme + u':' + QString::number(i), printed) : htmlWithLineBreaks(printed));
        }
    }

    // The style sheet is named without a folder, so it is found only when the page is loaded from
    // the cache folder. The charset has to agree with the toUtf8() used on writing.
    QString page = QStringLiteral("<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n<title>")
        + htmlWithLineBreaks(m_person.displayName()) + QStringLiteral("</title>\n<link href='person.css' rel='stylesheet' type='text/css'>\n</head>\n<body>\n");
    if (m_sharing)
        page += QStringLiteral("<div class='shared'>") + qckString("Shared Contact") + QStringLiteral("</div>\n");
    page += header(picturePath);
    if (!m_rows.isEmpty())
        page += QStringLiteral("<table class='fields'>\n") + m_rows + QStringLiteral("</table>\n");
    // The note depends on no group: it is shown whenever there is one.
    const QString note = text(kABNoteProperty);
    if (!note.isEmpty())
        page += QStringLiteral("<div class='note'>") + htmlWithLineBreaks(note) + QStringLiteral("</div>\n");
    return page + QStringLiteral("</body>\n</html>\n");
}

// Only computes the path; writing the file is up to the caller. The ending follows the picture's
// type, so a picture of another type gets another file name. Empty when no type is found, and the
// page then has no picture.
QString picturePath(const QCKPerson &person)
{
    const QByteArray type = QCKVCard::imageType(person.imageData()).toLower();
    return type.isEmpty() ? QString() : pagePath(person, QStringLiteral("-Picture.") + QString::fromLatin1(type));
}

} // namespace

QString QCKPersonPage::cacheFolder()
{
    const QString temporary = Paths::temporaryFolder();
    return temporary.isEmpty() ? QString() : temporary + QStringLiteral("/QCKPerson");
}

namespace {

// A page that cannot be written is shown as missing; the reason goes to the log.
void writePageFile(const QString &path, const QByteArray &bytes)
{
    if (const Status written = AtomicFile::write(path, bytes); !written)
        Log::line(QStringLiteral("QCKPersonPage: %@ cannot be written: %@"), path, written.error());
}

} // namespace

// Writes the style sheet again at each call. The writing functions call this only when the folder
// is missing.
void QCKPersonPage::createCache()
{
    if (makeCacheFolder())
        writePageFile(cacheFolder() + QStringLiteral("/person.css"), StyleSheet.toUtf8());
}

// The next page written makes the folder and the style sheet again.
void QCKPersonPage::cleanCache()
{
    Paths::removeFolder(cacheFolder());
}

// Names the picture's file in the page but does not write it; write() does both.
QString QCKPersonPage::html(const QCKPerson &person, bool sharing, bool readOnly, const QStringList &properties)
{
    return PageBuilder(person, sharing, readOnly, properties).html(picturePath(person));
}

void QCKPersonPage::write(const QCKPerson &person, bool sharing, bool readOnly, const QStringList &properties)
{
    // The folder may be gone since the start, for instance after cleanCache().
    if (!QFileInfo(cacheFolder()).isDir())
        createCache();
    const QString picture = picturePath(person);
    // The picture goes first, so that the page does not point to a file still to be written.
    if (!picture.isEmpty())
        writePageFile(picture, person.imageData());
    const QString path = url(person, readOnly).toLocalFile();
    if (!path.isEmpty())
        writePageFile(path, PageBuilder(person, sharing, readOnly, properties).html(picture).toUtf8());
}

void QCKPersonPage::remove(const QCKPerson &person)
{
    for (const QString &suffix : {QStringLiteral(".html"), QStringLiteral("-Trashed.html"), QStringLiteral("-Linkless.html")})
        QFile::remove(pagePath(person, suffix));
    // An empty path would make QDir stand for the current folder, and the loop below would delete
    // from there.
    const QString folder = cacheFolder();
    if (folder.isEmpty())
        return;
    // Looked for by the start of the name, because the picture may have had another type when it
    // was written, and the ids of the merge partners are not known here. For id "A" these are
    // "A-Picture." and "A-Merge-". Merges in which this person is the added card begin with the
    // other's id and are left.
    const QString picture = QFileInfo(pagePath(person, QStringLiteral("-Picture."))).fileName();
    const QString merges = QFileInfo(pagePath(person, QStringLiteral("-Merge-"))).fileName();
    // QDir::System adds entries that QDir::Files alone passes over, such as broken links. The list
    // is complete before the first file is deleted.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::System)) {
        if (name.startsWith(picture) || name.startsWith(merges))
            QFile::remove(folder + u'/' + name);
    }
}

// The names have to match those asked for with shows(). "withMapLinks" is left out, since the
// pages made with this list carry no links.
const QStringList &QCKPersonPage::allProperties()
{
    static const QStringList all{"withPrefix", "withSuffix", "withPhonetic", "withJobTitle", "withDepartments",
                                 "withNickName", "withMaidenName", "withRating", "withLastUpdate", "withPhones",
                                 "withEmail", "withWebPage", "withBirthday", "withDates", "withNames", "withChat",
                                 "withAddresses"};
    return all;
}

// Passing true for read-only is what turns the links off. The picture is the same file that the
// person's other pages use.
void QCKPersonPage::writeLinkless(const QCKPerson &person)
{
    if (!QFileInfo(cacheFolder()).isDir())
        createCache();
    const QString picture = picturePath(person);
    if (!picture.isEmpty())
        writePageFile(picture, person.imageData());
    const QString path = linklessUrl(person).toLocalFile();
    if (!path.isEmpty())
        writePageFile(path, PageBuilder(person, false, true, allProperties()).html(picture).toUtf8());
}

QUrl QCKPersonPage::linklessUrl(const QCKPerson &person)
{
    const QString path = pagePath(person, QStringLiteral("-Linkless.html"));
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

void QCKPersonPage::writeMerge(const QCKPerson &old, const QCKPerson &added, const QCKPerson &merged)
{
    if (!QFileInfo(cacheFolder()).isDir())
        createCache();
    const QString path = mergeUrl(old, added).toLocalFile();
    if (path.isEmpty())
        return;
    // The merged card is made anew at every call: its picture is kept under the pair's name.
    QString picture;
    const QByteArray type = QCKVCard::imageType(merged.imageData()).toLower();
    if (!type.isEmpty()) {
        // picturePath(merged) would not do: the merged person has a new unique id each time, so
        // every call would leave another file, and removeMerge could not find it.
        picture = pagePath(old, mergeSuffix(added) + QStringLiteral("-Picture.") + QString::fromLatin1(type));
        writePageFile(picture, merged.imageData());
    }
    writePageFile(path, PageBuilder(merged, false, true, allProperties()).html(picture).toUtf8());
}

QUrl QCKPersonPage::mergeUrl(const QCKPerson &old, const QCKPerson &added)
{
    const QString path = pagePath(old, mergeSuffix(added) + QStringLiteral(".html"));
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

void QCKPersonPage::removeLinkless(const QCKPerson &person)
{
    const QString path = linklessUrl(person).toLocalFile();
    if (path.isEmpty())
        return;
    QFile::remove(path);
    const QString picture = picturePath(person);
    // The picture is shared with the normal and the trashed page, so it goes only when neither of
    // them is left.
    if (!picture.isEmpty() && !QFileInfo::exists(url(person, false).toLocalFile()) && !QFileInfo::exists(url(person, true).toLocalFile()))
        QFile::remove(picture);
}

void QCKPersonPage::removeMerge(const QCKPerson &old, const QCKPerson &added)
{
    const QString path = mergeUrl(old, added).toLocalFile();
    if (path.isEmpty())
        return;
    QFile::remove(path);
    // The picture's type is the merged card's, which is not made again to know it.
    const QFileInfo page(path);
    // completeBaseName() drops only the last ending, so an id containing dots stays whole:
    // "A-Merge-B.html" gives "A-Merge-B-Picture.".
    const QString picture = page.completeBaseName() + QStringLiteral("-Picture.");
    for (const QString &name : page.dir().entryList(QDir::Files | QDir::System)) {
        if (name.startsWith(picture))
            QFile::remove(page.dir().filePath(name));
    }
}

// Says where the page belongs, not that it has been written.
QUrl QCKPersonPage::url(const QCKPerson &person, bool readOnly)
{
    const QString path = pagePath(person, readOnly ? QStringLiteral("-Trashed.html") : QStringLiteral(".html"));
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}
