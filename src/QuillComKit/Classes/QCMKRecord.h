#pragma once

#include "Platform/Expected.h"
#include "Platform/PropertyList.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"

#include <QDataStream>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

// One exchange with contacts: a call, chat, document, fax, meeting or e-mail. The record is a
// dictionary of property-list values (string, number, date, array, dictionary) under the keys
// of QCMKRecordKeys.h; it holds only what was set. The kinds are subclasses that derive some
// values (main date, summary, duration, related people, file extension) from the stored ones
// on every read; derived values are never stored.
//
// A record is used by one thread at a time. It is not copyable: hand it around by pointer.
class QCMKRecord
{
public:
    static constexpr QLatin1String ClassName{"QCMKRecord"};
    static constexpr double FormatVersion = 1.0;
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    // A new record: a fresh UUID, creation and main date now, format version 1.0.
    QCMKRecord();
    // A record over a dictionary taken as it is (no key is required).
    explicit QCMKRecord(const QVariantMap &dictionary);
    virtual ~QCMKRecord();
    QCMKRecord(const QCMKRecord &) = delete;
    QCMKRecord &operator=(const QCMKRecord &) = delete;

    // Reads a record file (path with its extension) as a record of `Kind`. Fails, with one log
    // line, on a file that cannot be read, is larger than MaxFileSize, is not a property list,
    // has no dictionary at its root or holds a value of the wrong type under a key the record
    // classes read. Unknown keys are kept.
    template <class Kind>
    static Expected<std::unique_ptr<Kind>> fromFile(const QString &path)
    {
        Expected<QVariantMap> dictionary = contentsOfFile(path, Kind::ClassName);
        if (!dictionary)
            return Expected<std::unique_ptr<Kind>>::failure(dictionary.error());
        return Expected<std::unique_ptr<Kind>>(std::make_unique<Kind>(dictionary.value()));
    }

    // The class name of the kind ("QCMKRecord", "QCMKCall" …), as source nodes and queries name it.
    virtual QString className() const { return ClassName; }
    // True when the record's class is `name` or a subclass of it (a fax is a document).
    bool isKindOfClass(QStringView name) const;

    // The stored value, or the value the kind derives for the key; invalid when there is none.
    virtual QVariant valueForProperty(const QString &key) const;
    // Stores a property-list value (a date as UTC, an int as qint64 …) and, outside a
    // transaction, stamps the modification date. Refused, with one log line and nothing stored:
    // an invalid value, an empty key, a value that is no property-list value, and a value of the
    // wrong type under a key the record classes read.
    virtual Status setValueForProperty(const QVariant &value, const QString &key);
    // The summary as one line of plain text, for a window title, a page or a print: the list
    // marker "<!--NB-->" between its parts, which only list cells draw, becomes " - ".
    QString plainSummary() const;
    // Removes the key ("UID" stays) and, outside a transaction, stamps the modification date.
    void removeValueForProperty(const QString &key);

    // Within a transaction changes do not stamp; endTransaction stamps once and closes it. A
    // transaction already open is refused (and stays open).
    Status beginTransaction();
    void endTransaction();
    bool isInTransaction() const { return m_isInTransaction; }

    QString uniqueId() const;
    QVariantMap dictionaryRepresentation() const { return dictionary(); }
    // Rises with every change of the stored dictionary, so that a store can tell whether the
    // archived form it keeps of this record is still the record's.
    quint64 revision() const { return m_revision; }
    virtual bool isOpenable() const { return false; }
    virtual bool isEditable() const { return true; }

    // Ascending by main date (as derived), then by unique id: -1, 0 or 1. A record without a
    // main date sorts before every record with one.
    int compare(const QCMKRecord &other) const;
    // Same object, or `other` is of this record's class (or a subclass) and isEqualToRecord.
    bool isEqual(const QCMKRecord *other) const;
    // Same object or same unique id (e-mails: same object only).
    virtual bool isEqualToRecord(const QCMKRecord &other) const;
    size_t hash() const { return qHash(uniqueId()); }

    // Writes the stored dictionary atomically to "<path>.<file extension>". The extension is the
    // kind's; a bare QCMKRecord uses its stored "FILE-EXTENSION", which must be one of the six
    // record extensions.
    Status writeToFile(const QString &pathWithoutExtension,
                       PropertyList::Format format = PropertyList::Format::Xml) const;

    // The searchable text: every stored value under a searchable key, each after a line feed,
    // walking arrays and dictionaries (keys outside the set are skipped at every depth).
    QString flatStringRepresentation() const;
    // The same text appended to `out`, with the searchable keys as flatStringKeys answered them:
    // for the texts of many records at once.
    void appendFlatStringRepresentation(QString &out, const QStringList &keys) const;
    // The searchable keys as they are now, ascending.
    static QStringList flatStringKeys();
    // A debugging text of the stored keys in ascending order with their values as read.
    QString description() const;

    // Archived form: the class name and the stored dictionary. QCMKRecordFactory::decode reads it.
    void encodeWithCoder(QDataStream &out) const;

    // An archived form kept by a store, shared with the store, and the store's reader of it,
    // which answers the class name and the dictionary; `context` is whatever else the reader
    // needs (a table of texts the form refers to), kept alive with the form.
    struct ArchivedForm
    {
        using Reader = Expected<std::pair<QString, QVariantMap>> (*)(QByteArrayView bytes, const void *context);
        std::shared_ptr<const QByteArray> bytes;
        qsizetype offset = 0;
        qsizetype size = 0;
        Reader read = nullptr;
        std::shared_ptr<const void> context;
    };
    // For a store reading many records: the record (made over an empty dictionary) answers its
    // unique id at once and decodes the rest of `form` when first read. A form that cannot be
    // decoded, or not as this kind, leaves the unique id alone, with one log line.
    void keepArchivedForm(const QString &uniqueId, ArchivedForm form);

    // While one lives on a thread, the dates that records there turn into text take their offset
    // from local time out of a table of whole days filled as they come: the system's zone is asked
    // about once a day rather than once per date, and per date only on a day when the offset
    // changes. For the texts of many records at once: a change of zone meanwhile is not seen.
    // Scopes nest; the outermost one keeps the table.
    class LocalTimeScope
    {
    public:
        LocalTimeScope();
        ~LocalTimeScope();
        LocalTimeScope(const LocalTimeScope &) = delete;
        LocalTimeScope &operator=(const LocalTimeScope &) = delete;

    private:
        struct Days;
        std::unique_ptr<Days> m_days; // null in an inner scope
    };

    // Adds keys to the process-wide searchable set; each kind adds its own when first used.
    static void addPropertiesToRecursiveFlatString(const QStringList &keys);

    // The file extension of a kind's files ("cw7call" for "QCMKCall" …); empty for the base
    // class and for unknown names. classNameForFileExtension is its inverse.
    static QString fileExtensionForClassName(QStringView className);
    static QString classNameForFileExtension(QStringView extension);

    // The checked dictionary of a record file, as fromFile reads it; failures are logged as
    // "<className>: initWithContentsOfFile: …".
    static Expected<QVariantMap> contentsOfFile(const QString &path, const QString &className);
    // Whether every value has the type the record classes read under its key (any value passes
    // under other keys).
    static Status checkValues(const QVariantMap &dictionary);

protected:
    // A new record with this unique id (not empty).
    explicit QCMKRecord(const QString &uniqueId);

    // The value straight from the dictionary.
    QVariant storedValue(const QString &key) const { return dictionary().value(key); }
    // Stores without checks and without a modification stamp (initial values of a kind).
    void storeInitialValue(const QString &key, const QVariant &value);
    // "DIRECTION" as stored: absent or 0 is incoming, any other number outgoing.
    bool isOutgoing() const;

    // The summary a kind builds when none is stored; invalid for the base class.
    virtual QVariant builtSummary() const { return {}; }
    // The key under which the kind keeps the generic "DURATION".
    virtual QString durationKey() const { return kQCMKDurationProperty; }

    // A text of the table "QCMKStrings" (the key itself when the table lacks it).
    static QString localized(const QString &key);
    // The value read through valueForProperty as text, or the looked-up fallback when absent.
    QString textOr(const QString &key, const char *fallback) const;
    // A stored number of seconds as "%02d:%02d:%02d", or "%02d:%02d" without the seconds.
    static QString durationText(const QVariant &seconds, bool withSeconds);
    // A value as text, the way flattening and summaries show it.
    static QString describeValue(const QVariant &value);

    Status refuse(const QString &reason) const;

private:
    static Status checkValue(const QString &key, const QVariant &value);
    void stamp();
    static void flatten(const QVariant &value, const QStringList &keys, QString &out);
    static void flattenMap(const QVariantMap &map, const QStringList &keys, QString &out);
    const QVariantMap &dictionary() const
    {
        if (m_archived)
            unarchive();
        return m_record;
    }
    QVariantMap &mutableDictionary()
    {
        if (m_archived)
            unarchive();
        return m_record;
    }
    void unarchive() const;

    struct Archived
    {
        QString uniqueId;
        ArchivedForm form;
    };
    // Decoded on first use; the store's archive is the record's own until then.
    mutable QVariantMap m_record;
    mutable std::optional<Archived> m_archived;
    quint64 m_revision = 0;
    bool m_isInTransaction = false;
};

// Two record dictionaries by stored main date, then by "UID": -1, 0 or 1.
int QCMKCompareByMainDate(const QVariantMap &first, const QVariantMap &second);

// Sort helpers over unique ids: both records present compare (ties by the ids); a present
// record sorts before a missing one; two missing ones are equal.
int QCMKRecordCompareUsingUID(const QString &first, const QString &second,
                              const QHash<QString, std::shared_ptr<QCMKRecord>> &records);
int QCMKRecordDictionaryRepresentationCompareUsingUID(const QString &first, const QString &second,
                                                      const QHash<QString, QVariantMap> &records);
