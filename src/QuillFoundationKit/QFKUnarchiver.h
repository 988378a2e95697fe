#pragma once

#include <QDataStream>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVariant>

#include <climits>
#include <memory>

class QBuffer;
class QFKNode;

// Reads back the nodes a QFKArchiver wrote, making each by the name of its class and sharing
// the nodes the archive shares. Anything unexpected (an unknown class, a reference to no node,
// a child with two parents, a loop, too deep a tree) sets the stream's status to
// ReadCorruptData, which makes Archive::read fail.
class QFKUnarchiver
{
public:
    explicit QFKUnarchiver(QDataStream &stream);
    ~QFKUnarchiver() { sync(); }
    QFKUnarchiver(const QFKUnarchiver &) = delete;
    QFKUnarchiver &operator=(const QFKUnarchiver &) = delete;

    // The stream, moved to where the values read so far end. Compact values are read straight
    // from the archive's bytes and the device is moved only when asked for here (or when the
    // unarchiver ends): once an unarchiver has read, read the stream only through this.
    QDataStream &stream()
    {
        sync();
        return m_stream;
    }
    QDataStream::Status status() const { return m_stream.status(); }

    // Local dates are read as dates in `zone` (the system's, looked up once by the caller) rather
    // than as local times, which the C library would convert looking at the system's zone file
    // for each one. QFKArchiver::setLocalZone writes them back as local dates.
    void setLocalZone(const QTimeZone &zone) { m_localZone = zone; }

    // The next node: null for a nil node, and null with the stream's status set when the
    // archive is damaged.
    std::shared_ptr<QFKNode> decodeNode();
    // The same as a number that nodeNumbered() answers while this unarchiver lives (-1 for a
    // nil node and for damage), so that a reader of many references can take their nodes in
    // the order they were read, which is the order they lie in memory.
    qsizetype decodeNodeNumber();
    const std::shared_ptr<QFKNode> &nodeNumbered(qsizetype number) const { return m_read.at(number); }

    // The compact values of QFKArchiver. Each answers false, with the stream's status set, when
    // the archive is damaged. They read the stream of an archive held in memory (a QDataStream
    // on a QByteArray, as Archive::read hands it over); on any other device they fail.
    bool decodeCount(quint64 &count);
    bool decodeInteger(qint64 &value);
    bool decodeString(QString &text);
    // A text as QDataStream writes and reads it (null, empty, or UTF-16 in the stream's byte
    // order), read straight from the archive's bytes without the device's per-read costs.
    bool decodeStreamString(QString &text);
    bool decodeStreamUInt32(quint32 &value);
    // The bytes left after the values read so far.
    qint64 bytesLeft();
    bool decodeDateTime(QDateTime &date);
    bool decodeVariant(QVariant &value);
    bool decodeVariantMap(QVariantMap &map);

    // How a node is written: its tag, then the class name and state, the number of the class
    // and the state, or the number of the node it repeats.
    enum Tag : quint8 { NilTag = 0, NodeTag = 1, ReferenceTag = 2, KnownClassNodeTag = 3 };

private:
    struct Cursor
    {
        const char *position = nullptr;
        const char *end = nullptr;
        bool pastEnd = false;
    };

    void sync();
    bool begin(Cursor &cursor);
    bool end(const Cursor &cursor, bool read);
    bool readCount(Cursor &cursor, quint64 &count);
    bool readString(Cursor &cursor, QString &text);
    // The text where it is kept (valid until the next text is read): copying it once is enough.
    bool readStringRef(Cursor &cursor, const QString *&text);
    bool readQuint32(Cursor &cursor, quint32 &value);
    bool readDateTime(Cursor &cursor, QDateTime &date);
    QDateTime localDate(QDate day, QTime time);
    bool readVariant(Cursor &cursor, QVariant &value, int depth);
    bool readVariantMap(Cursor &cursor, QVariantMap &map, int depth);
    bool readDataStreamForm(Cursor &cursor, QVariant &value);
    qsizetype fail();

    QDataStream &m_stream;
    QBuffer *m_buffer;
    // Where the last compact value ended while the device has not been moved there (null when
    // it has), and the end of the archive's bytes.
    const char *m_unsynced = nullptr;
    const char *m_end = nullptr;
    QList<std::shared_ptr<QFKNode>> m_read;
    QList<std::shared_ptr<QFKNode> (*)()> m_classes; // factories, in the order the archive names the classes; null when unknown
    QList<QString> m_strings;
    QList<QDateTime> m_dates;
    int m_depth = 0;
    QTimeZone m_localZone;
    // The local zone's offset from UTC in seconds on days it does not change, by Julian day;
    // NoSteadyOffset for days near a change. A local date of a steady day is made from its
    // instant, which costs Qt fewer zone lookups than making it from its local time.
    static constexpr int NoSteadyOffset = INT_MIN;
    QHash<qint64, int> m_dayOffsets;
    QDateTime m_localTemplate; // a date in the local zone, copied to make the next
};
