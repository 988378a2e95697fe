#include "Kits/QuillContactKit/QCKPerson.h"

#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"

#include <QVariantMap>

namespace {

void appendText(QString *flat, const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.isEmpty())
            return;
        if (!flat->isEmpty())
            flat->append(u' ');
        flat->append(text);
    } else if (value.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (const QVariant &part : map)
            appendText(flat, part);
    } else if (value.metaType() == QMetaType::fromType<QCKMultiValue>()) {
        const QCKMultiValue multi = value.value<QCKMultiValue>();
        for (int i = 0; i < multi.count(); ++i)
            appendText(flat, multi.valueAtIndex(i));
    }
}

} // namespace

QCKPerson::QCKPerson(QString uniqueId) : QCKRecord(Kind::Person, std::move(uniqueId)) {}

QCKPersonPtr QCKPerson::create()
{
    QCKPersonPtr person = makeRecord<QCKPerson>(newUniqueId(Kind::Person));
    person->m_modified = currentTime();
    return person;
}

QCKPersonPtr QCKPerson::createWithQCKPerson(const QCKPerson &other)
{
    QCKPersonPtr person = create();
    QMutexLocker lock(&other.m_mutex);
    person->m_properties = other.m_properties;
    return person;
}

QCKSearchElementPtr QCKPerson::searchElementForProperty(const QString &property, const QString &label, const QString &key,
                                                        const QVariant &value, QCKSearchComparison comparison)
{
    return QCKSearchElement::forProperty(property, label, key, value, comparison);
}

QStringList QCKPerson::parentGroupUids() const
{
    QStringList uids;
    for (const QCKGroupPtr &group : parentGroups())
        uids.append(group->uniqueId());
    return uids;
}

QString QCKPerson::flatStringRepresentation() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_flatValid) {
        m_flat.clear();
        for (const Property &property : m_properties)
            appendText(&m_flat, property.value);
        m_flatValid = true;
    }
    return m_flat;
}

void QCKPerson::propertiesChangedLocked()
{
    m_flatValid = false;
}
