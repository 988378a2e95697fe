#pragma once

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKRecord.h"
#include "Platform/AddressBook/AddressBookDatabase.h"
#include "Platform/Expected.h"

#include <QHash>
#include <QVariantMap>

#include <optional>

// The stored form of records: the database row of a record and back, and the plain form of
// values (property-list types only) used where records are kept in other files. Keeps the names
// and labels it has read, so that records read together share them.
class QCKRecordCodec
{
public:
    AddressBookRow row(const QCKRecord &record) const;
    // A new record, in no store, or why the row cannot be read.
    Expected<QCKRecordPtr> record(const AddressBookRow &row);

    // Multi-values become dictionaries holding their entries; every other value stays as it is.
    static QVariant plainValue(const QVariant &value);
    // Every property of the record in plain form.
    static QVariantMap plainProperties(const QCKRecord &record);
    // The value back from its plain form; nothing when it cannot be stored.
    static std::optional<QVariant> valueFromPlain(const QVariant &plain);

private:
    class ValueReader;

    QString intern(QByteArrayView utf8);
    static void appendStoredEntry(QCKMultiValue &multi, const QString &identifier, const QString &label, const QVariant &value);

    QHash<QByteArray, QString> m_names;
};
