#pragma once

#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"

#include <QByteArray>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class QCKOrganizationGroup;
using QCKOrganizationGroupPtr = std::shared_ptr<QCKOrganizationGroup>;

// An enterprise group: an address-book group that stands for a company, with the company's card
// (a person that is not in the store), a logo and a role label per member. The address book keeps
// the group, its members and their roles (in the group's kABRelatedNamesProperty: one entry per
// member with a role, the role as label and the member's unique id as value); the card and the
// logo are kept by the caller, in its own file, through orgContactAsDictionary and imageData.
class QCKOrganizationGroup
{
public:
    QCKOrganizationGroup(); // no group, an empty card, no logo

    QCKGroupPtr groupRef() const { return m_group; }
    void setGroupRef(const QCKGroupPtr &group) { m_group = group; }
    QString uniqueId() const; // the group's, empty without one

    QCKPersonPtr orgContact() const { return m_card; }

    QByteArray imageData() const { return m_image; } // null when there is no logo
    void setImageData(const QByteArray &data) { m_image = data; }

    // Empty when the member has no role.
    QString roleLabelForMember(const QCKPersonPtr &member) const;
    // An empty label removes the role. False without a group or a member.
    bool setRoleLabelForMember(const QString &label, const QCKPersonPtr &member);

    // Copies the company's values into the cards of `persons` as the defaults say: nothing unless
    // "AddEnterpriseValues"; the company name ("AddEnterpriseName") replaces the member's
    // organisation; phones ("AddEnterprisePhones"), addresses ("AddEnterpriseAddresses") and web
    // addresses ("AddEnterpriseURL") that a member lacks are added, its own entries are kept as
    // they are. True only when a card changed.
    bool updateContactsIfNecessary(const QList<QCKPersonPtr> &persons) const;

    // The card as property names and values of property-list types (QCKRecordCodec::plainValue).
    QVariantMap orgContactAsDictionary() const;
    // Replaces the card with a new one holding the dictionary's values; a value that cannot be
    // stored is left out with a log line, and the answer is then false.
    bool orgContactFromDictionary(const QVariantMap &dictionary);

    // The company's pages (QCKOrganizationGroupPage), written anew with the current values; an
    // empty URL when a page cannot be written.
    QUrl groupOverviewURL() const;
    QUrl groupDetailsURL() const;
    // Drops the group's pages from the page cache.
    void removeURLs() const;

private:
    QCKGroupPtr m_group;
    QCKPersonPtr m_card;
    QByteArray m_image;
};

Q_DECLARE_METATYPE(QCKOrganizationGroupPtr)
