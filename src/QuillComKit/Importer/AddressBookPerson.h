#pragma once

#include <QString>

// The names of an address-book person and the display names the importer indexes.
struct AddressBookPerson
{
    // The show-as bits of the person flags, and their value for a company.
    static constexpr qint64 ShowAsMask = 7;
    static constexpr qint64 ShowAsCompany = 1;

    QString firstName;
    QString middleName;
    QString lastName;
    QString organization;
    qint64 flags = 0;

    // The organization for a person shown as a company, else the full name.
    QString displayName() const;
    QString displayOrganizationName() const { return organization; }
    QString displayFullName() const { return displayFullNameStartingWithFirstName(); }
    // First, middle and last name, those present joined by one blank; empty without any.
    QString displayFullNameStartingWithFirstName() const;
};
