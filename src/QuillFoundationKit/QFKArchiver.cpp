/*
 * Writes a graph of nodes and their values in a compact form in which nodes, class names, texts
 * and dates that occur again are replaced by numbers. encodeNode writes a tag and calls the node's
 * encodeWithCoder, which calls back into the encode methods here. Those collect bytes in m_pending
 * through the append methods and flush them to m_stream before returning, so packed bytes and
 * direct stream writes keep their order. The numbers follow order of first appearance, so a reader
 * must count the same way. An error sticks in the stream's status and stops further output.
 */
#include "QuillFoundationKit/QFKArchiver.h"

#include "QuillFoundationKit/QFKArchiveForm.h"
#include "QuillFoundationKit/QFKNode.h"
#include "QuillFoundationKit/QFKUnarchiver.h"
#include "Platform/Archive.h"

#include <QIODevice>
#include <QStringList>

using namespace QFKArchiveForm;

namespace {

quint64 zigzag(qint64 value)
{
    // The sign moves to the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3. The right shift yields all
    // ones for a negative value, which inverts the shifted bits.
    return (quint64(value) << 1) ^ quint64(value >> 63);
}

} // namespace

void QFKArchiver::encodeNode(const QFKNode *node)
{
    if (m_stream.status() != QDataStream::Ok)
        return;
    if (!node) {
        m_stream << quint8(QFKUnarchiver::NilTag);
        return;
    }
    // Nodes are told apart by address, not by content, so they have to stay alive while the
    // archive is being written.
    const auto seen = m_written.constFind(node);
    if (seen != m_written.cend()) {
        m_stream << quint8(QFKUnarchiver::ReferenceTag) << *seen;
        return;
    }
    const QString className = QFKNode::nodeClassName(*node);
    // Checked before the node gets a number or a tag. Too deep a nesting fails the archive instead
    // of exhausting the stack.
    if (className.isEmpty() || m_depth >= MaxDepth) {
        m_stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    // Registered before its contents are written, so a node that leads back to itself ends in a
    // reference and not in endless recursion. Numbers start at 0.
    m_written.insert(node, quint32(m_written.size()));
    // The class by name the first time, by number after.
    const auto knownClass = m_classes.constFind(className);
    if (knownClass == m_classes.cend()) {
        m_classes.insert(className, quint32(m_classes.size()));
        m_stream << quint8(QFKUnarchiver::NodeTag) << className;
    } else {
        m_stream << quint8(QFKUnarchiver::KnownClassNodeTag);
        encodeCount(*knownClass);
    }
    ++m_depth;
    node->encodeWithCoder(*this);
    --m_depth;
}

void QFKArchiver::encodeCount(quint64 count)
{
    appendCount(count);
    flush();
}

void QFKArchiver::encodeInteger(qint64 value)
{
    appendCount(zigzag(value));
    flush();
}

void QFKArchiver::encodeString(const QString &text)
{
    appendString(text);
    flush();
}

void QFKArchiver::encodeDateTime(const QDateTime &date)
{
    appendDateTime(date);
    flush();
}

void QFKArchiver::encodeVariant(const QVariant &value)
{
    // Part of the value may already be in m_pending; with the status set first, flush discards
    // those bytes.
    if (!appendVariant(value, 0))
        m_stream.setStatus(QDataStream::WriteFailed);
    flush();
}

void QFKArchiver::encodeVariantMap(const QVariantMap &map)
{
    if (!appendVariantMap(map, 0))
        m_stream.setStatus(QDataStream::WriteFailed);
    flush();
}

void QFKArchiver::appendCount(quint64 count)
{
    char bytes[MaxCountBytes];
    int size = 0;
    // Seven bits a round, with the high bit set while more follow: 300 becomes 0xAC 0x02. The loop
    // body runs at least once, so 0 still takes a byte; 64 bits need at most ten.
    do {
        const auto low = char(count & 0x7f);
        count >>= 7;
        bytes[size++] = count ? char(low | 0x80) : low;
    } while (count);
    m_pending.append(bytes, size);
}

void QFKArchiver::appendString(const QString &text)
{
    // Null is kept apart from empty here, because QString compares the two as equal; an empty text
    // goes on as a new text of length 0.
    if (text.isNull()) {
        appendCount(NullString);
        return;
    }
    const auto known = m_strings.constFind(text);
    if (known != m_strings.cend()) {
        // The first three numbers are the form marks, so the first text written is named by 3 and
        // the second by 4.
        appendCount(FirstRepeatedString + quint64(*known));
        return;
    }
    m_strings.insert(text, quint32(m_strings.size()));
    // The length that follows counts bytes in the UTF-8 form but code units in the UTF-16 form,
    // where each unit takes two bytes.
    if (text.isValidUtf16()) {
        const QByteArray utf8 = text.toUtf8();
        appendCount(NewUtf8String);
        appendCount(quint64(utf8.size()));
        m_pending.append(utf8);
    } else {
        // Lone surrogates have no UTF-8: the code units as they are, little-endian.
        appendCount(NewUtf16String);
        appendCount(quint64(text.size()));
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            m_pending.append(char(unit & 0xff));
            m_pending.append(char(unit >> 8));
        }
    }
}

void QFKArchiver::appendDateTime(const QDateTime &date)
{
    Qt::TimeSpec spec = date.timeSpec();
    if (spec == Qt::TimeZone && m_localZone.isValid() && date.timeZone() == m_localZone)
        spec = Qt::LocalTime; // its date and time of day are the local ones
    if (date.isValid() && spec == Qt::TimeZone) {
        // Not shared: its zone goes whole with it.
        appendCount(NewDate);
        appendCount(DataStreamDate);
        appendStreamed(date);
        // The date takes a number although it is not entered in m_dates, since it was written as
        // NewDate. Without this, later references would be off by one against a count of the new
        // dates.
        ++m_dateCount;
        return;
    }
    // The time spec and offset are part of the key, so equal clock readings in UTC and local time
    // stay separate. Invalid dates share one key, whose -2 is no Qt time spec.
    const DateKey key = date.isValid() ? DateKey{date.date().toJulianDay(), date.time().msecsSinceStartOfDay(), int(spec),
                                                 spec == Qt::OffsetFromUTC ? date.offsetFromUtc() : 0}
                                       : DateKey{0, 0, -2, 0};
    const auto known = m_dates.constFind(key);
    if (known != m_dates.cend()) {
        // Shifted by one because 0 is the mark for a new date.
        appendCount(1 + quint64(*known));
        return;
    }
    m_dates.insert(key, m_dateCount++);
    appendCount(NewDate);
    if (!date.isValid()) {
        appendCount(InvalidDate);
        return;
    }
    appendCount(spec == Qt::LocalTime ? LocalDate : spec == Qt::UTC ? UtcDate : OffsetDate);
    appendCount(zigzag(key.day));
    appendCount(quint64(key.msecs));
    if (spec == Qt::OffsetFromUTC)
        appendCount(zigzag(key.offset));
}

// Writes the kind, then the contents, and returns false when nesting reaches MaxDepth or a value
// cannot be streamed. Bytes appended before a failure stay in m_pending, so callers must pass the
// failure on.
bool QFKArchiver::appendVariant(const QVariant &value, int depth)
{
    if (depth >= MaxDepth)
        return false;
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        appendCount(NoValue);
        return true;
    case QMetaType::QString:
        appendCount(StringValue);
        appendString(value.toString());
        return true;
    case QMetaType::QDateTime:
        appendCount(DateValue);
        appendDateTime(value.toDateTime());
        return true;
    case QMetaType::QStringList: {
        const QStringList list = value.toStringList();
        appendCount(StringListValue);
        appendCount(quint64(list.size()));
        for (const QString &text : list)
            appendString(text);
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        appendCount(ListValue);
        appendCount(quint64(list.size()));
        for (const QVariant &item : list) {
            if (!appendVariant(item, depth + 1))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap:
        appendCount(MapValue);
        return appendVariantMap(value.toMap(), depth + 1);
    default:
        return appendDataStreamForm(value);
    }
}

bool QFKArchiver::appendVariantMap(const QVariantMap &map, int depth)
{
    appendCount(quint64(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        appendString(it.key());
        // The depth is passed unchanged because appendVariant already added one for the map.
        if (!appendVariant(it.value(), depth))
            return false;
    }
    return true;
}

bool QFKArchiver::appendDataStreamForm(const QVariant &value)
{
    // QDataStream writes a type it cannot stream without any error.
    if (!Archive::canEncode(value))
        return false;
    appendCount(DataStreamValue);
    return appendStreamed(value);
}

bool QFKArchiver::appendStreamed(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The inner stream uses the outer one's version, so the bytes have the layout a reader at that
    // version expects.
    out.setVersion(m_stream.version());
    out << value;
    // The length goes ahead of the bytes, which marks where the embedded value ends.
    appendCount(quint64(bytes.size()));
    m_pending.append(bytes);
    return out.status() == QDataStream::Ok;
}

void QFKArchiver::flush()
{
    if (m_stream.status() == QDataStream::Ok)
        m_stream.writeRawData(m_pending.constData(), int(m_pending.size()));
    // Emptied even when nothing was written, so bytes of a failed value never lead the next one.
    m_pending.resize(0);
}
