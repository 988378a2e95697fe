#include "Kits/QuillContactKit/QCKOrganizationGroup.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "Platform/Log.h"

QCKOrganizationGroup::QCKOrganizationGroup() : m_card(QCKPerson::create()) {}

QString QCKOrganizationGroup::uniqueId() const
{
    return m_group ? m_group->uniqueId() : QString();
}

QString QCKOrganizationGroup::roleLabelForMember(const QCKPersonPtr &member) const
{
    if (!m_group || !member)
        return QString();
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
    for (int i = roles.count() - 1; i >= 0; --i) {
        if (roles.valueAtIndex(i).toString() == member->uniqueId())
            roles.removeValueAndLabelAtIndex(i);
    }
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
