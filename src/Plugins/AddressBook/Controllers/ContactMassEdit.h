#pragma once

#include "Contracts/ContractTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QCKPerson;

// What the mass edit sheet sets on every selected contact: the rows that are on, with their
// texts (trimmed here) and chosen labels. Widget-free, so that it is tested and measured alone.
struct ContactMassEdit
{
    struct Field
    {
        bool on = false;
        QString text;
    };

    Field lastName, firstName, jobTitle, organization;
    Field homePage;
    bool workHomePage = false; // the home page row writes the work home page
    Field phone;
    QString phoneLabel; // empty: stored without a label
    Field email;
    QString emailLabel;
    bool addressOn = false;
    QString addressLabel;
    QString street, city, country, state, zip, countryCode;

    // Applies the rows that are on to one person, in the order names, home page, phone,
    // e-mail, address. An empty text removes a name or home page; an empty phone or e-mail
    // changes nothing.
    void applyTo(QCKPerson &person) const;

    // The edit as a property list, and back (nothing for a dictionary that is not one).
    QVariantMap toPropertyList() const;
    static std::optional<ContactMassEdit> fromPropertyList(const QVariantMap &list);

    // The values the persons already have, each list sorted case-insensitively, repeats kept.
    struct Completions
    {
        QStringList lastNames, firstNames, jobTitles, organizations, homePages, phones, emails;
        QStringList streets, cities, countries, zips, states;
    };
    static Completions completionsFor(const QList<QCKPersonPtr> &persons);

    // The first of `labels` whose localised name is `title`; empty when none.
    static QString labelForTitle(const QString &title, const QStringList &labels);
    // The labels the pop-ups are tried in, for phones, e-mails and addresses.
    static const QStringList &phoneLabelOrder();
    static const QStringList &emailLabelOrder();
    static const QStringList &addressLabelOrder();
};
