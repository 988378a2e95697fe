/*
 * Joins an address-book group with a company card and a logo held in memory. Roles are looked up
 * and edited in a multi-value on the group record, matched by the member's unique id, so they need
 * a group to be set. The card goes to and from a plain dictionary through QCKRecordCodec, and
 * updateContactsIfNecessary reads it to fill in the members' cards under the switches in the user
 * defaults. The pages are left to QCKOrganizationGroupPage, which reads this object back through
 * its public methods.
 */
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKOrganizationGroupPage.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"

QCKOrganizationGroup::QCKOrganizationGroup() : m_card(QCKPerson::create()) {}

QString QCKOrganizationGroup::uniqueId() const
{
    return m_group ? m_group->uniqueId() : QString();
}

QString QCKOrganizationGroup::roleLabelForMember(const QCKPersonPtr &member) const
{
    if (!m_group || !member)
        return QString();
    // A variant holding no QCKMultiValue converts to an empty list, which means no role.
    const QCKMultiValue roles = m_group->valueForProperty(kABRelatedNamesProperty).value<QCKMultiValue>();
    for (int i = 0; i < roles.count(); ++i) {
        if (roles.valueAtIndex(i).toString() == member->uniqueId())
            return roles.labelAtIndex(i);
    }
    return QString();
}

bool QCKOrganizationGroup::setRoleLabelForMember(const QString &label, const QCKPersonPtr &member)
{
    if (!m_group || !member)
        return false;
    QCKMultiValue roles = m_group->valueForProperty(kABRelatedNamesProperty).value<QCKMultiValue>();
    // Backwards, because a removal shifts the later entries down: with matches at 1 and 2, a
    // forward loop would remove 1 and step over the other.
    for (int i = roles.count() - 1; i >= 0; --i) {
        if (roles.valueAtIndex(i).toString() == member->uniqueId())
            roles.removeValueAndLabelAtIndex(i);
    }
    // The role is appended anew, so a changed role moves to the end of the list and gets a new
    // identifier.
    if (!label.isEmpty())
        roles.addValue(member->uniqueId(), label);
    return m_group->setValueForProperty(QVariant::fromValue(roles), kABRelatedNamesProperty);
}

QVariantMap QCKOrganizationGroup::orgContactAsDictionary() const
{
    return QCKRecordCodec::plainProperties(*m_card);
}

bool QCKOrganizationGroup::orgContactFromDictionary(const QVariantMap &dictionary)
{
    // A new object, so a pointer taken earlier from orgContact keeps the old card and does not see
    // these values.
    m_card = QCKPerson::create();
    bool complete = true;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const std::optional<QVariant> value = QCKRecordCodec::valueFromPlain(it.value());
        if (!value || !m_card->setValueForProperty(*value, it.key())) {
            Log::line(QStringLiteral("QCKOrganizationGroup: the card value \"%@\" cannot be read and is left out"), it.key());
            complete = false;
        }
    }
    return complete;
}

QUrl QCKOrganizationGroup::groupOverviewURL() const
{
    return QCKOrganizationGroupPage::write(*this, QCKOrganizationGroupPage::Kind::Overview);
}

QUrl QCKOrganizationGroup::groupDetailsURL() const
{
    return QCKOrganizationGroupPage::write(*this, QCKOrganizationGroupPage::Kind::Details);
}

void QCKOrganizationGroup::removeURLs() const
{
    QCKOrganizationGroupPage::remove(*this);
}

namespace {

// Adds the company's entries whose value the member has under no label; true when any was added.
bool addMissingEntries(QCKPerson &member, const QCKPerson &company, const QString &property)
{
    const QCKMultiValue theirs = company.valueForProperty(property).value<QCKMultiValue>();
    if (theirs.isEmpty())
        return false;
    QCKMultiValue mine = member.valueForProperty(property).value<QCKMultiValue>();
    bool added = false;
    for (int i = 0; i < theirs.count(); ++i) {
        const QVariant value = theirs.valueAtIndex(i);
        bool present = false;
        // Compares values without labels: a number the member has as home is not added again as
        // work. Entries added in this loop count too, so a value the company lists twice is added
        // once.
        for (int j = 0; j < mine.count() && !present; ++j)
            present = mine.valueAtIndex(j) == value;
        if (!present) {
            mine.addValue(value, theirs.labelAtIndex(i));
            added = true;
        }
    }
    // Without an addition the card is not written at all.
    return added && member.setValueForProperty(QVariant::fromValue(mine), property);
}

} // namespace

bool QCKOrganizationGroup::updateContactsIfNecessary(const QList<QCKPersonPtr> &persons) const
{
    const UserDefaults *defaults = UserDefaults::standardUserDefaults();
    if (!m_card || !defaults->boolForKey(QStringLiteral("AddEnterpriseValues")))
        return false;
    const bool name = defaults->boolForKey(QStringLiteral("AddEnterpriseName"));
    const bool phones = defaults->boolForKey(QStringLiteral("AddEnterprisePhones"));
    const bool addresses = defaults->boolForKey(QStringLiteral("AddEnterpriseAddresses"));
    const bool urls = defaults->boolForKey(QStringLiteral("AddEnterpriseURL"));
    const QString company = m_card->valueForProperty(kABOrganizationProperty).toString();
    const QString homePage = m_card->valueForProperty(kABHomePageProperty).toString();
    bool changed = false;
    for (const QCKPersonPtr &member : persons) {
        if (!member)
            continue;
        // The setter stands left of the || here and below, so that it runs even when an earlier
        // card has already changed.
        if (name && !company.isEmpty() && member->valueForProperty(kABOrganizationProperty).toString() != company)
            changed = member->setValueForProperty(company, kABOrganizationProperty) || changed;
        if (phones)
            changed = addMissingEntries(*member, *m_card, kABPhoneProperty) || changed;
        if (addresses)
            changed = addMissingEntries(*member, *m_card, kABAddressProperty) || changed;
        if (urls) {
            changed = addMissingEntries(*member, *m_card, kABURLsProperty) || changed;
            // Unlike the company name, a home page the member already has is kept.
            if (!homePage.isEmpty() && member->valueForProperty(kABHomePageProperty).toString().isEmpty())
                changed = member->setValueForProperty(homePage, kABHomePageProperty) || changed;
        }
    }
    return changed;
}
