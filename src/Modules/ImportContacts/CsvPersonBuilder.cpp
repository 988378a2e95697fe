/*
 * Turns one text record and the column choices into a contact. Each cell that is not empty is
 * handled by the kind of its column's property: plain text, a labelled list entry, one part of an
 * address, or a date. Cells are applied from left to right, so the order of the columns decides
 * which address a part joins. The preview uses the person as built; the import runs the same build
 * and then folds the extra street lines of each address into its street.
 */
#include "Modules/ImportContacts/CsvPersonBuilder.h"

#include "Modules/ImportContacts/CsvDateFormats.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"

#include <QTimeZone>

namespace {

using Kind = CsvContactMapping::Kind;

// QVariant::value gives a default-constructed list when the property holds none, so callers can
// add to the result at once. They edit the returned list and must put it back with setList.
QCKMultiValue listOf(const QCKPerson &person, const QString &property)
{
    return person.valueForProperty(property).value<QCKMultiValue>();
}

void setList(QCKPerson &person, const QCKMultiValue &list, const QString &property)
{
    person.setValueForProperty(QVariant::fromValue(list), property);
}

// The part goes into the first address with the label while it lacks that part; otherwise a
// new address with the label is started.
void addAddressPart(QCKPerson &person, const QString &part, const QString &text, const QString &label,
                    const QString &countryCode)
{
    QCKMultiValue addresses = listOf(person, kABAddressProperty);
    for (int i = 0; i < addresses.count(); ++i) {
        // Only the first address with the label is tested. With columns Home street, Home city,
        // Home street, the city joins the first address and the second street starts a new one.
        if (addresses.labelAtIndex(i) != label)
            continue;
        QVariantMap address = addresses.valueAtIndex(i).toMap();
        if (!address.contains(part)) {
            address.insert(part, text);
            addresses.replaceValueAtIndex(i, address);
            setList(person, addresses, kABAddressProperty);
            return;
        }
        break;
    }
    addresses.addValue(QVariantMap{{kABAddressCountryCodeKey, countryCode}, {part, text}}, label);
    setList(person, addresses, kABAddressProperty);
}

} // namespace

QCKPersonPtr CsvPersonBuilder::person(const QStringList &record, const QList<CsvContactColumn> &columns,
                                      const QString &countryCode)
{
    QCKPersonPtr person = QCKPerson::create();
    // A record may have fewer cells than there are columns, or more; the smaller size keeps both
    // at() calls in range. Five columns and a record of three cells give three steps.
    const int count = std::min(int(columns.size()), int(record.size()));
    for (int column = 0; column < count; ++column) {
        const QString &cell = record.at(column);
        const CsvContactColumn &choice = columns.at(column);
        const CsvContactMapping::Property property = CsvContactMapping::property(choice.position);
        // Skipping empty cells also keeps them from starting an address that holds nothing but a
        // country code.
        if (cell.isEmpty())
            continue;
        switch (property.kind) {
        case Kind::None:
        case Kind::Separator:
            break;
        case Kind::Text:
            person->setValueForProperty(cell, property.key);
            break;
        case Kind::List: {
            QCKMultiValue list = listOf(*person, property.key);
            list.addValue(cell, choice.label);
            setList(*person, list, property.key);
            break;
        }
        case Kind::AddressPart:
            addAddressPart(*person, property.key, cell, choice.label, countryCode);
            break;
        case Kind::Date: {
            // For a date column the label field holds the chosen date pattern, not a label.
            const QDateTime parsed = CsvDateFormats::parse(cell, choice.label);
            if (!parsed.isValid())
                break;
            // The address book keeps a day as noon UTC, so that every time zone shows that day.
            const QDateTime date(parsed.date(), QTime(12, 0), QTimeZone::utc());
            if (property.key == kABBirthdayProperty) {
                person->setValueForProperty(date, property.key);
            } else {
                // The list starts empty instead of being read back with listOf, so of two columns
                // with the same date property the right-hand one decides.
                QCKMultiValue dates;
                dates.addValue(date, kABAnniversaryLabel);
                setList(*person, dates, property.key);
            }
            break;
        }
        }
    }
    return person;
}

QCKPersonPtr CsvPersonBuilder::importedPerson(const QStringList &record, const QList<CsvContactColumn> &columns,
                                              const QString &countryCode)
{
    QCKPersonPtr built = person(record, columns, countryCode);
    QCKMultiValue addresses = listOf(*built, kABAddressProperty);
    if (addresses.isEmpty())
        return built;
    for (int i = 0; i < addresses.count(); ++i) {
        QVariantMap address = addresses.valueAtIndex(i).toMap();
        rearrangeAddress(address);
        // The map is a copy taken out of the list, so the joined address has to be put back, and
        // the list set on the person after the loop.
        addresses.replaceValueAtIndex(i, address);
    }
    setList(*built, addresses, kABAddressProperty);
    return built;
}

// Works only with the parts that are present, in the order of the list below. A street "1 Main St"
// and a postal box "Box 5" become the street "1 Main St, Box 5"; an extension "Floor 2" alone
// becomes the street itself.
void CsvPersonBuilder::rearrangeAddress(QVariantMap &address)
{
    QString street;
    for (const QString *part : {&kABAddressStreetKey, &kQCKAddressExtensionKey, &kQCKAddressPostalBoxKey}) {
        if (!address.contains(*part))
            continue;
        if (!street.isEmpty())
            street += QStringLiteral(", ");
        street += address.value(*part).toString();
    }
    // An address with none of the three parts, such as one with only a city, gets no empty street
    // entry.
    if (!street.isEmpty())
        address.insert(kABAddressStreetKey, street);
    address.remove(kQCKAddressExtensionKey);
    address.remove(kQCKAddressPostalBoxKey);
}
