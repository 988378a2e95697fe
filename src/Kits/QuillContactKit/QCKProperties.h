#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Property, label and key names of the address book and of the contact kit. Values of these
// properties are typed (QCKProperties::typeOfProperty); a property the list does not know takes
// any value of the supported types.

// Record properties.
extern const QString kABUIDProperty; // the unique id, read-only
extern const QString kABGroupNameProperty;

// Person properties.
extern const QString kABFirstNameProperty;
extern const QString kABLastNameProperty;
extern const QString kABMiddleNameProperty;
extern const QString kABFirstNamePhoneticProperty;
extern const QString kABLastNamePhoneticProperty;
extern const QString kABMiddleNamePhoneticProperty;
extern const QString kABTitleProperty;
extern const QString kABSuffixProperty;
extern const QString kABNicknameProperty;
extern const QString kABMaidenNameProperty;
extern const QString kABOrganizationProperty;
extern const QString kABDepartmentProperty;
extern const QString kABJobTitleProperty;
extern const QString kABBirthdayProperty;
extern const QString kABNoteProperty;
extern const QString kABHomePageProperty;
extern const QString kABURLsProperty;
extern const QString kABEmailProperty;
extern const QString kABPhoneProperty;
extern const QString kABAddressProperty;
extern const QString kABAIMInstantProperty;
extern const QString kABICQInstantProperty;
extern const QString kABMSNInstantProperty;
extern const QString kABYahooInstantProperty;
extern const QString kABJabberInstantProperty;
extern const QString kABRelatedNamesProperty;
extern const QString kABOtherDatesProperty;
extern const QString kABPersonFlags; // "ABPersonFlags", an integer

// kABPersonFlags: the show-as bits say whether the card stands for a person or a company.
constexpr qint64 kABShowAsMask = 07;
constexpr qint64 kABShowAsPerson = 0;
constexpr qint64 kABShowAsCompany = 1;

// Labels of multi-value entries.
extern const QString kABWorkLabel;
extern const QString kABHomeLabel;
extern const QString kABOtherLabel;
extern const QString kABEmailWorkLabel;
extern const QString kABEmailHomeLabel;
extern const QString kABAddressWorkLabel;
extern const QString kABAddressHomeLabel;
extern const QString kABPhoneWorkLabel;
extern const QString kABPhoneHomeLabel;
extern const QString kABPhoneMobileLabel;
extern const QString kABPhoneMainLabel;
extern const QString kABPhoneHomeFAXLabel;
extern const QString kABPhoneWorkFAXLabel;
extern const QString kABPhonePagerLabel;
extern const QString kABAnniversaryLabel;
extern const QString kABFatherLabel;
extern const QString kABMotherLabel;
extern const QString kABBrotherLabel;
extern const QString kABSisterLabel;
extern const QString kABChildLabel;
extern const QString kABFriendLabel;
extern const QString kABSpouseLabel;
extern const QString kABPartnerLabel;
extern const QString kABAssistantLabel;
extern const QString kABManagerLabel;

// Keys of address dictionaries.
extern const QString kABAddressStreetKey;
extern const QString kABAddressCityKey;
extern const QString kABAddressStateKey;
extern const QString kABAddressZIPKey;
extern const QString kABAddressCountryKey;
extern const QString kABAddressCountryCodeKey;

// The contact kit's own properties, labels and keys.
extern const QString kQCKHomepageWorkProperty;
extern const QString kQCKUnitTwoProperty;
extern const QString kQCKUnitThreeProperty;
extern const QString kQCKCategoryProperty;
extern const QString kQCKIndustryProperty;
extern const QString kQCKDivisionProperty;
extern const QString kQCKEmployeesProperty;
extern const QString kQCKStockProperty;
extern const QString kQCKTerritoryProperty;
extern const QString kQCKRegionProperty;
extern const QString kQCKSicProperty;
extern const QString kQCKAPEProperty;
extern const QString kQCKBankNumberProperty;
extern const QString kQCKVATNumberProperty;
extern const QString kQCKCustomerNumberProperty;
extern const QString kQCKImageDataProperty;   // the person's picture, as its file's bytes
extern const QString kQCKVCardExtrasProperty; // vCard lines the kit does not map, kept for writing
extern const QString kQCKPhoneMainWorkLabel;
extern const QString kQCKPhoneMobileWorkLabel;
extern const QString kQCKPhonePagerWorkLabel;
extern const QString kQCKAddressExtensionKey;
extern const QString kQCKAddressPostalBoxKey;
extern const QString kQCKAdministrationRoleLabel;
extern const QString kQCKCompetitorRoleLabel;
extern const QString kQCKCreativeRoleLabel;
extern const QString kQCKEngineeringRoleLabel;
extern const QString kQCKExecutiveRoleLabel;
extern const QString kQCKITRoleLabel;
extern const QString kQCKMarketingRoleLabel;
extern const QString kQCKParticipantRoleLabel;
extern const QString kQCKProductionRoleLabel;
extern const QString kQCKSalesRoleLabel;
extern const QString kQCKVendorRoleLabel;

// Notifications of the store and their user-info keys.
extern const QString kQCKDatabaseChangedExternallyNotification;
extern const QString kABUpdatedRecords;       // the unique ids changed outside (a QStringList)
extern const QString kABSuicideReloadNotification; // "ABSuicideReload"

// The display name of a property, label or key ("First" → "First name", "_$!<Spouse>!$_" →
// "spouse"), from the string table "QCKStrings"; a custom label shows as itself.
QString QCKLocalizedPropertyOrLabel(const QString &propertyOrLabel);

enum class QCKPropertyType {
    Unknown, // a property the list does not know: any value below
    String,
    Integer,
    Real,
    Date,
    Data,
    Dictionary,
    MultiString,
    MultiDate,
    MultiDictionary,
};

class QCKProperties
{
public:
    // The type of a known property, Unknown otherwise.
    static QCKPropertyType typeOfProperty(const QString &property);
    // The type a value has once normalised, Unknown when it cannot be stored.
    static QCKPropertyType typeOfValue(const QVariant &value);

    // The value as it is stored: integers as qint64, dates in UTC, dictionary values normalised.
    // Nothing when it cannot be stored as a value of `type` (Unknown accepts every storable type).
    static std::optional<QVariant> normalized(const QVariant &value, QCKPropertyType type);
};
