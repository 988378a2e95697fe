/*
 * Defines the property menu as one fixed list and answers questions about it by position. A
 * position is looked up once per question, and its kind and key then decide the title, the labels
 * offered and the label or pattern a column starts with. The table model and the import session
 * store only positions, so the order of the list is what gives a stored choice its meaning.
 */
#include "Modules/ImportContacts/CsvContactMapping.h"

#include "Modules/ImportContacts/CsvDateFormats.h"

#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/Strings.h"

namespace {

using Kind = CsvContactMapping::Kind;
using Property = CsvContactMapping::Property;

// Builds the menu in order. The positions follow from the appends: ten name fields take 2 to 11, a
// separator 12, the birthday 13 and the other dates 14. Birthday, OtherDates and RelatedNames in
// the header and the numbers in title() repeat these results, so an entry added or moved here
// means changing them as well.
QList<Property> makeProperties()
{
    const Property separator{Kind::Separator, QString()};
    QList<Property> list{{Kind::None, QString()}, separator};
    for (const QString *key : {&kABFirstNameProperty, &kABMiddleNameProperty, &kABLastNameProperty, &kABTitleProperty,
                               &kABSuffixProperty, &kABNicknameProperty, &kABMaidenNameProperty,
                               &kABFirstNamePhoneticProperty, &kABMiddleNamePhoneticProperty,
                               &kABLastNamePhoneticProperty})
        list.append({Kind::Text, *key});
    list.append(separator);
    list.append({Kind::Date, kABBirthdayProperty});
    list.append({Kind::Date, kABOtherDatesProperty});
    list.append(separator);
    for (const QString *key : {&kABOrganizationProperty, &kABDepartmentProperty, &kQCKUnitTwoProperty,
                               &kQCKUnitThreeProperty, &kABJobTitleProperty})
        list.append({Kind::Text, *key});
    list.append(separator);
    list.append({Kind::List, kABPhoneProperty});
    list.append(separator);
    list.append({Kind::List, kABEmailProperty});
    list.append(separator);
    // These seven take positions 26 to 32; title() relies on the first three being the street, the
    // extension and the postal box.
    for (const QString *key : {&kABAddressStreetKey, &kQCKAddressExtensionKey, &kQCKAddressPostalBoxKey,
                               &kABAddressZIPKey, &kABAddressCityKey, &kABAddressStateKey, &kABAddressCountryKey})
        list.append({Kind::AddressPart, *key});
    list.append(separator);
    for (const QString *key : {&kABAIMInstantProperty, &kABICQInstantProperty, &kABMSNInstantProperty,
                               &kABYahooInstantProperty, &kABJabberInstantProperty})
        list.append({Kind::List, *key});
    list.append(separator);
    list.append({Kind::List, kABURLsProperty});
    list.append(separator);
    list.append({Kind::List, kABRelatedNamesProperty});
    list.append(separator);
    list.append({Kind::Text, kABNoteProperty});
    return list;
}

} // namespace

const QList<Property> &CsvContactMapping::properties()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<Property> list = makeProperties();
    return list;
}

Property CsvContactMapping::property(int position)
{
    // A position outside 0 to 44 gives the same answer as "Do not import", so a caller that must
    // tell them apart has to check the range itself.
    return position >= 0 && position < properties().size() ? properties().at(position) : Property();
}

QString CsvContactMapping::title(int position)
{
    const Property item = property(position);
    switch (item.kind) {
    case Kind::None:
        return Strings::localized("ABStrings", QStringLiteral("Do not import"));
    case Kind::Separator:
        return QString();
    case Kind::AddressPart: {
        const QString address = QCKLocalizedPropertyOrLabel(kABAddressProperty);
        // The first three address parts are shown as numbered street lines: position 27 gives 27 -
        // 25 = 2, hence the key "%@ (%@ 2)", filled with the names of the address and the street.
        if (position >= 26 && position <= 28) {
            const QString key = QStringLiteral("%@ (%@ ") + QString::number(position - 25) + QLatin1Char(')');
            return Strings::format(Strings::localized("ABStrings", key), address,
                                   QCKLocalizedPropertyOrLabel(kABAddressStreetKey));
        }
        return Strings::format(Strings::localized("ABStrings", QStringLiteral("%@ (%@)")), address,
                               QCKLocalizedPropertyOrLabel(item.key));
    }
    default:
        return QCKLocalizedPropertyOrLabel(item.key);
    }
}

// The first label of each list is also the one initialLabel() returns, so a newly chosen property
// starts on the first entry offered. Keep the two in step.
QStringList CsvContactMapping::labels(int position)
{
    const Property item = property(position);
    if (item.key == kABPhoneProperty)
        return {kABHomeLabel, kABPhoneMobileLabel, kABPhoneMainLabel, kABPhoneHomeFAXLabel, kABPhonePagerLabel,
                kABWorkLabel, kQCKPhoneMobileWorkLabel, kQCKPhoneMainWorkLabel, kABPhoneWorkFAXLabel,
                kQCKPhonePagerWorkLabel};
    if (item.key == kABURLsProperty)
        return {kABHomeLabel, kABWorkLabel};
    if (item.key == kABRelatedNamesProperty)
        return {kABFatherLabel, kABMotherLabel, kABSpouseLabel, kABBrotherLabel, kABSisterLabel,
                kABFriendLabel, kABChildLabel, kABManagerLabel, kABAssistantLabel, kABPartnerLabel};
    // Reached by email, the instant messengers and the address parts; the three lists with labels
    // of their own have returned above.
    if (item.kind == Kind::List || item.kind == Kind::AddressPart)
        return {kABHomeLabel, kABWorkLabel, kABOtherLabel};
    return {};
}

QString CsvContactMapping::initialLabel(int position)
{
    const Property item = property(position);
    if (item.kind == Kind::Date)
        return CsvDateFormats::shortDateFormat();
    // Must come before the test for Kind::List, which related names would also pass and so get the
    // home label, one they do not offer.
    if (position == RelatedNames)
        return kABFatherLabel;
    if (item.kind == Kind::List || item.kind == Kind::AddressPart)
        return kABHomeLabel;
    return QString();
}
