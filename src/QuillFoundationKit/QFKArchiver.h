#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTimeZone>
#include <QVariant>

class QFKNode;

// Writes tree nodes into the stream of an archive (see Platform/Archive). Each node is written
// once, with the name of its class; a node met again is written as a reference to the first
// time, so that nodes held in several places (a list and an index, a parent's children) are
// shared again when read back with QFKUnarchiver. Use one archiver for one whole archive.
//
// Compact values, for records an archive holds by the thousand (tasks): counts and integers in
// as few bytes as they need, texts in UTF-8, and every distinct text and date of the archive
// written once and then named by its number. QFKUnarchiver reads them back with the decode
// operations of the same names, in the same order. They go into the same stream as what
// callers write through stream().
class QFKArchiver
{
public:
    explicit QFKArchiver(QDataStream &stream) : m_stream(stream) {}

    QDataStream &stream() { return m_stream; }

    // Dates in `zone` (the system's) are written as local dates, as those read back through
    // QFKUnarchiver::setLocalZone are.
    void setLocalZone(const QTimeZone &zone) { m_localZone = zone; }

    // Writes `node` (null allowed). A node whose class is not registered, or a tree deeper than
    // an archive may hold, sets the stream's status to WriteFailed.
    void encodeNode(const QFKNode *node);

    void encodeCount(quint64 count);
    void encodeInteger(qint64 value);
    // Keeps a null text apart from an empty one, and any UTF-16, valid or not.
    void encodeString(const QString &text);
    // Date, time of day and kind of time (local, UTC, offset); a date in a named time zone goes
    // whole, as QDataStream writes it. Any invalid date reads back as QDateTime().
    void encodeDateTime(const QDateTime &date);
    // Texts, dates, lists of texts, and lists and dictionaries of those compact; any other value
    // as QDataStream writes it. A value Archive::canEncode refuses sets WriteFailed.
    void encodeVariant(const QVariant &value);
    void encodeVariantMap(const QVariantMap &map);

    static constexpr int MaxDepth = 1000;

private:
    void appendCount(quint64 count);
    void appendString(const QString &text);
    void appendDateTime(const QDateTime &date);
    bool appendVariant(const QVariant &value, int depth);
    bool appendVariantMap(const QVariantMap &map, int depth);
    bool appendDataStreamForm(const QVariant &value);
    bool appendStreamed(const QVariant &value); // its length, then the QDataStream form
    void flush();

    struct DateKey
    {
        qint64 day;
        int msecs;
        int spec;
        int offset;
        friend bool operator==(const DateKey &, const DateKey &) = default;
        friend size_t qHash(const DateKey &key, size_t seed) { return qHashMulti(seed, key.day, key.msecs, key.spec, key.offset); }
    };

    QDataStream &m_stream;
    QHash<const QFKNode *, quint32> m_written;
    QHash<QString, quint32> m_classes;
    QHash<QString, quint32> m_strings;
    QHash<DateKey, quint32> m_dates;
    quint32 m_dateCount = 0; // new dates written, those in a named zone too
    QByteArray m_pending; // the bytes of one compact value, written to the stream at once
    int m_depth = 0;
    QTimeZone m_localZone;
};
