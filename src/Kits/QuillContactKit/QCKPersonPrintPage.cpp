/*
 * Builds printable HTML for contacts and stores it in the card page cache. A page is pageStart,
 * then one contactBlock for each person, then pageEnd; contactBlock walks the fixed page order and
 * has rowsFor make the table rows, so the caller's set decides which properties appear but not
 * their order. The two create functions first make sure the folder exists, then build the whole
 * text in memory and write it, answering the path or an empty string. Building a block with a
 * photo also writes the picture file, so even a page that is only asked for as text leaves
 * pictures in the cache.
 */
#include "Kits/QuillContactKit/QCKPersonPrintPage.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKVCardFormat.h"
#include "Platform/AtomicFile.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/Log.h"
#include "Platform/TextEscaping.h"
#include "Kits/QuillContactKit/QCKPageText.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QUrl>
#include <QUuid>

namespace {

// createCache reports nothing, so the folder is looked for again afterwards to learn whether it
// could be made.
bool makeFolder()
{
    const QString folder = QCKPersonPage::cacheFolder();
    // Callers append "/" and a name to the folder; with an empty one the path would begin at the
    // root of the file system.
    if (folder.isEmpty())
        return false;
    if (!QFileInfo(folder).isDir())
        QCKPersonPage::createCache();
    return QFileInfo(folder).isDir();
}

// Logs the path and the reason of a failure, since callers only pass on an empty path.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    const Status written = AtomicFile::write(path, bytes);
    if (!written)
        Log::line(QStringLiteral("QCKPersonPrintPage: %@ cannot be written: %@"), path, written.error());
    return written.ok();
}

// The printed properties in page order; the instant services share one attribute.
const QStringList &pageOrder()
{
    // The organisation is not in the list because contactBlock prints it under the name, not as a
    // row.
    static const QStringList order{kABDepartmentProperty,   kABJobTitleProperty,    kABNicknameProperty,
                                   kABMaidenNameProperty,   kABPhoneProperty,       kABEmailProperty,
                                   kABAddressProperty,      kABAIMInstantProperty,  kABICQInstantProperty,
                                   kABMSNInstantProperty,   kABYahooInstantProperty, kABJabberInstantProperty,
                                   kABBirthdayProperty,     kABHomePageProperty,    kQCKHomepageWorkProperty,
                                   kABURLsProperty,         kABNoteProperty};
    return order;
}

// The value must already be HTML, as valueHtml answers it; only the label is converted here.
QString row(const QString &label, const QString &valueHtml)
{
    return QStringLiteral("<tr><td class='label'>") + htmlWithLineBreaks(label) + QStringLiteral("</td><td class='value'>")
        + valueHtml + QStringLiteral("</td></tr>\n");
}

// Addresses are dictionaries, which have no text form of their own, so they are laid out first.
QString valueHtml(const QString &property, const QVariant &value)
{
    if (property == kABAddressProperty)
        return htmlWithLineBreaks(QCKPerson::prettyPrintFormattedAddress(value.toMap()));
    // The day is read in the value's own time zone, without a change to local time, which could
    // move a birthday to the day before or after.
    if (property == kABBirthdayProperty)
        return htmlWithLineBreaks(QLocale().toString(value.toDateTime().date(), QLocale::ShortFormat));
    return htmlWithLineBreaks(value.toString());
}

// Answers one row for each entry of a list, one row for a single value, and no text for a property
// that is unset or empty.
QString rowsFor(const QCKPerson &person, const QString &property)
{
    const QVariant value = person.valueForProperty(property);
    if (!value.isValid())
        return {};
    // Being convertible to a list is not enough: the stored type must be the list itself.
    if (value.canConvert<QCKMultiValue>() && value.userType() == qMetaTypeId<QCKMultiValue>()) {
        const QCKMultiValue entries = value.value<QCKMultiValue>();
        QString rows;
        for (int i = 0; i < entries.count(); ++i) {
            // A phone number labelled "Work" is headed "Phone (work)" in English, so entries of
            // one property can be told apart.
            const QString label = QCKLocalizedPropertyOrLabel(property) + QStringLiteral(" (")
                + QCKLocalizedPropertyOrLabel(entries.labelAtIndex(i)) + u')';
            rows += row(label, valueHtml(property, entries.valueAtIndex(i)));
        }
        return rows;
    }
    // A date is empty when it is invalid, other values when their text is; either would print a
    // label with nothing beside it.
    if (property == kABBirthdayProperty ? !value.toDateTime().isValid() : value.toString().isEmpty())
        return {};
    return row(QCKLocalizedPropertyOrLabel(property), valueHtml(property, value));
}

} // namespace

// One name can stand for several properties: "Instant Messenger" adds five services, "HomePage"
// both home pages and the list of URLs.
QSet<QString> QCKPersonPrintPage::propertiesForAttributeNames(const QStringList &attributeNames)
{
    static const QHash<QString, QStringList> map{
        {QStringLiteral("Company"), {kABOrganizationProperty}},
        {QStringLiteral("Department"), {kABDepartmentProperty}},
        {QStringLiteral("Job Title"), {kABJobTitleProperty}},
        {QStringLiteral("Nickname"), {kABNicknameProperty}},
        {QStringLiteral("Maiden Name"), {kABMaidenNameProperty}},
        {QStringLiteral("Phone"), {kABPhoneProperty}},
        {QStringLiteral("Email"), {kABEmailProperty}},
        {QStringLiteral("Address"), {kABAddressProperty}},
        {QStringLiteral("Instant Messenger"),
         {kABAIMInstantProperty, kABICQInstantProperty, kABMSNInstantProperty, kABYahooInstantProperty,
          kABJabberInstantProperty}},
        {QStringLiteral("Birthday"), {kABBirthdayProperty}},
        {QStringLiteral("Note"), {kABNoteProperty}},
        {QStringLiteral("HomePage"), {kABHomePageProperty, kQCKHomepageWorkProperty, kABURLsProperty}},
    };
    QSet<QString> properties;
    for (const QString &name : attributeNames) {
        // value() answers an empty list for a name that is not in the map, so the inner loop does
        // not run.
        for (const QString &property : map.value(name))
            properties.insert(property);
    }
    return properties;
}

// The file type is taken from the image bytes, and bytes without a recognised type count as no
// picture. Without `write` the path is only worked out, and the file need not exist.
QString QCKPersonPrintPage::picturePath(const QCKPerson &person, bool write)
{
    const QByteArray data = person.imageData();
    const QByteArray type = QCKVCard::imageType(data).toLower();
    const QString folder = QCKPersonPage::cacheFolder();
    if (type.isEmpty() || folder.isEmpty())
        return {};
    const QString path = folder + u'/' + idInFileName(person.uniqueId()) + QStringLiteral("-PrintPicture.")
        + QString::fromLatin1(type);
    // An empty path after a failed write makes contactBlock leave the picture out instead of
    // naming a file that is not there.
    if (write && !(makeFolder() && writeFile(path, data)))
        return {};
    return path;
}

// Names are 2 pixels larger than the body: index 0 gives 10 and 12, index 3 gives 16 and 18.
QString QCKPersonPrintPage::pageStart(int indexFont)
{
    const int size = 10 + 2 * indexFont;
    return QStringLiteral("<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
                          "<style type='text/css'>\nbody { font-family: sans-serif; font-size: %1px; }\n"
                          ".contact { margin-bottom: 14px; }\n.name { font-weight: bold; font-size: %2px; }\n"
                          ".organization { font-style: italic; }\n.label { color: #555555; padding-right: 8px; }\n"
                          "</style>\n</head>\n<body>\n")
        .arg(size)
        .arg(size + 2);
}

QString QCKPersonPrintPage::pageEnd()
{
    return QStringLiteral("</body>\n</html>\n");
}

// Lays out one table row with the picture cell on the left, if there is a picture, and the name,
// organisation and fields on the right.
QString QCKPersonPrintPage::contactBlock(const QCKPerson &person, const QSet<QString> &properties, bool withPhoto)
{
    QString block = QStringLiteral("<div class='contact'>\n<table><tr>");
    if (withPhoto) {
        const QString picture = picturePath(person, true);
        if (!picture.isEmpty())
            block += QStringLiteral("<td valign='top'><img src='") + TextEscaping::html(QUrl::fromLocalFile(picture).toString())
                + QStringLiteral("' width='64' height='64'></td>");
    }
    block += QStringLiteral("<td valign='top'><div class='name'>") + htmlWithLineBreaks(person.displayName()) + QStringLiteral("</div>\n");
    const QString organization = person.valueForProperty(kABOrganizationProperty).toString();
    // A company card gets no organisation line, even when the property is asked for.
    if (properties.contains(kABOrganizationProperty) && !organization.isEmpty() && !person.isCompany())
        block += QStringLiteral("<div class='organization'>") + htmlWithLineBreaks(organization) + QStringLiteral("</div>\n");
    QString rows;
    for (const QString &property : pageOrder()) {
        if (properties.contains(property))
            rows += rowsFor(person, property);
    }
    // The fields table is opened only when there are rows, so a contact with none of the wanted
    // properties shows just its heading.
    if (!rows.isEmpty())
        block += QStringLiteral("<table class='fields'>\n") + rows + QStringLiteral("</table>\n");
    return block + QStringLiteral("</td></tr></table>\n</div>\n");
}

// Contacts appear in the order of the list, which must hold no null pointers; an empty list gives
// a page with an empty body.
QString QCKPersonPrintPage::html(const QList<QCKPersonPtr> &persons, const QSet<QString> &properties, int indexFont,
                                 bool withPhotos)
{
    QString page = pageStart(indexFont);
    for (const QCKPersonPtr &person : persons)
        page += contactBlock(*person, properties, withPhotos);
    return page + pageEnd();
}

// A fresh UUID in the name keeps each call from replacing a page made earlier, so these files add
// up until the cache is removed.
QString QCKPersonPrintPage::createHtmlPrintWithContactsAndPropertiesWithIndexFontWithPhotos(
    const QList<QCKPersonPtr> &persons, const QSet<QString> &properties, int indexFont, bool withPhotos)
{
    if (!makeFolder())
        return {};
    const QString path = QCKPersonPage::cacheFolder() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral("-contact-Print.html");
    return writeFile(path, html(persons, properties, indexFont, withPhotos).toUtf8()) ? path : QString();
}

// The name depends on the person's id alone, so a second call with other properties or another
// font size replaces the first page.
QString QCKPersonPrintPage::createHtmlPrintStringWithPropertiesWithIndexFontWithPhoto(const QCKPerson &person,
                                                                                     const QSet<QString> &properties,
                                                                                     int indexFont, bool withPhoto)
{
    if (!makeFolder())
        return {};
    const QString path = QCKPersonPage::cacheFolder() + u'/' + idInFileName(person.uniqueId()) + QStringLiteral("-Print.html");
    const QString page = pageStart(indexFont) + contactBlock(person, properties, withPhoto) + pageEnd();
    return writeFile(path, page.toUtf8()) ? path : QString();
}
