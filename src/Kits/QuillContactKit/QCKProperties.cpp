/*
 * Defines the names under which address-book data is kept and the rules for the values that may
 * stand under them. knownTypes gives a known property its type, typeOfValue reads a type off a
 * value, and normalized brings a value into the one stored form of its type or answers nothing
 * when it does not fit. Lists and dictionaries are judged entry by entry, so normalized,
 * normalizedMultiValue and typeOfValue call one another, while isNormal lets values already in
 * stored form skip that work. Separately, displayNames holds the English text for properties,
 * labels and address keys, which QCKLocalizedPropertyOrLabel translates for display.
 */
#include "Kits/QuillContactKit/QCKProperties.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Platform/Strings.h"

#include <QDateTime>
#include <QHash>
#include <QVariantMap>

#include <limits>

// The UID has a display name but no entry in knownTypes, so typeOfProperty answers Unknown for it.
const QString kABUIDProperty = QStringLiteral("UID");
const QString kABGroupNameProperty = QStringLiteral("GroupName");

// A property added to this list also needs an entry in knownTypes, or normalized, given its type,
// accepts whatever kind of value comes, and one in displayNames, or its raw name is shown to the
// user.
const QString kABFirstNameProperty = QStringLiteral("First");
const QString kABLastNameProperty = QStringLiteral("Last");
const QString kABMiddleNameProperty = QStringLiteral("Middle");
const QString kABFirstNamePhoneticProperty = QStringLiteral("FirstPhonetic");
const QString kABLastNamePhoneticProperty = QStringLiteral("LastPhonetic");
const QString kABMiddleNamePhoneticProperty = QStringLiteral("MiddlePhonetic");
const QString kABTitleProperty = QStringLiteral("Title");
const QString kABSuffixProperty = QStringLiteral("Suffix");
const QString kABNicknameProperty = QStringLiteral("Nickname");
const QString kABMaidenNameProperty = QStringLiteral("MaidenName");
const QString kABOrganizationProperty = QStringLiteral("Organization");
const QString kABDepartmentProperty = QStringLiteral("Department");
const QString kABJobTitleProperty = QStringLiteral("JobTitle");
const QString kABBirthdayProperty = QStringLiteral("Birthday");
const QString kABNoteProperty = QStringLiteral("Note");
const QString kABHomePageProperty = QStringLiteral("HomePage");
const QString kABURLsProperty = QStringLiteral("URLs");
const QString kABEmailProperty = QStringLiteral("Email");
const QString kABPhoneProperty = QStringLiteral("Phone");
const QString kABAddressProperty = QStringLiteral("Address");
const QString kABAIMInstantProperty = QStringLiteral("AIMInstant");
const QString kABICQInstantProperty = QStringLiteral("ICQInstant");
const QString kABMSNInstantProperty = QStringLiteral("MSNInstant");
const QString kABYahooInstantProperty = QStringLiteral("YahooInstant");
const QString kABJabberInstantProperty = QStringLiteral("JabberInstant");
const QString kABRelatedNamesProperty = QStringLiteral("RelatedNames");
const QString kABOtherDatesProperty = QStringLiteral("OtherDates");
const QString kABPersonFlags = QStringLiteral("ABPersonFlags");

// Labels share the displayNames table with properties and address keys, so a new label must not be
// spelled like one of those: a single text can have only one display name.
const QString kABWorkLabel = QStringLiteral("Work");
const QString kABHomeLabel = QStringLiteral("Home");
const QString kABOtherLabel = QStringLiteral("Other");
// These copy the general labels, so they must stay below them: constants of one file are
// initialised from top to bottom. Having the same text, they also share the display names of the
// originals.
const QString kABEmailWorkLabel = kABWorkLabel;
const QString kABEmailHomeLabel = kABHomeLabel;
const QString kABAddressWorkLabel = kABWorkLabel;
const QString kABAddressHomeLabel = kABHomeLabel;
const QString kABPhoneWorkLabel = kABWorkLabel;
const QString kABPhoneHomeLabel = kABHomeLabel;
const QString kABPhoneMobileLabel = QStringLiteral("Mobile");
const QString kABPhoneMainLabel = QStringLiteral("Main");
const QString kABPhoneHomeFAXLabel = QStringLiteral("HomeFAX");
const QString kABPhoneWorkFAXLabel = QStringLiteral("WorkFAX");
const QString kABPhonePagerLabel = QStringLiteral("Pager");
const QString kABAnniversaryLabel = QStringLiteral("Anniversary");
const QString kABFatherLabel = QStringLiteral("Father");
const QString kABMotherLabel = QStringLiteral("Mother");
const QString kABBrotherLabel = QStringLiteral("Brother");
const QString kABSisterLabel = QStringLiteral("Sister");
const QString kABChildLabel = QStringLiteral("Child");
const QString kABFriendLabel = QStringLiteral("Friend");
const QString kABSpouseLabel = QStringLiteral("Spouse");
const QString kABPartnerLabel = QStringLiteral("Partner");
const QString kABAssistantLabel = QStringLiteral("Assistant");
const QString kABManagerLabel = QStringLiteral("Manager");

// Keys inside the dictionary that makes up one address. normalized checks the values of a
// dictionary and not its keys, so a misspelled key is kept without notice.
const QString kABAddressStreetKey = QStringLiteral("Street");
const QString kABAddressCityKey = QStringLiteral("City");
const QString kABAddressStateKey = QStringLiteral("State");
const QString kABAddressZIPKey = QStringLiteral("ZIP");
const QString kABAddressCountryKey = QStringLiteral("Country");
const QString kABAddressCountryCodeKey = QStringLiteral("CountryCode");

// In knownTypes the picture is Data and the vCard extras are a list of strings; the other
// properties of this group are single strings.
const QString kQCKHomepageWorkProperty = QStringLiteral("QCKHomepageWork");
const QString kQCKUnitTwoProperty = QStringLiteral("QCKUnitTwo");
const QString kQCKUnitThreeProperty = QStringLiteral("QCKUnitThree");
const QString kQCKCategoryProperty = QStringLiteral("QCKCategory");
const QString kQCKIndustryProperty = QStringLiteral("QCKIndustry");
const QString kQCKDivisionProperty = QStringLiteral("QCKDivision");
const QString kQCKEmployeesProperty = QStringLiteral("QCKEmployees");
const QString kQCKStockProperty = QStringLiteral("QCKStock");
const QString kQCKTerritoryProperty = QStringLiteral("QCKTerritory");
const QString kQCKRegionProperty = QStringLiteral("QCKRegion");
const QString kQCKSicProperty = QStringLiteral("QCKSic");
const QString kQCKAPEProperty = QStringLiteral("QCKAPE");
const QString kQCKBankNumberProperty = QStringLiteral("QCKBankNumber");
const QString kQCKVATNumberProperty = QStringLiteral("QCKVATNumber");
const QString kQCKCustomerNumberProperty = QStringLiteral("QCKCustomerNumber");
const QString kQCKImageDataProperty = QStringLiteral("QCKImageData");
const QString kQCKVCardExtrasProperty = QStringLiteral("QCKVCardExtras");
// Work forms of the main, mobile and pager labels; their display names add "(work)" to keep them
// apart from the plain ones.
const QString kQCKPhoneMainWorkLabel = QStringLiteral("MainWork");
const QString kQCKPhoneMobileWorkLabel = QStringLiteral("MobileWork");
const QString kQCKPhonePagerWorkLabel = QStringLiteral("PagerWork");
const QString kQCKAddressExtensionKey = QStringLiteral("QCKExtension");
const QString kQCKAddressPostalBoxKey = QStringLiteral("QCKPostalBox");
const QString kQCKAdministrationRoleLabel = QStringLiteral("QCKAdministrationRole");
const QString kQCKCompetitorRoleLabel = QStringLiteral("QCKCompetitorRole");
const QString kQCKCreativeRoleLabel = QStringLiteral("QCKCreativeRole");
const QString kQCKEngineeringRoleLabel = QStringLiteral("QCKEngineeringRole");
const QString kQCKExecutiveRoleLabel = QStringLiteral("QCKExecutiveRole");
const QString kQCKITRoleLabel = QStringLiteral("QCKITRole");
const QString kQCKMarketingRoleLabel = QStringLiteral("QCKMarketingRole");
const QString kQCKParticipantRoleLabel = QStringLiteral("QCKParticipantRole");
const QString kQCKProductionRoleLabel = QStringLiteral("QCKProductionRole");
const QString kQCKSalesRoleLabel = QStringLiteral("QCKSalesRole");
const QString kQCKVendorRoleLabel = QStringLiteral("QCKVendorRole");

// The text of a constant need not match its name, as with the reload notification below, so
// senders and receivers should both use the constant.
const QString kQCKDatabaseChangedExternallyNotification = QStringLiteral("QCKDatabaseChangedExternallyNotification");
const QString kABUpdatedRecords = QStringLiteral("ABUpdatedRecords");
const QString kABSuicideReloadNotification = QStringLiteral("ABSuicideReload");

namespace {

// The table is built at the first call and only read after that. Building it on demand also lets
// it use the constants above, which must be initialised before anyone calls this.
const QHash<QString, QCKPropertyType> &knownTypes()
{
    using T = QCKPropertyType;
    static const QHash<QString, QCKPropertyType> types = [] {
        QHash<QString, QCKPropertyType> t;
        // The list holds the addresses of the constants, so no string is copied just to loop over
        // it.
        for (const QString *name :
             {&kABGroupNameProperty, &kABFirstNameProperty, &kABLastNameProperty, &kABMiddleNameProperty,
              &kABFirstNamePhoneticProperty, &kABLastNamePhoneticProperty, &kABMiddleNamePhoneticProperty, &kABTitleProperty,
              &kABSuffixProperty, &kABNicknameProperty, &kABMaidenNameProperty, &kABOrganizationProperty, &kABDepartmentProperty,
              &kABJobTitleProperty, &kABNoteProperty, &kABHomePageProperty, &kQCKHomepageWorkProperty, &kQCKUnitTwoProperty,
              &kQCKUnitThreeProperty, &kQCKCategoryProperty, &kQCKIndustryProperty, &kQCKDivisionProperty,
              &kQCKEmployeesProperty, &kQCKStockProperty, &kQCKTerritoryProperty, &kQCKRegionProperty, &kQCKSicProperty,
              &kQCKAPEProperty, &kQCKBankNumberProperty, &kQCKVATNumberProperty, &kQCKCustomerNumberProperty})
            t.insert(*name, T::String);
        // Lists of labelled strings. The URLs belong here, while the two home page properties
        // above hold one string each.
        for (const QString *name : {&kABURLsProperty, &kABEmailProperty, &kABPhoneProperty, &kABAIMInstantProperty,
                                    &kABICQInstantProperty, &kABMSNInstantProperty, &kABYahooInstantProperty,
                                    &kABJabberInstantProperty, &kABRelatedNamesProperty, &kQCKVCardExtrasProperty})
            t.insert(*name, T::MultiString);
        t.insert(kABBirthdayProperty, T::Date);
        t.insert(kABOtherDatesProperty, T::MultiDate);
        t.insert(kABAddressProperty, T::MultiDictionary);
        t.insert(kABPersonFlags, T::Integer);
        t.insert(kQCKImageDataProperty, T::Data);
        return t;
    }();
    return types;
}

// Tells what a dictionary may hold. Lists, nested dictionaries and unknown values are not scalar,
// which keeps a dictionary one level deep.
bool isScalar(QCKPropertyType type)
{
    using T = QCKPropertyType;
    return type == T::String || type == T::Integer || type == T::Real || type == T::Date || type == T::Data;
}

// Gives the type each entry of a list must have, so MultiDate gives Date. For anything that is not
// a list type the answer is Unknown; normalizedMultiValue meets that only with an empty list,
// where no entry is checked against it.
QCKPropertyType entryType(QCKPropertyType multiType)
{
    using T = QCKPropertyType;
    switch (multiType) {
    case T::MultiString:
        return T::String;
    case T::MultiDate:
        return T::Date;
    case T::MultiDictionary:
        return T::Dictionary;
    default:
        return T::Unknown;
    }
}

// Whether normalized(value, type) answers `value` itself: most values are stored so already, and
// are then neither copied nor compared entry by entry.
bool isNormal(const QVariant &value, QCKPropertyType type)
{
    using T = QCKPropertyType;
    // Types are compared exactly, not by kind: an int is an Integer to typeOfValue but is not
    // normal, because the stored form is a 64-bit integer. In the same way a float is not a normal
    // Real.
    switch (type) {
    case T::String:
        return value.metaType().id() == QMetaType::QString;
    case T::Data:
        return value.metaType().id() == QMetaType::QByteArray;
    case T::Integer:
        return value.metaType().id() == QMetaType::LongLong;
    case T::Real:
        return value.metaType().id() == QMetaType::Double;
    case T::Date: {
        if (value.metaType().id() != QMetaType::QDateTime)
            return false;
        // The date is read in place, without a copy; the cast holds only because the metatype was
        // checked just before.
        const QDateTime *date = static_cast<const QDateTime *>(value.constData());
        // A date in local time or with an offset is not normal even if it names the same instant,
        // since dates are stored in UTC.
        return date->timeSpec() == Qt::UTC && date->isValid();
    }
    case T::Dictionary: {
        if (value.metaType().id() != QMetaType::QVariantMap)
            return false;
        const QVariantMap *map = static_cast<const QVariantMap *>(value.constData());
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            // A dictionary has no fixed type for its entries, so each is held to the normal form
            // of its own kind. Strings are recognised first, which spares them the call.
            const T entry = it.value().metaType().id() == QMetaType::QString ? T::String : QCKProperties::typeOfValue(it.value());
            // A nested list or dictionary ends here as not normal, and normalized then refuses the
            // dictionary as a whole.
            if (!isScalar(entry) || !isNormal(it.value(), entry))
                return false;
        }
        return true;
    }
    case T::MultiString:
    case T::MultiDate:
    case T::MultiDictionary: {
        // The list must be a QCKMultiValue; a plain QVariantList or QStringList is not taken for
        // one.
        if (value.metaType() != QMetaType::fromType<QCKMultiValue>())
            return false;
        const QCKMultiValue *multi = static_cast<const QCKMultiValue *>(value.constData());
        const T entries = entryType(type);
        for (int i = 0; i < multi->count(); ++i) {
            if (!isNormal(multi->valueAtIndex(i), entries))
                return false;
        }
        // An empty list gets here for each of the three list types, so it is normal under all of
        // them.
        return true;
    }
    case T::Unknown:
        break;
    }
    return false;
}

// Brings each entry into the normal form of the list's entry type, working on its own copy of the
// list. One entry that does not fit refuses the whole list: "a" followed by the number 5 gives
// nothing as MultiString, because a number is not turned into text.
std::optional<QVariant> normalizedMultiValue(const QVariant &value, QCKPropertyType type)
{
    using T = QCKPropertyType;
    if (value.metaType() != QMetaType::fromType<QCKMultiValue>())
        return std::nullopt;
    QCKMultiValue multi = value.value<QCKMultiValue>();
    if (type == T::Unknown && !multi.isEmpty()) {
        // A property we do not know: the first entry says which kind of list it is.
        const QCKPropertyType first = QCKProperties::typeOfValue(multi.valueAtIndex(0));
        // Only strings, dates and dictionaries can make up a list. If the first entry is a number,
        // bytes or another list, the type stays Unknown and the list is refused.
        type = first == T::String ? T::MultiString : first == T::Date ? T::MultiDate : first == T::Dictionary ? T::MultiDictionary : T::Unknown;
        if (type == T::Unknown)
            return std::nullopt;
    }
    // For an empty list of unknown type this is Unknown too, but the loop then has nothing to do
    // and the list is answered as it came.
    const QCKPropertyType entries = entryType(type);
    for (int i = 0; i < multi.count(); ++i) {
        const QVariant current = multi.valueAtIndex(i);
        if (isNormal(current, entries))
            continue;
        // A date in local time comes back in UTC here; an entry of another kind comes back as
        // nothing.
        const std::optional<QVariant> entry = QCKProperties::normalized(current, entries);
        if (!entry)
            return std::nullopt;
        // Most entries are already so: the list is copied only for one that is not. Such an
        // entry may still compare equal to its normal form (an int to a qint64 in a dictionary).
        multi.replaceValueAtIndex(i, *entry);
    }
    return QVariant::fromValue(multi);
}

// The English display names; "QCKStrings" translates them.
const QHash<QString, QString> &displayNames()
{
    // Phone and relation labels are in lower case because they are shown after a property, as in
    // "Phone (work)". The vCard extras have no entry, so their raw name would be shown.
    static const QHash<QString, QString> names = {
        {kABUIDProperty, QStringLiteral("Unique ID")},
        {kABGroupNameProperty, QStringLiteral("Group Name")},
        {kABFirstNameProperty, QStringLiteral("First")},
        {kABLastNameProperty, QStringLiteral("Last")},
        {kABMiddleNameProperty, QStringLiteral("Middle")},
        {kABFirstNamePhoneticProperty, QStringLiteral("Phonetic First")},
        {kABLastNamePhoneticProperty, QStringLiteral("Phonetic Last")},
        {kABMiddleNamePhoneticProperty, QStringLiteral("Phonetic Middle")},
        {kABTitleProperty, QStringLiteral("Title")},
        {kABSuffixProperty, QStringLiteral("Suffix")},
        {kABNicknameProperty, QStringLiteral("Nickname")},
        {kABMaidenNameProperty, QStringLiteral("Maiden Name")},
        {kABOrganizationProperty, QStringLiteral("Company")},
        {kABDepartmentProperty, QStringLiteral("Department")},
        {kABJobTitleProperty, QStringLiteral("Job Title")},
        {kABBirthdayProperty, QStringLiteral("Birthday")},
        {kABNoteProperty, QStringLiteral("Note")},
        {kABHomePageProperty, QStringLiteral("Home Page")},
        {kABURLsProperty, QStringLiteral("URLs")},
        {kABEmailProperty, QStringLiteral("Email")},
        {kABPhoneProperty, QStringLiteral("Phone")},
        {kABAddressProperty, QStringLiteral("Address")},
        {kABAIMInstantProperty, QStringLiteral("AIM")},
        {kABICQInstantProperty, QStringLiteral("ICQ")},
        {kABMSNInstantProperty, QStringLiteral("MSN")},
        {kABYahooInstantProperty, QStringLiteral("Yahoo")},
        {kABJabberInstantProperty, QStringLiteral("Jabber")},
        {kABRelatedNamesProperty, QStringLiteral("Related Names")},
        {kABOtherDatesProperty, QStringLiteral("Dates")},
        {kABPersonFlags, QStringLiteral("Show As")},
        {kQCKHomepageWorkProperty, QStringLiteral("Work Home Page")},
        {kQCKUnitTwoProperty, QStringLiteral("Unit 2")},
        {kQCKUnitThreeProperty, QStringLiteral("Unit 3")},
        {kQCKCategoryProperty, QStringLiteral("Category")},
        {kQCKIndustryProperty, QStringLiteral("Industry")},
        {kQCKDivisionProperty, QStringLiteral("Division")},
        {kQCKEmployeesProperty, QStringLiteral("Employees")},
        {kQCKStockProperty, QStringLiteral("Stock")},
        {kQCKTerritoryProperty, QStringLiteral("Territory")},
        {kQCKRegionProperty, QStringLiteral("Region")},
        {kQCKSicProperty, QStringLiteral("SIC")},
        {kQCKAPEProperty, QStringLiteral("APE")},
        {kQCKBankNumberProperty, QStringLiteral("Bank Number")},
        {kQCKVATNumberProperty, QStringLiteral("VAT Number")},
        {kQCKCustomerNumberProperty, QStringLiteral("Customer Number")},
        {kQCKImageDataProperty, QStringLiteral("Picture")},
        {kABWorkLabel, QStringLiteral("work")},
        {kABHomeLabel, QStringLiteral("home")},
        {kABOtherLabel, QStringLiteral("other")},
        {kABPhoneMobileLabel, QStringLiteral("mobile")},
        {kABPhoneMainLabel, QStringLiteral("main")},
        {kABPhoneHomeFAXLabel, QStringLiteral("home fax")},
        {kABPhoneWorkFAXLabel, QStringLiteral("work fax")},
        {kABPhonePagerLabel, QStringLiteral("pager")},
        {kQCKPhoneMainWorkLabel, QStringLiteral("main (work)")},
        {kQCKPhoneMobileWorkLabel, QStringLiteral("mobile (work)")},
        {kQCKPhonePagerWorkLabel, QStringLiteral("pager (work)")},
        {kABAnniversaryLabel, QStringLiteral("anniversary")},
        {kABFatherLabel, QStringLiteral("father")},
        {kABMotherLabel, QStringLiteral("mother")},
        {kABBrotherLabel, QStringLiteral("brother")},
        {kABSisterLabel, QStringLiteral("sister")},
        {kABChildLabel, QStringLiteral("child")},
        {kABFriendLabel, QStringLiteral("friend")},
        {kABSpouseLabel, QStringLiteral("spouse")},
        {kABPartnerLabel, QStringLiteral("partner")},
        {kABAssistantLabel, QStringLiteral("assistant")},
        {kABManagerLabel, QStringLiteral("manager")},
        {kABAddressStreetKey, QStringLiteral("Street")},
        {kABAddressCityKey, QStringLiteral("City")},
        {kABAddressStateKey, QStringLiteral("State")},
        {kABAddressZIPKey, QStringLiteral("ZIP")},
        {kABAddressCountryKey, QStringLiteral("Country")},
        {kABAddressCountryCodeKey, QStringLiteral("Country Code")},
        {kQCKAddressExtensionKey, QStringLiteral("Extension")},
        {kQCKAddressPostalBoxKey, QStringLiteral("PO Box")},
        {kQCKAdministrationRoleLabel, QStringLiteral("Administration")},
        {kQCKCompetitorRoleLabel, QStringLiteral("Competitor")},
        {kQCKCreativeRoleLabel, QStringLiteral("Creative")},
        {kQCKEngineeringRoleLabel, QStringLiteral("Engineering")},
        {kQCKExecutiveRoleLabel, QStringLiteral("Executive")},
        {kQCKITRoleLabel, QStringLiteral("IT")},
        {kQCKMarketingRoleLabel, QStringLiteral("Marketing")},
        {kQCKParticipantRoleLabel, QStringLiteral("Participant")},
        {kQCKProductionRoleLabel, QStringLiteral("Production")},
        {kQCKSalesRoleLabel, QStringLiteral("Sales")},
        {kQCKVendorRoleLabel, QStringLiteral("Vendor")},
    };
    return names;
}

} // namespace

// Accepts a property, a label or an address key. A name without an entry, such as a label of the
// user's own, comes back untranslated.
QString QCKLocalizedPropertyOrLabel(const QString &propertyOrLabel)
{
    // Labels other programs wrote in the "_$!<Name>!$_" form name our own labels.
    QString key = propertyOrLabel;
    // "_$!<Mobile>!$_" has 14 characters, so mid(4, 6) leaves "Mobile", which is shown as
    // "mobile". The size test leaves the bare marks "_$!<>!$_", 8 characters, as they are instead
    // of making them an empty name.
    if (key.startsWith(QLatin1String("_$!<")) && key.endsWith(QLatin1String(">!$_")) && key.size() > 8)
        key = key.mid(4, key.size() - 8);
    const auto it = displayNames().constFind(key);
    // The fallback is the key without its marks, not the text that was passed in.
    return it == displayNames().cend() ? key : Strings::localized("QCKStrings", *it);
}

// Unknown means that the property is not in the table. Passed on to normalized, it lets the value
// itself decide the type.
QCKPropertyType QCKProperties::typeOfProperty(const QString &property)
{
    return knownTypes().value(property, QCKPropertyType::Unknown);
}

// Goes by the type held in the variant and converts nothing: the text "5" is a String, a bool an
// Integer. An invalid QDateTime still counts as a Date here, and normalized refuses it later.
// Types not named, such as a plain QDate or an empty variant, are Unknown.
QCKPropertyType QCKProperties::typeOfValue(const QVariant &value)
{
    using T = QCKPropertyType;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return T::String;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return T::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return T::Real;
    case QMetaType::QDateTime:
        return T::Date;
    case QMetaType::QByteArray:
        return T::Data;
    case QMetaType::QVariantMap:
        return T::Dictionary;
    default:
        break;
    }
    // The list type gets its metatype id at run time, so it cannot be a case of the switch above.
    if (value.metaType() == QMetaType::fromType<QCKMultiValue>()) {
        // This proves that all entries are of the same kind as the first, so the first alone can
        // name the list's type below. A mixed list is Unknown.
        const std::optional<QVariant> multi = normalizedMultiValue(value, T::Unknown);
        if (!multi)
            return T::Unknown;
        const QCKMultiValue entries = multi->value<QCKMultiValue>();
        // An empty list has no entry to tell its kind and counts as strings. That does not shut it
        // out of date or dictionary properties, because normalized passes it through isNormal
        // before asking for its type.
        if (entries.isEmpty())
            return T::MultiString;
        const QCKPropertyType first = typeOfValue(entries.valueAtIndex(0));
        // Whatever is neither a date nor a dictionary must be a string here, since other kinds
        // were refused above.
        return first == T::Date ? T::MultiDate : first == T::Dictionary ? T::MultiDictionary : T::MultiString;
    }
    return T::Unknown;
}

// Answers the value in its stored form, or nothing when it does not fit the type. Text is not
// parsed, so "5" is refused as an Integer. An integer is accepted as a Real, 3 becoming 3.0, but a
// real is refused as an Integer. With Unknown as the type, the value's own kind is used.
std::optional<QVariant> QCKProperties::normalized(const QVariant &value, QCKPropertyType type)
{
    using T = QCKPropertyType;
    // Asked before typeOfValue because that would go through all entries of a list, normalising
    // them, only to learn its type.
    if (type != T::Unknown && isNormal(value, type))
        return value;
    const QCKPropertyType actual = typeOfValue(value);
    if (actual == T::Unknown)
        return std::nullopt;
    if (type == T::Unknown)
        type = actual;
    switch (type) {
    case T::String:
    case T::Data:
        // A string or byte array under its own type was already answered above, so a value passes
        // here only when the caller gave Unknown. Text and bytes are not converted into each
        // other.
        return actual == type ? std::optional<QVariant>(value) : std::nullopt;
    case T::Integer:
        if (actual != T::Integer)
            return std::nullopt;
        // Of the accepted integer types only the unsigned 64-bit one can exceed the stored range.
        // 9223372036854775807 passes; one more would turn negative in toLongLong, so it is
        // refused.
        if (value.metaType().id() == QMetaType::ULongLong && value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(value.toLongLong());
    case T::Real:
        if (actual != T::Real && actual != T::Integer)
            return std::nullopt;
        return QVariant(value.toDouble());
    case T::Date: {
        // toDateTime would also parse a text, so the actual type is checked too: the string
        // "2001-02-03" is refused as a Date.
        const QDateTime date = value.toDateTime();
        if (actual != T::Date || !date.isValid())
            return std::nullopt;
        // The instant stays the same but the calendar day may not: midnight on 1 May at two hours
        // ahead of UTC becomes 22:00 on 30 April. Where the day matters, as for a birthday, the
        // caller must pass a date already in UTC.
        return QVariant(date.toUTC());
    }
    case T::Dictionary: {
        if (actual != T::Dictionary)
            return std::nullopt;
        // The entries are changed in a copy of the map, so the caller's value stays as it was even
        // if a later entry is refused.
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            // Unknown lets each entry keep its own kind, so one dictionary may hold both strings
            // and numbers.
            const std::optional<QVariant> entry = normalized(it.value(), T::Unknown);
            // One entry that is unknown or not scalar refuses the whole dictionary; nothing is
            // dropped silently.
            if (!entry || !isScalar(typeOfValue(*entry)))
                return std::nullopt;
            it.value() = *entry;
        }
        return QVariant(map);
    }
    case T::MultiString:
    case T::MultiDate:
    case T::MultiDictionary:
        // The actual type is not compared here: normalizedMultiValue itself refuses a value that
        // is not a list and entries that do not fit the wanted type.
        return normalizedMultiValue(value, type);
    // Not reached, since an Unknown type was replaced by the actual one above; the case only
    // completes the switch.
    case T::Unknown:
        break;
    }
    return std::nullopt;
}
