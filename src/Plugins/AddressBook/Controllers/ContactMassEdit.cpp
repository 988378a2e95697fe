/*
 * Writes one edit into a contact, turns the edit into a property list and back, and gathers the
 * values contacts already hold for completion. applyTo takes the rows that are on, trims their
 * texts and writes them to the person; phones, e-mails and addresses go through a multi-value list
 * that is read, changed and set again. toPropertyList and fromPropertyList spell the same keys
 * separately, so a key changed in one must change in the other. The label orders at the end are
 * lists of the kind labelForTitle searches.
 */
#include "Plugins/AddressBook/Controllers/ContactMassEdit.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"

#include <algorithm>

namespace {

// The blanks at the ends are cut before the test for emptiness, so a text of spaces alone removes
// the property instead of storing a blank, and "  Ann " is stored as "Ann".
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
    // A person without this property comes here too: value() gives a default-constructed list when
    // the variant holds none.
    if (values.isEmpty()) {
        values.addValue(value, label);
    } else {
        // A negative index, for a primary identifier that is not found, becomes 0, so the first
        // entry is the one overwritten. The list is not empty here, so index 0 exists.
        const int index = std::max(0, values.indexForIdentifier(values.primaryIdentifier()));
        values.replaceValueAtIndex(index, value);
        values.replaceLabelAtIndex(index, label);
    }
    person.setValueForProperty(QVariant::fromValue(values), property);
}

void collect(QStringList &list, const QVariant &value)
{
    // An absent property reads as an empty string, so it adds nothing to the completions.
    const QString text = value.toString();
    if (!text.isEmpty())
        list.append(text);
}

void sortList(QStringList &list)
{
    // Texts that differ only in case compare as equal, and the stable sort keeps them in the order
    // they were collected: "smith" read before "Smith" stays before it.
    std::stable_sort(list.begin(), list.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

} // namespace

void ContactMassEdit::applyTo(QCKPerson &person) const
{
    // Pairs each plain text row with the property it writes. The rows are held by pointer, so
    // their texts are not copied for each person.
    const std::pair<const Field *, QString> names[] = {{&lastName, kABLastNameProperty},
                                                       {&firstName, kABFirstNameProperty},
                                                       {&jobTitle, kABJobTitleProperty},
                                                       {&organization, kABOrganizationProperty}};
    for (const auto &[field, property] : names) {
        if (field->on)
            setOrRemove(person, property, field->text);
    }
    // Only the chosen one of the two home page properties is written or removed; the other keeps
    // its value.
    if (homePage.on)
        setOrRemove(person, workHomePage ? kQCKHomepageWorkProperty : kABHomePageProperty, homePage.text);
    // Tested after trimming, so a phone of spaces alone leaves the person's entries as they are
    // instead of overwriting the primary one with a blank.
    if (phone.on && !phone.text.trimmed().isEmpty())
        setPrimaryEntry(person, kABPhoneProperty, phone.text.trimmed(), phoneLabel);
    if (email.on && !email.text.trimmed().isEmpty())
        setPrimaryEntry(person, kABEmailProperty, email.text.trimmed(), emailLabel);
    if (!addressOn)
        return;
    // The address is built from the edit alone, not merged into the old one: where it replaces an
    // address, a part left blank here is gone from the person afterwards.
    QVariantMap address;
    const std::pair<QString, QString> parts[] = {{kABAddressStreetKey, street},   {kABAddressCityKey, city},
                                                 {kABAddressCountryKey, country}, {kABAddressStateKey, state},
                                                 {kABAddressZIPKey, zip}};
    for (const auto &[key, text] : parts) {
        if (!text.trimmed().isEmpty())
            address.insert(key, text.trimmed());
    }
    // The code is not trimmed, unlike the parts above, and an empty one leaves its key out.
    if (!countryCode.isEmpty())
        address.insert(kABAddressCountryCodeKey, countryCode);
    QCKMultiValue addresses = person.valueForProperty(kABAddressProperty).value<QCKMultiValue>();
    const int primary = addresses.indexForIdentifier(addresses.primaryIdentifier());
    // The primary address is overwritten only when it already has the chosen label. With a primary
    // home address and the work label chosen, the home address stays and a work address is added;
    // with the home label chosen, the home address itself is replaced.
    if (primary >= 0 && addresses.labelAtIndex(primary) == addressLabel) {
        addresses.replaceValueAtIndex(primary, address);
        addresses.replaceLabelAtIndex(primary, addressLabel);
    } else {
        // addValue gives the new entry's identifier, which makes the added address the primary
        // one. Applying the same edit again then finds a primary with this label and replaces it,
        // so no second copy is added.
        addresses.setPrimaryIdentifier(addresses.addValue(address, addressLabel));
    }
    person.setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
}

namespace {

const QString EditOnKey = QStringLiteral("On");
const QString EditTextKey = QStringLiteral("Text");

// The text is kept for a row that is off as well, so it survives being stored and read back.
QVariantMap editFieldList(const ContactMassEdit::Field &field)
{
    return {{EditOnKey, field.on}, {EditTextKey, field.text}};
}

// Missing values are those of an empty sheet; a value of another type is not an edit.
bool readEditBool(const QVariantMap &list, const QString &key, bool *value)
{
    // The default has the type tested below, so a missing key passes as false, while a stored
    // number 1 or string "true" makes the read fail.
    const QVariant found = list.value(key, false);
    if (found.metaType().id() != QMetaType::Bool)
        return false;
    *value = found.toBool();
    return true;
}

bool readEditText(const QVariantMap &list, const QString &key, QString *value)
{
    const QVariant found = list.value(key, QString());
    if (found.metaType().id() != QMetaType::QString)
        return false;
    *value = found.toString();
    return true;
}

bool readEditField(const QVariantMap &list, const QString &key, ContactMassEdit::Field *field)
{
    // A missing row becomes an empty dictionary, from which the two readers below take "off" and
    // an empty text.
    const QVariant found = list.value(key, QVariantMap());
    if (found.metaType().id() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = found.toMap();
    return readEditBool(map, EditOnKey, &field->on) && readEditText(map, EditTextKey, &field->text);
}

} // namespace

QVariantMap ContactMassEdit::toPropertyList() const
{
    return {{QStringLiteral("LastName"), editFieldList(lastName)},
            {QStringLiteral("FirstName"), editFieldList(firstName)},
            {QStringLiteral("JobTitle"), editFieldList(jobTitle)},
            {QStringLiteral("Organization"), editFieldList(organization)},
            {QStringLiteral("HomePage"), editFieldList(homePage)},
            {QStringLiteral("WorkHomePage"), workHomePage},
            {QStringLiteral("Phone"), editFieldList(phone)},
            {QStringLiteral("PhoneLabel"), phoneLabel},
            {QStringLiteral("Email"), editFieldList(email)},
            {QStringLiteral("EmailLabel"), emailLabel},
            {QStringLiteral("AddressOn"), addressOn},
            {QStringLiteral("AddressLabel"), addressLabel},
            {QStringLiteral("Street"), street},
            {QStringLiteral("City"), city},
            {QStringLiteral("Country"), country},
            {QStringLiteral("State"), state},
            {QStringLiteral("ZIP"), zip},
            {QStringLiteral("CountryCode"), countryCode}};
}

std::optional<ContactMassEdit> ContactMassEdit::fromPropertyList(const QVariantMap &list)
{
    ContactMassEdit edit;
    // The chain stops at the first value of a wrong type and leaves the rest of the edit unread,
    // so a partly filled edit must not be returned. Keys not named here are ignored, and an empty
    // dictionary gives an edit with every row off.
    const bool read = readEditField(list, QStringLiteral("LastName"), &edit.lastName)
        && readEditField(list, QStringLiteral("FirstName"), &edit.firstName)
        && readEditField(list, QStringLiteral("JobTitle"), &edit.jobTitle)
        && readEditField(list, QStringLiteral("Organization"), &edit.organization)
        && readEditField(list, QStringLiteral("HomePage"), &edit.homePage)
        && readEditBool(list, QStringLiteral("WorkHomePage"), &edit.workHomePage)
        && readEditField(list, QStringLiteral("Phone"), &edit.phone)
        && readEditText(list, QStringLiteral("PhoneLabel"), &edit.phoneLabel)
        && readEditField(list, QStringLiteral("Email"), &edit.email)
        && readEditText(list, QStringLiteral("EmailLabel"), &edit.emailLabel)
        && readEditBool(list, QStringLiteral("AddressOn"), &edit.addressOn)
        && readEditText(list, QStringLiteral("AddressLabel"), &edit.addressLabel)
        && readEditText(list, QStringLiteral("Street"), &edit.street) && readEditText(list, QStringLiteral("City"), &edit.city)
        && readEditText(list, QStringLiteral("Country"), &edit.country) && readEditText(list, QStringLiteral("State"), &edit.state)
        && readEditText(list, QStringLiteral("ZIP"), &edit.zip)
        && readEditText(list, QStringLiteral("CountryCode"), &edit.countryCode);
    if (!read)
        return std::nullopt;
    return edit;
}

ContactMassEdit::Completions ContactMassEdit::completionsFor(const QList<QCKPersonPtr> &persons)
{
    Completions lists;
    for (const QCKPersonPtr &person : persons) {
        // The pointers are dereferenced unchecked, so the list must hold no null person.
        collect(lists.lastNames, person->valueForProperty(kABLastNameProperty));
        collect(lists.firstNames, person->valueForProperty(kABFirstNameProperty));
        collect(lists.jobTitles, person->valueForProperty(kABJobTitleProperty));
        collect(lists.organizations, person->valueForProperty(kABOrganizationProperty));
        collect(lists.homePages, person->valueForProperty(kQCKHomepageWorkProperty));
        // Phones and e-mails are both multi-value lists, so one loop serves them, each property
        // paired with the list it fills. All entries are collected, not just the primary one.
        for (const auto &[property, list] : {std::pair{kABPhoneProperty, &lists.phones}, std::pair{kABEmailProperty, &lists.emails}}) {
            const QCKMultiValue values = person->valueForProperty(property).value<QCKMultiValue>();
            for (int i = 0; i < values.count(); ++i)
                collect(*list, values.valueAtIndex(i));
        }
        const QCKMultiValue addresses = person->valueForProperty(kABAddressProperty).value<QCKMultiValue>();
        for (int i = 0; i < addresses.count(); ++i) {
            // An entry that is no dictionary gives an empty map, and so adds nothing to the lists
            // below.
            const QVariantMap address = addresses.valueAtIndex(i).toMap();
            collect(lists.streets, address.value(kABAddressStreetKey));
            collect(lists.cities, address.value(kABAddressCityKey));
            collect(lists.countries, address.value(kABAddressCountryKey));
            collect(lists.zips, address.value(kABAddressZIPKey));
            collect(lists.states, address.value(kABAddressStateKey));
        }
    }
    // Sorted once after all persons are read. A list added to Completions must be named here too,
    // or it stays in reading order.
    for (QStringList *list : {&lists.lastNames, &lists.firstNames, &lists.jobTitles, &lists.organizations, &lists.homePages,
                              &lists.phones, &lists.emails, &lists.streets, &lists.cities, &lists.countries, &lists.zips,
                              &lists.states})
        sortList(*list);
    return lists;
}

QString ContactMassEdit::labelForTitle(const QString &title, const QStringList &labels)
{
    for (const QString &label : labels) {
        // The comparison is exact, case included. Where two labels have the same localised name,
        // the earlier one wins, so the order of the list matters.
        if (QCKLocalizedPropertyOrLabel(label) == title)
            return label;
    }
    return {};
}

const QStringList &ContactMassEdit::phoneLabelOrder()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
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
