#pragma once

#include <QDataStream>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVariant>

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

    QDataStream &stream() { return m_stream; }

    // Local dates are read as dates in `zone` (the system's, looked up once by the caller) rather
    // than as local times, which the C library would convert looking at the system's zone file
    // for each one. QFKArchiver::setLocalZone writes them back as local dates.
    void setLocalZone(const QTimeZone &zone) { m_localZone = zone; }

    // The next node: null for a nil node, and null with the stream's status set when the
    // archive is damaged.
    std::shared_ptr<QFKNode> decodeNode();

    // The compact values of QFKArchiver. Each answers false, with the stream's status set, when
    // the archive is damaged. They read the stream of an archive held in memory (a QDataStream
    // on a QByteArray, as Archive::read hands it over); on any other device they fail.
    bool decodeCount(quint64 &count);
    bool decodeInteger(qint64 &value);
    bool decodeString(QString &text);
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

    bool begin(Cursor &cursor);
    bool end(const Cursor &cursor, bool read);
    bool readCount(Cursor &cursor, quint64 &count);
    bool readString(Cursor &cursor, QString &text);
    // The text where it is kept (valid until the next text is read): copying it once is enough.
    bool readStringRef(Cursor &cursor, const QString *&text);
    bool readDateTime(Cursor &cursor, QDateTime &date);
    bool readVariant(Cursor &cursor, QVariant &value, int depth);
    bool readVariantMap(Cursor &cursor, QVariantMap &map, int depth);
    bool readDataStreamForm(Cursor &cursor, QVariant &value);
    std::shared_ptr<QFKNode> fail();

    QDataStream &m_stream;
    QBuffer *m_buffer;
    QList<std::shared_ptr<QFKNode>> m_read;
    QList<std::shared_ptr<QFKNode> (*)()> m_classes; // factories, in the order the archive names the classes; null when unknown
    QList<QString> m_strings;
    QList<QDateTime> m_dates;
    int m_depth = 0;
    QTimeZone m_localZone;
};
