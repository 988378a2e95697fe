#include "Plugins/AddressBook/Controllers/ContactMassEdit.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"

#include <algorithm>

namespace {

void setOrRemove(QCKPerson &person, const QString &property, const QString &text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        person.removeValueForProperty(property);
    else
        person.setValueForProperty(value, property);
}

// The primary entry takes the value and label; a person without entries gets one.
void setPrimaryEntry(QCKPerson &person, const QString &property, const QString &value, const QString &label)
{
    QCKMultiValue values = person.valueForProperty(property).value<QCKMultiValue>();
    if (values.isEmpty()) {
        values.addValue(value, label);
    } else {
        const int index = std::max(0, values.indexForIdentifier(values.primaryIdentifier()));
        values.replaceValueAtIndex(index, value);
        values.replaceLabelAtIndex(index, label);
    }
    person.setValueForProperty(QVariant::fromValue(values), property);
}

void collect(QStringList &list, const QVariant &value)
{
    const QString text = value.toString();
    if (!text.isEmpty())
        list.append(text);
}

void sortList(QStringList &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

} // namespace

void ContactMassEdit::applyTo(QCKPerson &person) const
{
    const std::pair<const Field *, QString> names[] = {{&lastName, kABLastNameProperty},
                                                       {&firstName, kABFirstNameProperty},
                                                       {&jobTitle, kABJobTitleProperty},
                                                       {&organization, kABOrganizationProperty}};
    for (const auto &[field, property] : names) {
        if (field->on)
            setOrRemove(person, property, field->text);
    }
    if (homePage.on)
        setOrRemove(person, workHomePage ? kQCKHomepageWorkProperty : kABHomePageProperty, homePage.text);
    if (phone.on && !phone.text.trimmed().isEmpty())
        setPrimaryEntry(person, kABPhoneProperty, phone.text.trimmed(), phoneLabel);
    if (email.on && !email.text.trimmed().isEmpty())
        setPrimaryEntry(person, kABEmailProperty, email.text.trimmed(), emailLabel);
    if (!addressOn)
        return;
    QVariantMap address;
    const std::pair<QString, QString> parts[] = {{kABAddressStreetKey, street},   {kABAddressCityKey, city},
                                                 {kABAddressCountryKey, country}, {kABAddressStateKey, state},
                                                 {kABAddressZIPKey, zip}};
    for (const auto &[key, text] : parts) {
        if (!text.trimmed().isEmpty())
            address.insert(key, text.trimmed());
    }
    if (!countryCode.isEmpty())
        address.insert(kABAddressCountryCodeKey, countryCode);
    QCKMultiValue addresses = person.valueForProperty(kABAddressProperty).value<QCKMultiValue>();
    const int primary = addresses.indexForIdentifier(addresses.primaryIdentifier());
    if (primary >= 0 && addresses.labelAtIndex(primary) == addressLabel) {
        addresses.replaceValueAtIndex(primary, address);
        addresses.replaceLabelAtIndex(primary, addressLabel);
    } else {
        addresses.setPrimaryIdentifier(addresses.addValue(address, addressLabel));
    }
    person.setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
}

ContactMassEdit::Completions ContactMassEdit::completionsFor(const QList<QCKPersonPtr> &persons)
{
    Completions lists;
    for (const QCKPersonPtr &person : persons) {
        collect(lists.lastNames, person->valueForProperty(kABLastNameProperty));
        collect(lists.firstNames, person->valueForProperty(kABFirstNameProperty));
        collect(lists.jobTitles, person->valueForProperty(kABJobTitleProperty));
        collect(lists.organizations, person->valueForProperty(kABOrganizationProperty));
        collect(lists.homePages, person->valueForProperty(kQCKHomepageWorkProperty));
        for (const auto &[property, list] : {std::pair{kABPhoneProperty, &lists.phones}, std::pair{kABEmailProperty, &lists.emails}}) {
            const QCKMultiValue values = person->valueForProperty(property).value<QCKMultiValue>();
            for (int i = 0; i < values.count(); ++i)
                collect(*list, values.valueAtIndex(i));
        }
        const QCKMultiValue addresses = person->valueForProperty(kABAddressProperty).value<QCKMultiValue>();
        for (int i = 0; i < addresses.count(); ++i) {
            const QVariantMap address = addresses.valueAtIndex(i).toMap();
            collect(lists.streets, address.value(kABAddressStreetKey));
            collect(lists.cities, address.value(kABAddressCityKey));
            collect(lists.countries, address.value(kABAddressCountryKey));
            collect(lists.zips, address.value(kABAddressZIPKey));
            collect(lists.states, address.value(kABAddressStateKey));
        }
    }
    for (QStringList *list : {&lists.lastNames, &lists.firstNames, &lists.jobTitles, &lists.organizations, &lists.homePages,
                              &lists.phones, &lists.emails, &lists.streets, &lists.cities, &lists.countries, &lists.zips,
                              &lists.states})
        sortList(*list);
    return lists;
}

QString ContactMassEdit::labelForTitle(const QString &title, const QStringList &labels)
{
    for (const QString &label : labels) {
        if (QCKLocalizedPropertyOrLabel(label) == title)
            return label;
    }
    return {};
}

const QStringList &ContactMassEdit::phoneLabelOrder()
{
    static const QStringList labels{kABPhoneWorkLabel,       kQCKPhoneMobileWorkLabel, kQCKPhonePagerWorkLabel,
                                    kABPhoneWorkFAXLabel,    kQCKPhoneMainWorkLabel,   kABPhoneHomeLabel,
                                    kABPhoneMobileLabel,     kABPhonePagerLabel,       kABPhoneHomeFAXLabel,
                                    kABPhoneMainLabel,       kABOtherLabel};
    return labels;
}

const QStringList &ContactMassEdit::emailLabelOrder()
{
    static const QStringList labels{kABEmailWorkLabel, kABEmailHomeLabel, kABOtherLabel};
    return labels;
}

const QStringList &ContactMassEdit::addressLabelOrder()
{
    static const QStringList labels{kABAddressWorkLabel, kABAddressHomeLabel, kABOtherLabel};
    return labels;
}
