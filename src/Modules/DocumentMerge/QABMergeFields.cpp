/*
 * Builds the pairs of placeholder and text that a merge writes into a letter. A card is read into
 * a flat list of 29 texts in the order of the name table, and the placeholders are made from that
 * same table. The two dates go into both lists at the same position, and names and values are then
 * paired by index alone. A field added, removed or moved therefore has to change in the name
 * table, in the reading of the card and in the header's count together, and in DatesIndex when it
 * comes before the dates.
 */
#include "Modules/DocumentMerge/QABMergeFields.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKCalendarDate.h"
#include "Platform/UserDefaults.h"

#include <QVariantMap>

#include <array>

namespace {

// The card's fields, by the name after "contact." or "me.", without the two dates.
const std::array<const char *, 29> &cardFieldNames()
{
    static const std::array<const char *, 29> names{
        "firstname",
        "lastname",
        "middlename",
        "title",
        "suffix",
        "organization",
        "jobtitle",
        "fullname",
        "name",
        "email.home",
        "email.work",
        "phone.voice.home",
        "phone.fax.home",
        "phone.mobile.home",
        "phone.voice.work",
        "phone.fax.work",
        "phone.mobile.work",
        "address.fulladdress.home",
        "address.street.home",
        "address.city.home",
        "address.state.home",
        "address.country.home",
        "address.postal.home",
        "address.fulladdress.work",
        "address.street.work",
        "address.city.work",
        "address.state.work",
        "address.country.work",
        "address.postal.work",
    };
    return names;
}

// The two dates follow the contact's name fields.
constexpr int DatesIndex = 9;

// Joins owner and name with a dot: "contact" and "email.home" give "${contact.email.home}".
QString placeholder(const QString &owner, const char *name)
{
    return QStringLiteral("${") + owner + u'.' + QLatin1String(name) + u'}';
}

// Only a value held as a string is used: a number, a date or a missing value gives the empty text
// instead of a converted one.
QString text(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString labelled(const QCKPerson &card, const QString &property, const QString &label)
{
    const QVariant list = card.valueForProperty(property);
    // A property that is not a multi-value, such as one the card does not have, ends as the empty
    // text, so the caller still gets one value for its position.
    if (!list.canConvert<QCKMultiValue>())
        return {};
    return text(list.value<QCKMultiValue>().valueForLabel(label));
}

void appendAddress(QStringList &values, const QCKPerson &card, const QString &label)
{
    const QVariant list = card.valueForProperty(kABAddressProperty);
    // Without an address under this label the map is empty and six empty texts are still appended,
    // which keeps the values after it at their positions.
    const QVariantMap address =
        list.canConvert<QCKMultiValue>() ? list.value<QCKMultiValue>().valueForLabel(label).toMap() : QVariantMap();
    values << (address.isEmpty() ? QString() : QCKPerson::prettyPrintFormattedAddress(address));
    for (const QString &key : {kABAddressStreetKey, kABAddressCityKey, kABAddressStateKey, kABAddressCountryKey,
                               kABAddressZIPKey})
        values << text(address.value(key));
}

// The 29 values of a card, in cardFieldNames() order; all empty without a card.
QStringList cardValues(const QCKPerson *card)
{
    if (!card)
        return QStringList(int(cardFieldNames().size()));
    QStringList values;
    for (const QString &property : {kABFirstNameProperty, kABLastNameProperty, kABMiddleNameProperty, kABTitleProperty,
                                    kABSuffixProperty, kABOrganizationProperty, kABJobTitleProperty})
        values << text(card->valueForProperty(property));
    const QString fullName = card->displayFullNameStartingWithFirstName();
    // Two entries of the name table, "fullname" and "name", carry the same text.
    values << fullName << fullName;
    values << labelled(*card, kABEmailProperty, kABHomeLabel) << labelled(*card, kABEmailProperty, kABWorkLabel);
    // The labels follow the table's phone entries: voice, fax and mobile for home, then the same
    // three for work.
    for (const QString &label : {kABPhoneHomeLabel, kABPhoneHomeFAXLabel, kABPhoneMobileLabel, kABPhoneWorkLabel,
                                 kABPhoneWorkFAXLabel, kQCKPhoneMobileWorkLabel})
        values << labelled(*card, kABPhoneProperty, label);
    appendAddress(values, *card, kABAddressHomeLabel);
    appendAddress(values, *card, kABAddressWorkLabel);
    return values;
}

// The user's date format under `key`; the same fallback as the e-mail templates' when unset.
QString userDate(const QDateTime &now, const char *key, const char *fallback)
{
    QString format = UserDefaults::standardUserDefaults()->stringForKey(QLatin1String(key));
    if (format.isEmpty())
        format = QLatin1String(fallback);
    return QFK::descriptionWithLocalizedCalendarFormat(now.toLocalTime(), format);
}

} // namespace

const QStringList &QABMergeFields::placeholders()
{
    // Built on the first call and shared by the later ones, so the returned reference stays valid.
    static const QStringList all = [] {
        QStringList list;
        for (const char *name : cardFieldNames()) {
            // True once only: after nine contact names the dates bring the size to 11, and the
            // next name makes it 12.
            if (list.size() == DatesIndex)
                list << QStringLiteral("${date.long}") << QStringLiteral("${date.short}");
            list << placeholder(QStringLiteral("contact"), name);
        }
        for (const char *name : cardFieldNames())
            list << placeholder(QStringLiteral("me"), name);
        return list;
    }();
    return all;
}

QList<QABMergeField> QABMergeFields::fieldsForContact(const QCKPerson &contact, const QCKPerson *me,
                                                      const QDateTime &now)
{
    QStringList values = cardValues(&contact);
    // Both dates go in at index 9, the short one first: the long one then pushes it to 10, which
    // gives the order long, short that placeholders() has.
    values.insert(DatesIndex, userDate(now, "NSShortDateFormatString", "%Y-%m-%d"));
    values.insert(DatesIndex, userDate(now, "NSDateFormatString", "%A, %B %e, %Y"));
    values << cardValues(me);

    // The contact's 29 values and two dates make 31, and the 29 of `me` bring the list to Count,
    // so both at() calls stay in range.
    const QStringList &names = placeholders();
    QList<QABMergeField> fields;
    fields.reserve(Count);
    for (int i = 0; i < Count; ++i)
        fields.append({names.at(i), values.at(i)});
    return fields;
}
