#pragma once

#include "Kits/QuillContactKit/QCKPropertyName.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>

#include <atomic>
#include <memory>

class QCKAddressBook;
class QCKRecord;
class QCKPerson;
class QCKGroup;
class QCKSmartGroup;
using QCKRecordPtr = std::shared_ptr<QCKRecord>;
using QCKPersonPtr = std::shared_ptr<QCKPerson>;
using QCKGroupPtr = std::shared_ptr<QCKGroup>;
using QCKSmartGroupPtr = std::shared_ptr<QCKSmartGroup>;

// A person or a group of the address book: a unique id and typed properties. Records are shared
// (std::shared_ptr) and compared by identity. A record made with a create() operation stands
// alone until QCKAddressBook::addRecord takes it in; from then on every change is remembered
// and written by the store's next save. Safe to read from any thread while one thread edits.
class QCKRecord : public std::enable_shared_from_this<QCKRecord>
{
public:
    enum class Kind { Person, Group, SmartGroup };

    virtual ~QCKRecord();
    QCKRecord(const QCKRecord &) = delete;
    QCKRecord &operator=(const QCKRecord &) = delete;

    Kind kind() const { return m_kind; }
    bool isPerson() const { return m_kind == Kind::Person; }
    bool isGroup() const { return m_kind != Kind::Person; }

    // "<uuid>:ABPerson" for persons, "<uuid>:ABGroup" for groups and smart groups.
    const QString &uniqueId() const { return m_uniqueId; } // never changes

    // The value, invalid when absent. kABUIDProperty answers the unique id.
    QVariant valueForProperty(const QString &property) const;
    QVariant objectForKey(const QString &key) const { return valueForProperty(key); }
    // The same value, read without decoding the record's other stored values nor keeping it
    // decoded: for walks through whole books that read one property of each record.
    QVariant peekValueForProperty(const QString &property) const;
    // The same, but of a list (QCKMultiValue) its primary value alone.
    QVariant peekPrimaryValueForProperty(const QString &property) const;
    // Calls `use` with that value while the record is locked, a stored value looked at where it
    // is rather than copied: for walks through whole books that compare the value with others
    // and keep few. `use` must not call the record.
    template <typename Use>
    void usePrimaryValueForProperty(const QString &property, Use &&use) const
    {
        QVariant made;
        QMutexLocker lock(&m_mutex);
        use(primaryValueLocked(property, &made));
    }
    // Changes with every change of the record's properties; never the same for two records, so
    // that what was worked out from a record's values can be kept until it changes.
    quint64 changeStamp() const;
    // The highest changeStamp() given so far: while it stays the same, no record was changed or
    // made, so what was worked out from many records' values holds without asking each of them.
    static quint64 latestChangeStamp();
    // Refused (false) when the value does not fit the property's type or the property is
    // read-only; the value is stored normalised (QCKProperties::normalized).
    bool setValueForProperty(const QVariant &value, const QString &property);
    bool removeValueForProperty(const QString &property); // false when it was absent

    // The time of the last change of the record's properties or members.
    QDateTime modificationDate() const;

    // The groups that hold this record as a member (persons) or as a subgroup (groups), in the
    // store's order; none while the record is not in a store.
    QList<QCKGroupPtr> parentGroups() const;

    // The store holding the record, null when it stands alone.
    QCKAddressBook *addressBook() const;

protected:
    struct Property
    {
        QCKPropertyName name;
        QVariant value;
    };
    // A record read from the file holds only its columns until asked for more: most persons have
    // two or three of them (names, organisation), which fit inside.
    using Properties = QVarLengthArray<Property, 3>;

    QCKRecord(Kind kind, QString uniqueId);
    static QString newUniqueId(Kind kind);
    static qint64 currentTime(); // ms since the epoch, by the program's clock
    // One allocation for the record and its count (a search walks through many records).
    template <typename T, typename... Args>
    static std::shared_ptr<T> makeRecord(Args &&...args)
    {
        struct Made : T
        {
            explicit Made(Args &&...a) : T(std::forward<Args>(a)...) {}
        };
        return std::make_shared<Made>(std::forward<Args>(args)...);
    }
    // The same, placed by `allocator` (records read together share large blocks).
    template <typename T, typename Allocator, typename... Args>
    static std::shared_ptr<T> makeRecordWith(const Allocator &allocator, Args &&...args)
    {
        struct Made : T
        {
            explicit Made(Args &&...a) : T(std::forward<Args>(a)...) {}
        };
        return std::allocate_shared<Made>(allocator, std::forward<Args>(args)...);
    }

    // A change is stamped while m_mutex is held, then told to the store once it is released.
    // A person's name is told before it changes (QCKAddressBook::personNamesChanging), with
    // m_mutex not held.
    void willChangeValue(const QString &property, const QVariant &value) const;
    void touchLocked();
    void didChange(QCKAddressBook *book) const;

    // Takes another record's contents (a newer version of this one read from the file).
    virtual void takeContentsFrom(QCKRecord &other);

    // Decodes the stored properties when `property` is one of them.
    const QVariant *findLocked(const QString &property) const;
    // The same among the values decoded so far (columns always are).
    const QVariant *findDecodedLocked(const QString &property) const;
    QVariant valueLocked(const QString &property) const;
    // Decodes every stored property, once.
    void unpackLocked() const;
    // The value, without decoding the others nor keeping it decoded (searches walk whole books).
    QVariant peekLocked(const QString &property) const;
    // The primary value where it is stored, or in `made` when it had to be decoded or taken
    // out of a list.
    const QVariant &primaryValueLocked(const QString &property, QVariant *made) const;

    // Bytes of a stored form, kept alive by the block they were read into with those of other
    // records (a book is read into few large blocks rather than one allocation per record).
    struct Packed
    {
        std::shared_ptr<const char[]> block; // pointing at the bytes
        qsizetype size = 0;
        bool isNull() const { return !block; }
        QByteArrayView bytes() const { return QByteArrayView(block.get(), size); }
    };

    mutable QMutex m_mutex;
    mutable Properties m_properties; // sorted by name
    // The properties not kept in columns, as read from the file until one is asked for; null once
    // decoded (QCKRecordCodec).
    mutable Packed m_packed;
    qint64 m_modified = 0;        // ms since the epoch
    std::atomic<quint64> m_stamp; // changeStamp(): changed under m_mutex, read without it
    QCKAddressBook *m_book = nullptr;

private:
    friend class QCKAddressBook;
    friend class QCKRecordCodec;
    friend class QCKRecordIndex;
    friend class QCKSearchElement;

    const Kind m_kind;
    const QString m_uniqueId;
    quint64 m_order = 0; // place in the store's order
};

Q_DECLARE_METATYPE(QCKRecordPtr)
