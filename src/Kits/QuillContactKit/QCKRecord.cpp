/*
 * Keeps a record's property values, finds them by name and reports changes to the address book the
 * record is in. Values stay in a packed byte form until one has to be changed or fully looked up;
 * column properties are looked up in the sorted decoded list even while the rest is packed.
 * Peeking reads decode a single value and leave the record packed, the others unpack it for good.
 * Methods ending in Locked expect the caller to hold the record's mutex. A setter announces a name
 * change first, then edits under the lock, then tells the book after releasing it.
 */
#include "Kits/QuillContactKit/QCKRecord.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "Kits/QuillContactKit/QCKSmartGroup.h"
#include "Platform/Clock.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>

namespace {

const QString PersonSuffix = QStringLiteral(":ABPerson");
const QString GroupSuffix = QStringLiteral(":ABGroup");

std::atomic<quint64> lastStamp{0};

// Stamps start at 1 and no two calls get the same one, whichever records they are for. Relaxed
// order is enough for that, since only the counter itself must be consistent.
quint64 newStamp()
{
    return lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

// Records read from the file take their date from it: only new ones ask the clock.
QCKRecord::QCKRecord(Kind kind, QString uniqueId) : m_stamp(newStamp()), m_kind(kind), m_uniqueId(std::move(uniqueId)) {}

qint64 QCKRecord::currentTime()
{
    return Clock::currentMSecsSinceEpoch();
}

QCKRecord::~QCKRecord() = default;

QString QCKRecord::newUniqueId(Kind kind)
{
    // A random (version 4) UUID in upper case, written in place: readers make one per card, and
    // the program's generator needs no system call for each.
    quint64 bits[2];
    QRandomGenerator::global()->fillRange(bits);
    // Clears and sets bits 12 to 15, which the loop below writes as hex digit 12 counting from 0,
    // the first of the third group.
    bits[0] = (bits[0] & ~quint64(0xF000)) | 0x4000;                        // version 4
    // Forces the top two bits to 10, so the fourth group starts with 8, 9, A or B.
    bits[1] = (bits[1] & ~(quint64(0xC) << 60)) | (quint64(0x8) << 60);     // RFC 4122 variant
    // Smart groups get the group suffix too.
    const QString &suffix = kind == Kind::Person ? PersonSuffix : GroupSuffix;
    // 36 is 32 hex digits plus 4 dashes; a person's id is 45 characters long with its suffix.
    QString id(36 + suffix.size(), Qt::Uninitialized);
    QChar *out = id.data();
    int nibble = 0;
    for (int i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            out[i] = u'-';
            continue;
        }
        // Digits are taken from the high end of each word: digit 17 comes from bits[1], shifted
        // right by 56.
        const quint64 word = bits[nibble / 16];
        out[i] = QLatin1Char("0123456789ABCDEF"[(word >> (60 - 4 * (nibble % 16))) & 15]);
        ++nibble;
    }
    std::copy(suffix.cbegin(), suffix.cend(), out + 36);
    return id;
}

void QCKRecord::unpackLocked() const
{
    if (m_packed.isNull())
        return;
    QCKRecordCodec::unpack(m_packed.bytes(), &m_properties);
    // An empty m_packed marks the record as unpacked. Left in place, the old bytes would go on
    // answering for values changed since.
    m_packed = Packed();
}

// Does not know the unique id, which callers answer first. Each call on a packed property decodes
// it again, the price of keeping the record small.
QVariant QCKRecord::peekLocked(const QString &property) const
{
    if (!m_packed.isNull() && !QCKRecordCodec::isColumnProperty(property))
        return QCKRecordCodec::unpackOne(m_packed.bytes(), property);
    const QVariant *value = findLocked(property);
    return value ? *value : QVariant();
}

QVariant QCKRecord::peekValueForProperty(const QString &property) const
{
    if (property == kABUIDProperty)
        return m_uniqueId;
    QMutexLocker lock(&m_mutex);
    return peekLocked(property);
}

QVariant QCKRecord::peekPrimaryValueForProperty(const QString &property) const
{
    if (property == kABUIDProperty)
        return m_uniqueId;
    QVariant made;
    QMutexLocker lock(&m_mutex);
    return primaryValueLocked(property, &made);
}

// The result refers either to *made or to the stored value, so it holds only while the mutex is
// held and made lives. With no such property it is *made as passed in, so callers pass an invalid
// variant.
const QVariant &QCKRecord::primaryValueLocked(const QString &property, QVariant *made) const
{
    if (property == kABUIDProperty) {
        *made = m_uniqueId;
        return *made;
    }
    if (!m_packed.isNull() && !QCKRecordCodec::isColumnProperty(property)) {
        *made = QCKRecordCodec::unpackOnePrimary(m_packed.bytes(), property);
        return *made;
    }
    const QVariant *value = findDecodedLocked(property);
    if (!value)
        return *made;
    if (value->metaType() == QMetaType::fromType<QCKMultiValue>()) {
        *made = value->value<QCKMultiValue>().primaryValue();
        return *made;
    }
    return *value;
}

quint64 QCKRecord::changeStamp() const
{
    // A walk through a whole book asks it of every record: no lock. A change made meanwhile
    // gives a newer stamp the next time, so what was worked out is never kept past it.
    return m_stamp.load(std::memory_order_acquire);
}

quint64 QCKRecord::latestChangeStamp()
{
    return lastStamp.load(std::memory_order_relaxed);
}

const QVariant *QCKRecord::findLocked(const QString &property) const
{
    if (!m_packed.isNull() && !QCKRecordCodec::isColumnProperty(property))
        unpackLocked();
    return findDecodedLocked(property);
}

// Binary search, which relies on m_properties staying sorted by name. On a packed record, null for
// a property outside the columns only means it is not decoded yet. The pointer is good until the
// list changes or the lock is released.
const QVariant *QCKRecord::findDecodedLocked(const QString &property) const
{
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
    // Called before locking, because it takes the same non-recursive mutex to read the old value.
    willChangeValue(property, *stored);
    QCKAddressBook *book = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        // The list must hold the decoded values before one of them changes; a column property can
        // be replaced with the rest still packed.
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
    // Runs with the mutex released, so the book can read this record without a deadlock. Setting
    // an equal value still counts as a change here.
    didChange(book);
    return true;
}

bool QCKRecord::removeValueForProperty(const QString &property)
{
    // For an absent name property the old value is an invalid variant too, so no renaming is
    // announced.
    willChangeValue(property, QVariant());
    QCKAddressBook *book = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (!QCKRecordCodec::isColumnProperty(property))
            unpackLocked();
        const auto it = std::lower_bound(m_properties.begin(), m_properties.end(), property,
                                         [](const Property &p, const QString &name) { return p.name < name; });
        // Nothing to remove: date and stamp stay as they were and the book is not told.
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
    m_stamp = newStamp();
}

void QCKRecord::willChangeValue(const QString &property, const QVariant &value) const
{
    if (!isPerson() || !QCKPerson::isNameProperty(property))
        return;
    QCKAddressBook *book = addressBook();
    // Only a person in a book whose name value really differs is announced, while the old name can
    // still be read.
    if (book && valueForProperty(property) != value)
        book->personsWillBeRenamed({m_uniqueId});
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
        // Smart groups are asked by running their search on this person; one without a search
        // element holds nobody. Other groups list their ids, persons and subgroups apart.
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

// Identity and book stay; values, packed bytes and date come from other, whose mutex is not taken,
// so no other thread may be using it. The book is not notified.
void QCKRecord::takeContentsFrom(QCKRecord &other)
{
    QMutexLocker lock(&m_mutex);
    // Qt 6.4's move assignment forgets a heap buffer the target holds (a record of more than
    // three properties): it goes back to its own storage first.
    m_properties.clear();
    // clear() drops the elements but keeps the buffer; squeezing the empty array is what releases
    // it.
    m_properties.squeeze();
    m_properties = std::move(other.m_properties);
    m_packed = std::move(other.m_packed);
    m_modified = other.m_modified;
    // A fresh stamp rather than the other's, so anything worked out from the old contents is seen
    // to be outdated.
    m_stamp = newStamp();
}
