#include "Kits/QuillContactKit/QCKVCardWriter.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKVCardFormat.h"

#include <QRegularExpression>
#include <QSet>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace {

using namespace QCKVCard;

constexpr qsizetype LineOctets = 75;

class Writer
{
public:
    explicit Writer(const QCKPerson &person);
    QString vCard(bool withNote);

private:
    void line(const QString &text);
    QString text(const QString &property) const { return m_person.valueForProperty(property).toString(); }
    QString newGroup();
    // The entries of a list property: `kind` says which labels TYPE carries (none: every label
    // goes in an X-ABLabel line); `fixedTypes` come first on every entry.
    void entries(const QString &property, const QString &name, std::optional<EntryKind> kind, const QList<QByteArray> &fixedTypes,
                 const std::function<QString(const QVariant &)> &valueText);
    void names();
    void webPages();

    const QCKPerson &m_person;
    QByteArray m_out;
    QSet<QString> m_extraGroups; // group names of the kept lines, lower case
    int m_nextGroup = 1;
};

Writer::Writer(const QCKPerson &person) : m_person(person)
{
    const QCKMultiValue extras = person.valueForProperty(kQCKVCardExtrasProperty).value<QCKMultiValue>();
    for (int i = 0; i < extras.count(); ++i) {
        const QString extra = extras.valueAtIndex(i).toString();
        const qsizetype end = extra.indexOf(QRegularExpression(QStringLiteral("[:;]")));
        const qsizetype dot = extra.left(end).indexOf(u'.');
        if (dot > 0)
            m_extraGroups.insert(extra.left(dot).toLower());
    }
}

// Folds at 75 octets: a continuation line is a blank and at most 74 more, and a character's
// bytes are never parted.
void Writer::line(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    qsizetype start = 0;
    qsizetype room = LineOctets;
    while (bytes.size() - start > room) {
        qsizetype cut = start + room;
        while (cut > start + 1 && (uchar(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        m_out += bytes.mid(start, cut - start);
        m_out += "\r\n ";
        start = cut;
        room = LineOctets - 1;
    }
    m_out += bytes.mid(start);
    m_out += "\r\n";
}

QString Writer::newGroup()
{
    QString group;
    do
        group = QStringLiteral("item%1").arg(m_nextGroup++);
    while (m_extraGroups.contains(group));
    return group;
}

void Writer::entries(const QString &property, const QString &name, std::optional<EntryKind> kind,
                     const QList<QByteArray> &fixedTypes, const std::function<QString(const QVariant &)> &valueText)
{
    const QCKMultiValue list = m_person.valueForProperty(property).value<QCKMultiValue>();
    const QString primary = list.primaryIdentifier();
    for (int i = 0; i < list.count(); ++i) {
        const QVariant value = list.valueAtIndex(i);
        const QString label = list.labelAtIndex(i);
        const std::optional<QList<QByteArray>> labelTypes = kind ? typesForLabel(*kind, label) : std::nullopt;
        QList<QByteArray> types = fixedTypes + labelTypes.value_or(QList<QByteArray>());
        if (list.count() > 1 && list.identifierAtIndex(i) == primary)
            types.append("PREF");
        const QString country = value.toMap().value(kABAddressCountryCodeKey).toString();
        const QString group = !labelTypes || !country.isEmpty() ? newGroup() : QString();
        QString header = group.isEmpty() ? name : group + u'.' + name;
        if (!types.isEmpty())
            header += QStringLiteral(";TYPE=") + QString::fromLatin1(types.join(','));
        line(header + u':' + valueText(value));
        if (!labelTypes)
            line(group + QStringLiteral(".X-ABLabel:") + escapedText(abLabelForLabel(label)));
        if (!country.isEmpty())
            line(group + QStringLiteral(".X-ABADR:") + escapedText(country));
    }
}

void Writer::names()
{
    QStringList name;
    for (const QString *property : {&kABLastNameProperty, &kABFirstNameProperty, &kABMiddleNameProperty, &kABTitleProperty,
                                    &kABSuffixProperty})
        name.append(escapedText(text(*property)));
    line(QStringLiteral("N:") + name.join(u';'));
    line(QStringLiteral("FN:") + escapedText(m_person.displayName()));
    const struct
    {
        const QString *property;
        const char *name;
    } single[] = {
        {&kABNicknameProperty, "NICKNAME"},
        {&kABMaidenNameProperty, "X-MAIDENNAME"},
        {&kABFirstNamePhoneticProperty, "X-PHONETIC-FIRST-NAME"},
        {&kABMiddleNamePhoneticProperty, "X-PHONETIC-MIDDLE-NAME"},
        {&kABLastNamePhoneticProperty, "X-PHONETIC-LAST-NAME"},
    };
    for (const auto &[property, vCardName] : single) {
        const QString value = text(*property);
        if (!value.isEmpty())
            line(QString::fromLatin1(vCardName) + u':' + escapedText(value));
    }
    QStringList organization;
    for (const QString *property : {&kABOrganizationProperty, &kABDepartmentProperty, &kQCKUnitTwoProperty, &kQCKUnitThreeProperty})
        organization.append(escapedText(text(*property)));
    while (!organization.isEmpty() && organization.last().isEmpty())
        organization.removeLast();
    if (!organization.isEmpty())
        line(QStringLiteral("ORG:") + organization.join(u';'));
    if (!text(kABJobTitleProperty).isEmpty())
        line(QStringLiteral("TITLE:") + escapedText(text(kABJobTitleProperty)));
}

void Writer::webPages()
{
    if (!text(kABHomePageProperty).isEmpty())
        line(QStringLiteral("URL:") + escapedText(text(kABHomePageProperty)));
    if (!text(kQCKHomepageWorkProperty).isEmpty())
        line(QStringLiteral("URL;TYPE=WORK:") + escapedText(text(kQCKHomepageWorkProperty)));
    entries(kABURLsProperty, QStringLiteral("URL"), std::nullopt, {}, [](const QVariant &v) { return escapedText(v.toString()); });
}

QString Writer::vCard(bool withNote)
{
    const auto plain = [](const QVariant &v) { return escapedText(v.toString()); };
    const auto date = [](const QVariant &v) { return textForDate(v.toDateTime()); };
    const auto address = [](const QVariant &v) {
        const QVariantMap map = v.toMap();
        QStringList parts;
        for (const QString *key : {&kQCKAddressPostalBoxKey, &kQCKAddressExtensionKey, &kABAddressStreetKey, &kABAddressCityKey,
                                   &kABAddressStateKey, &kABAddressZIPKey, &kABAddressCountryKey})
            parts.append(escapedText(map.value(*key).toString()));
        return parts.join(u';');
    };

    line(QStringLiteral("BEGIN:VCARD"));
    line(QStringLiteral("VERSION:3.0"));
    names();
    entries(kABEmailProperty, QStringLiteral("EMAIL"), EntryKind::Email, {"INTERNET"}, plain);
    entries(kABPhoneProperty, QStringLiteral("TEL"), EntryKind::Phone, {}, plain);
    entries(kABAddressProperty, QStringLiteral("ADR"), EntryKind::Address, {}, address);
    webPages();
    for (const InstantService &service : instantServices())
        entries(*service.property, QString::fromLatin1(service.vCardName), EntryKind::Instant, {}, plain);
    entries(kABRelatedNamesProperty, QStringLiteral("X-ABRELATEDNAMES"), std::nullopt, {}, plain);
    const QDateTime birthday = m_person.valueForProperty(kABBirthdayProperty).toDateTime();
    if (birthday.isValid())
        line(QStringLiteral("BDAY:") + textForDate(birthday));
    entries(kABOtherDatesProperty, QStringLiteral("X-ABDATE"), std::nullopt, {}, date);
    for (const KitText &kit : kitTexts()) {
        if (!text(*kit.property).isEmpty())
            line(QString::fromLatin1(kit.vCardName) + u':' + escapedText(text(*kit.property)));
    }
    if (withNote && !text(kABNoteProperty).isEmpty())
        line(QStringLiteral("NOTE:") + escapedText(text(kABNoteProperty)));
    const QByteArray image = m_person.imageData();
    if (!image.isEmpty()) {
        const QString type = QString::fromLatin1(imageType(image));
        line(QStringLiteral("PHOTO;ENCODING=b") + (type.isEmpty() ? QString() : QStringLiteral(";TYPE=") + type) + u':'
             + QString::fromLatin1(image.toBase64()));
    }
    if (m_person.isCompany())
        line(QStringLiteral("X-ABShowAs:COMPANY"));
    const QCKMultiValue extras = m_person.valueForProperty(kQCKVCardExtrasProperty).value<QCKMultiValue>();
    for (int i = 0; i < extras.count(); ++i) {
        // Kept lines are one line each, whoever stored them.
        QString extra = extras.valueAtIndex(i).toString();
        extra.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
        extra.replace(u'\r', QLatin1String("\\n"));
        extra.replace(u'\n', QLatin1String("\\n"));
        line(extra);
    }
    line(QStringLiteral("UID:") + m_person.uniqueId());
    line(QStringLiteral("END:VCARD"));
    return QString::fromUtf8(m_out);
}

} // namespace

QString QCKVCardWriter::vCard(const QCKPerson &person, bool withNote)
{
    return Writer(person).vCard(withNote);
}
