#include "Kits/QuillContactKit/QCKRecord.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "Kits/QuillContactKit/QCKSmartGroup.h"
#include "Platform/Clock.h"

#include <QUuid>

#include <algorithm>

namespace {

const QString PersonSuffix = QStringLiteral(":ABPerson");
const QString GroupSuffix = QStringLiteral(":ABGroup");

} // namespace

// Records read from the file take their date from it: only new ones ask the clock.
QCKRecord::QCKRecord(Kind kind, QString uniqueId) : m_kind(kind), m_uniqueId(std::move(uniqueId)) {}

qint64 QCKRecord::currentTime()
{
    return Clock::currentMSecsSinceEpoch();
}

QCKRecord::~QCKRecord() = default;

QString QCKRecord::newUniqueId(Kind kind)
{
    // Upper-cased as ASCII, in place: readers make one per card.
    QByteArray uuid = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    for (char &c : uuid) {
        if (c >= 'a' && c <= 'f')
            c = char(c - 'a' + 'A');
    }
    const QString &suffix = kind == Kind::Person ? PersonSuffix : GroupSuffix;
    QString id;
    id.reserve(uuid.size() + suffix.size());
    id.append(QLatin1String(uuid));
    id.append(suffix);
    return id;
}

void QCKRecord::unpackLocked() const
{
    if (m_packed.isNull())
        return;
    QCKRecordCodec::unpack(m_packed.bytes, &m_properties);
    m_packed = Packed();
}

QVariant QCKRecord::peekLocked(const QString &property) const
{
    if (!m_packed.isNull() && !QCKRecordCodec::isColumnProperty(property))
        return QCKRecordCodec::unpackOne(m_packed.bytes, property);
    const QVariant *value = findLocked(property);
    return value ? *value : QVariant();
}

const QVariant *QCKRecord::findLocked(const QString &property) const
{
    if (!m_packed.isNull() && !QCKRecordCodec::isColumnProperty(property))
        unpackLocked();
    const auto it = std::lower_bound(m_properties.cbegin(), m_properties.cend(), property,
                                     [](const Property &p, const QString &name) { return p.name < name; });
    return it != m_properties.cend() && it->name == property ? &it->value : nullptr;
}

QVariant QCKRecord::valueLocked(const QString &property) const
{
    if (property == kABUIDProperty)
        return m_uniqueId;
    const QVariant *value = findLocked(property);
    return value ? *value : QVariant();
}

QVariant QCKRecord::valueForProperty(const QString &property) const
{
    QMutexLocker lock(&m_mutex);
    return valueLocked(property);
}

bool QCKRecord::setValueForProperty(const QVariant &value, const QString &property)
{
    if (property.isEmpty() || property == kABUIDProperty)
        return false;
    std::optional<QVariant> stored = QCKProperties::normalized(value, QCKProperties::typeOfProperty(property));
    if (!stored)
        return false;
    QCKAddressBook *book = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (!QCKRecordCodec::isColumnProperty(property))
            unpackLocked();
        const auto it = std::lower_bound(m_properties.begin(), m_properties.end(), property,
                                         [](const Property &p, const QString &name) { return p.name < name; });
        if (it != m_properties.end() && it->name == property)
            it->value = std::move(*stored);
        else
            m_properties.insert(it, Property{property, std::move(*stored)});
        touchLocked();
        book = m_book;
    }
    didChange(book);
    return true;
}

bool QCKRecord::removeValueForProperty(const QString &property)
{
    QCKAddressBook *book = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (!QCKRecordCodec::isColumnProperty(property))
            unpackLocked();
        const auto it = std::lower_bound(m_properties.begin(), m_properties.end(), property,
                                         [](const Property &p, const QString &name) { return p.name < name; });
        if (it == m_properties.end() || it->name != property)
            return false;
        m_properties.erase(it);
        touchLocked();
        book = m_book;
    }
    didChange(book);
    return true;
}

QDateTime QCKRecord::modificationDate() const
{
    QMutexLocker lock(&m_mutex);
    return QDateTime::fromMSecsSinceEpoch(m_modified, Qt::UTC);
}

QCKAddressBook *QCKRecord::addressBook() const
{
    QMutexLocker lock(&m_mutex);
    return m_book;
}

void QCKRecord::touchLocked()
{
    m_modified = currentTime();
    propertiesChangedLocked();
}

void QCKRecord::didChange(QCKAddressBook *book) const
{
    if (book)
        book->recordChanged(*this);
}

QList<QCKGroupPtr> QCKRecord::parentGroups() const
{
    QCKAddressBook *book = addressBook();
    if (!book)
        return {};
    QList<QCKGroupPtr> parents;
    for (const QCKGroupPtr &group : book->groups()) {
        bool holds = false;
        if (group->kind() == Kind::SmartGroup) {
            const QCKSearchElementPtr element = std::static_pointer_cast<QCKSmartGroup>(group)->searchElement();
            holds = isPerson() && element && element->matchesRecord(*this);
        } else {
            QMutexLocker lock(&group->m_mutex);
            holds = (isPerson() ? group->m_memberIds : group->m_subgroupIds).contains(m_uniqueId);
        }
        if (holds)
            parents.append(group);
    }
    return parents;
}

void QCKRecord::takeContentsFrom(QCKRecord &other)
{
    QMutexLocker lock(&m_mutex);
    m_properties = std::move(other.m_properties);
    m_packed = std::move(other.m_packed);
    m_modified = other.m_modified;
    propertiesChangedLocked();
}
