#pragma once

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKRecord.h"
#include "Kits/QuillContactKit/QCKRecordArena.h"
#include "Platform/AddressBook/AddressBookDatabase.h"
#include "Platform/Expected.h"

#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The stored form of records: the database row of a record and back, and the plain form of
// values (property-list types only) used where records are kept in other files. Names, labels and
// dictionary keys read are shared by every record of the program.
//
// A record read from a row keeps its properties other than the columns in their stored form until
// one of them is first asked for: a large book opens without decoding every value.
class QCKRecordCodec
{
public:
    AddressBookRow row(const QCKRecord &record) const;
    // A new record, in no store, or why the row cannot be read. The whole row is checked here:
    // what is left in stored form always decodes later.
    Expected<QCKRecordPtr> record(const AddressBookRow &row);

    // Properties kept in columns of their own (names, organisation, flags), always decoded.
    static bool isColumnProperty(const QString &name);
    // Appends the stored properties to `properties`, then sorts them by name.
    static void unpack(QByteArrayView packed, QCKRecord::Properties *properties);
    // One stored property, invalid when absent; nothing is kept.
    static QVariant unpackOne(QByteArrayView packed, const QString &name);
    // The same, but of a list only its primary value (QCKMultiValue::primaryValue).
    static QVariant unpackOnePrimary(QByteArrayView packed, const QString &name);
    // A person's search text without decoding its stored form: the properties of `decoded` (given
    // to `appendDecoded`) and the stored ones, in name order as unpack() would give them, but
    // `left`; of the stored values, the texts of texts, dictionaries and lists are appended to
    // `flat`, each after a blank unless it is the first.
    static void appendSearchTexts(QByteArrayView packed, const QCKRecord::Properties &decoded, const QString &left,
                                  const std::function<void(const QVariant &)> &appendDecoded, QString *flat);

    // A new person's stored form written value by value, for readers that make many persons at
    // once (vCard files): no value is built until one is first asked for. Names are those of
    // properties other than the columns, each written once; values are as the property's type
    // wants them (texts, data, dates in ms since the epoch, lists of texts, dates or dictionaries
    // of texts).
    class StoredForm
    {
    public:
        StoredForm();
        bool isEmpty() const { return m_count == 0; }
        void text(const QString &property, QStringView value);
        void data(const QString &property, QByteArrayView value);
        void date(const QString &property, qint64 msecsSinceEpoch);
        // A list of `count` entries (at least one), the one at `primary` the primary one; then
        // `count` entries, each one of the three below, with new identifiers.
        void list(const QString &property, qsizetype count, qsizetype primary);
        void textEntry(QStringView label, QStringView value);
        void dateEntry(QStringView label, qint64 msecsSinceEpoch);
        // A dictionary entry of `count` texts, each then given by member().
        void dictionaryEntry(QStringView label, qsizetype count);
        void member(const QString &key, QStringView value);

    private:
        friend class QCKRecordCodec;
        void name(const QString &property);
        void identifier();

        std::string m_bytes; // room for the header first, then the properties
        qsizetype m_count = 0;
        QVarLengthArray<quint64, 8> m_identifiers; // those of the list being written
        qsizetype m_nextIdentifier = 0;
    };
    // A new person, in no store, changed at `modified` (ms since the epoch: the persons of one
    // read share the time of the read), with the text and flag columns of `columns` (null texts
    // are absent) and the properties written in `stored`, which is then empty again.
    QCKPersonPtr person(const AddressBookRow &columns, StoredForm &stored, qint64 modified);

    // A person's values other than the columns, read in place for writers of other formats
    // (vCards): nothing is decoded into a value, texts are the UTF-8 bytes of the stored form. A
    // person whose values were decoded (changed since read) is written into a stored form first.
    class StoredValues
    {
    public:
        struct Entry
        {
            QByteArrayView identifier; // as stored: the same bytes as the primary's when it is the primary entry
            QByteArrayView label;
            QByteArrayView text;        // a text entry
            std::optional<qint64> date; // a date entry, ms since the epoch
            QByteArrayView dictionary;  // a dictionary entry, read by member()
        };
        using Entries = QVarLengthArray<Entry, 8>;

        explicit StoredValues(const QCKRecord &record);
        StoredValues(const StoredValues &) = delete;
        StoredValues &operator=(const StoredValues &) = delete;
        // Empty when absent or of another type.
        QByteArrayView text(const QString &property) const;
        QByteArrayView data(const QString &property) const;
        std::optional<qint64> date(const QString &property) const;
        // A list's entries, and the identifier of its primary one (as stored, to compare with theirs).
        QByteArrayView entries(const QString &property, Entries *entries) const;
        // A member of a dictionary entry as text, empty when absent: a text as stored; a number,
        // a date (ISO 8601, in UTC) or data (as UTF-8) written into `converted`, which the
        // answer then views.
        static QByteArrayView member(const Entry &entry, const QString &key, QByteArray *converted);

    private:
        const char *find(const QString &property, quint8 tag) const;

        std::shared_ptr<const char[]> m_block; // what the stored form lives in
        std::string m_own;                     // or the form written for a decoded person
        const char *m_end = nullptr;
        QVarLengthArray<std::pair<QByteArrayView, const char *>, 24> m_values; // name, value (after its tag)
    };

    // Tests only, before any record is read or written: the texts stored forms number (property
    // names, keys of addresses) as a later build may hold them, `names` and `keys` added after
    // the program's own; empty lists give back the program's own alone.
    static void growNumberedTextsForTest(const QStringList &names, const QStringList &keys);

    // Multi-values become dictionaries holding their entries; every other value stays as it is.
    static QVariant plainValue(const QVariant &value);
    // Every property of the record in plain form.
    static QVariantMap plainProperties(const QCKRecord &record);
    // The value back from its plain form; nothing when it cannot be stored.
    static std::optional<QVariant> valueFromPlain(const QVariant &plain);

private:
    class ValueReader;

    // The value stored under `name` (only its primary entry when asked); null when absent or damaged.
    static QVariant unpackNamed(QByteArrayView packed, const QString &name, bool primaryOnly);

    static QString intern(QByteArrayView utf8);
    // Appends the text and flag columns of `row` (null texts are absent) to a record's empty
    // properties, in name order.
    static void takeColumns(const AddressBookRow &row, QCKRecord::Properties &properties);
    // A copy of a record's stored form, beside the records this codec read.
    QCKRecord::Packed keep(QByteArrayView bytes);
    // The number of stored properties, or -1 when the stored form is damaged.
    static qsizetype checkPacked(QByteArrayView packed);
    static void appendStoredEntry(QCKMultiValue &multi, const QString &identifier, const QString &label, const QVariant &value);

    QCKRecordArena m_arena;
};
