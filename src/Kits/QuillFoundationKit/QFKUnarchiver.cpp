/*
 * Rebuilds nodes and compact values from an archive held in memory. A public decode call opens a
 * Cursor on the buffer with begin, lets the read functions advance it, and closes it with end,
 * which moves the stream on or records the error. Nodes, classes, texts and dates are each
 * numbered in the order they are first read, and later repeats name them by number. These tables
 * last as long as the object, so one unarchiver must read the whole archive in the order it was
 * written.
 */
#include "Kits/QuillFoundationKit/QFKUnarchiver.h"

#include "Kits/QuillFoundationKit/QFKArchiveForm.h"
#include "Kits/QuillFoundationKit/QFKArchiver.h"
#include "Kits/QuillFoundationKit/QFKNode.h"

#include "Platform/Archive.h"

#include <QBuffer>
#include <QStringList>
#include <QtEndian>

#include <map>

using namespace QFKArchiveForm;

namespace {

// The lowest bit holds the sign, so small negative numbers stay short: 0, 1, 2, 3 and 4 give 0,
// -1, 1, -2 and 2.
qint64 unzigzag(quint64 value)
{
    return qint64(value >> 1) ^ -qint64(value & 1);
}

} // namespace

QFKUnarchiver::QFKUnarchiver(QDataStream &stream)
    : m_stream(stream), m_buffer(qobject_cast<QBuffer *>(stream.device()))
{
}

std::shared_ptr<QFKNode> QFKUnarchiver::decodeNode()
{
    // The tag and the number after it are read straight from the archive's bytes (a reference
    // number as QDataStream writes a quint32); a class named in full goes through the stream.
    Cursor cursor;
    if (!begin(cursor))
        return nullptr;
    // An archive that ends where a tag is due is reported as ReadPastEnd, not as corrupt data.
    if (cursor.position == cursor.end) {
        cursor.pastEnd = true;
        end(cursor, false);
        return nullptr;
    }
    const auto tag = quint8(*cursor.position++);
    if (tag == NilTag) {
        end(cursor, true);
        return nullptr;
    }
    if (tag == ReferenceTag) {
        if (cursor.end - cursor.position < qsizetype(sizeof(quint32))) {
            cursor.pastEnd = true;
            end(cursor, false);
            return nullptr;
        }
        const quint32 index = m_stream.byteOrder() == QDataStream::BigEndian ? qFromBigEndian<quint32>(cursor.position)
                                                                             : qFromLittleEndian<quint32>(cursor.position);
        cursor.position += sizeof(quint32);
        end(cursor, true);
        // The node found may still be reading its own state, when a child refers back to a parent,
        // so its fields may not be filled in yet.
        return index < quint32(m_read.size()) ? m_read.at(index) : fail();
    }
    if ((tag != NodeTag && tag != KnownClassNodeTag) || m_depth >= QFKArchiver::MaxDepth)
        return fail();
    QFKNode::Factory factory = nullptr;
    if (tag == NodeTag) {
        // Moves the stream past the tag first; otherwise the class name would be read from the tag
        // itself.
        end(cursor, true);
        QString className;
        m_stream >> className;
        factory = QFKNode::nodeFactory(className);
        // Each class named in full takes the next number, so the third one is later known as 2.
        m_classes.append(factory);
    } else {
        quint64 number = 0;
        if (!end(cursor, readCount(cursor, number)))
            return nullptr;
        // Classes are numbered apart from nodes, so this number can't be looked up in m_read.
        if (number < quint64(m_classes.size()))
            factory = m_classes.at(qsizetype(number));
    }
    if (!factory)
        return fail(); // a class this program does not know
    std::shared_ptr<QFKNode> node = factory();
    // Numbered before its state is read, as the archiver numbered it before writing it.
    m_read.append(node);
    // Reading the state may call decodeNode again for child nodes; the depth counts these nested
    // calls, so a damaged archive can't exhaust the call stack.
    ++m_depth;
    const bool accepted = node->initWithCoder(*this);
    --m_depth;
    // The status is checked as well, since a node may accept its state without noticing that a
    // read failed.
    return accepted && m_stream.status() == QDataStream::Ok ? node : fail();
}

// QDataStream keeps the first error it is given, so a ReadPastEnd set deeper down is not replaced
// here.
std::shared_ptr<QFKNode> QFKUnarchiver::fail()
{
    m_stream.setStatus(QDataStream::ReadCorruptData);
    return nullptr;
}

bool QFKUnarchiver::decodeCount(quint64 &count)
{
    Cursor cursor;
    // The count is read before end is entered, and end takes the cursor by reference, so it sees
    // the new position and the pastEnd flag. The other decode functions rely on the same order.
    return begin(cursor) && end(cursor, readCount(cursor, count));
}

bool QFKUnarchiver::decodeInteger(qint64 &value)
{
    Cursor cursor;
    quint64 count = 0;
    // The caller's value is left unchanged on failure.
    if (!begin(cursor) || !end(cursor, readCount(cursor, count)))
        return false;
    value = unzigzag(count);
    return true;
}

bool QFKUnarchiver::decodeString(QString &text)
{
    Cursor cursor;
    return begin(cursor) && end(cursor, readString(cursor, text));
}

bool QFKUnarchiver::decodeDateTime(QDateTime &date)
{
    Cursor cursor;
    return begin(cursor) && end(cursor, readDateTime(cursor, date));
}

bool QFKUnarchiver::decodeVariant(QVariant &value)
{
    Cursor cursor;
    return begin(cursor) && end(cursor, readVariant(cursor, value, 0));
}

bool QFKUnarchiver::decodeVariantMap(QVariantMap &map)
{
    Cursor cursor;
    return begin(cursor) && end(cursor, readVariantMap(cursor, map, 0));
}

// Compact values are read straight from the archive's bytes, and the stream is moved past them.
bool QFKUnarchiver::begin(Cursor &cursor)
{
    // After a first error nothing more is read, so callers may check the result at the end of a
    // series of reads.
    if (m_stream.status() != QDataStream::Ok)
        return false;
    if (!m_buffer || !m_buffer->isReadable()) {
        m_stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    const QByteArray &data = m_buffer->data();
    // The cursor points into the buffer's own bytes, so the buffer must not change until end is
    // called.
    cursor.position = data.constData() + m_buffer->pos();
    cursor.end = data.constData() + data.size();
    return true;
}

bool QFKUnarchiver::end(const Cursor &cursor, bool read)
{
    if (!read) {
        // A read function that fails without setting pastEnd has met damaged data.
        m_stream.setStatus(cursor.pastEnd ? QDataStream::ReadPastEnd : QDataStream::ReadCorruptData);
        return false;
    }
    // Without this the next read, through the stream or a new cursor, would start at the same
    // bytes again.
    m_buffer->seek(cursor.position - m_buffer->data().constData());
    return true;
}

// Each byte carries seven bits, lowest first, and its high bit says that another follows: 0xAC
// 0x02 gives 44 + (2 << 7) = 300.
bool QFKUnarchiver::readCount(Cursor &cursor, quint64 &count)
{
    quint64 value = 0;
    for (int i = 0; i < MaxCountBytes; ++i) {
        if (cursor.position == cursor.end) {
            cursor.pastEnd = true;
            return false;
        }
        const auto byte = quint8(*cursor.position++);
        // The last byte allowed has room for a single bit, and it may not announce a further byte.
        if (i == MaxCountBytes - 1 && byte > 1)
            return false; // more than 64 bits
        value |= quint64(byte & 0x7f) << (7 * i);
        if (!(byte & 0x80)) {
            count = value;
            return true;
        }
    }
    return false;
}

bool QFKUnarchiver::readString(Cursor &cursor, QString &text)
{
    const QString *found = nullptr;
    if (!readStringRef(cursor, found))
        return false;
    text = *found;
    return true;
}

bool QFKUnarchiver::readStringRef(Cursor &cursor, const QString *&text)
{
    // A shared null text keeps a null string distinct from an empty one and takes no number in
    // m_strings.
    static const QString null;
    quint64 form = 0;
    if (!readCount(cursor, form))
        return false;
    if (form == NullString) {
        text = &null;
        return true;
    }
    // The number follows on from the form codes: FirstRepeatedString itself means text 0, the next
    // value text 1.
    if (form >= FirstRepeatedString) {
        if (form - FirstRepeatedString >= quint64(m_strings.size()))
            return false;
        text = &m_strings.at(qsizetype(form - FirstRepeatedString));
        return true;
    }
    quint64 length = 0;
    if (!readCount(cursor, length))
        return false;
    const quint64 available = quint64(cursor.end - cursor.position);
    // Length counts bytes for UTF-8 and 16-bit units for UTF-16. Testing it alone first also keeps
    // 2 * length from overflowing.
    if (length > available || (form == NewUtf16String && 2 * length > available)) {
        cursor.pastEnd = true;
        return false;
    }
    if (form == NewUtf8String) {
        m_strings.append(QString::fromUtf8(cursor.position, qsizetype(length)));
        cursor.position += length;
    } else {
        QString units(qsizetype(length), Qt::Uninitialized);
        // Units are stored low byte first whatever the machine: 0x41 0x00 gives U+0041. Joining
        // them by hand also avoids reading 16-bit values at odd addresses.
        for (qsizetype i = 0; i < qsizetype(length); ++i)
            units[i] = QChar(char16_t(quint8(cursor.position[2 * i]) | quint8(cursor.position[2 * i + 1]) << 8));
        cursor.position += 2 * length;
        m_strings.append(std::move(units));
    }
    text = &m_strings.last();
    return true;
}

bool QFKUnarchiver::readDateTime(Cursor &cursor, QDateTime &date)
{
    quint64 form = 0;
    if (!readCount(cursor, form))
        return false;
    if (form != NewDate) {
        // Repeated dates count from 1, so form 3 is the date at index 2.
        if (form - 1 >= quint64(m_dates.size()))
            return false;
        date = m_dates.at(qsizetype(form - 1));
        return true;
    }
    quint64 kind = 0;
    if (!readCount(cursor, kind))
        return false;
    if (kind == InvalidDate) {
        date = QDateTime();
    } else if (kind == DataStreamDate) {
        QVariant value;
        // The general form can hold a value of another type, which would otherwise turn silently
        // into an invalid date.
        if (!readDataStreamForm(cursor, value) || value.metaType().id() != QMetaType::QDateTime)
            return false;
        date = value.toDateTime();
    } else {
        quint64 day = 0;
        quint64 msecs = 0;
        quint64 offset = 0;
        // Only OffsetDate is followed by an offset. The milliseconds must lie within one day,
        // which also makes the conversion to int below lossless.
        if (kind > OffsetDate || !readCount(cursor, day) || !readCount(cursor, msecs)
            || (kind == OffsetDate && !readCount(cursor, offset)) || msecs >= quint64(MillisecondsPerDay))
            return false;
        // Day numbers are signed, since dates before the start of the Julian day count are
        // negative.
        const QDate calendarDay = QDate::fromJulianDay(unzigzag(day));
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(msecs));
        if (!calendarDay.isValid())
            return false;
        if (kind == LocalDate) {
            if (m_localZone.isValid())
                date = QDateTime(calendarDay, time, m_localZone);
            if (!date.isValid() || date.date() != calendarDay || date.time() != time) // no zone, or a time its clock skips
                date = QDateTime(calendarDay, time, Qt::LocalTime);
        } else if (kind == UtcDate)
            date = QDateTime(calendarDay, time, Qt::UTC);
        else
            date = QDateTime(calendarDay, time, Qt::OffsetFromUTC, int(unzigzag(offset)));
    }
    // Every new date is numbered, invalid ones too; skipping one would shift the numbers of all
    // later repeats.
    m_dates.append(date);
    return true;
}

bool QFKUnarchiver::readVariant(Cursor &cursor, QVariant &value, int depth)
{
    quint64 kind = 0;
    // Lists and maps come back here with a greater depth, so deeply nested data fails instead of
    // exhausting the call stack.
    if (depth >= QFKArchiver::MaxDepth || !readCount(cursor, kind))
        return false;
    switch (kind) {
    case NoValue:
        value = QVariant();
        return true;
    case StringValue: {
        const QString *text = nullptr;
        if (!readStringRef(cursor, text))
            return false;
        value = *text;
        return true;
    }
    case DateValue: {
        QDateTime date;
        if (!readDateTime(cursor, date))
            return false;
        value = date;
        return true;
    }
    case StringListValue: {
        quint64 count = 0;
        // Each text takes a byte at least, so a count beyond the bytes left is damage.
        if (!readCount(cursor, count) || count > quint64(cursor.end - cursor.position))
            return false;
        QStringList list;
        list.reserve(qsizetype(count));
        for (quint64 i = 0; i < count; ++i) {
            const QString *text = nullptr;
            if (!readStringRef(cursor, text))
                return false;
            list.append(*text);
        }
        value = list;
        return true;
    }
    case ListValue: {
        quint64 count = 0;
        // Each item takes at least one byte for its kind. The check also limits the memory
        // reserved below to what the archive's size can justify.
        if (!readCount(cursor, count) || count > quint64(cursor.end - cursor.position))
            return false;
        QVariantList list;
        list.reserve(qsizetype(count));
        for (quint64 i = 0; i < count; ++i) {
            QVariant item;
            if (!readVariant(cursor, item, depth + 1))
                return false;
            list.append(item);
        }
        value = list;
        return true;
    }
    case MapValue: {
        QVariantMap map;
        // The map hands this depth on to its values unchanged, so one map costs one level, like a
        // list.
        if (!readVariantMap(cursor, map, depth + 1))
            return false;
        value = map;
        return true;
    }
    case DataStreamValue:
        return readDataStreamForm(cursor, value);
    default:
        return false;
    }
}

bool QFKUnarchiver::readVariantMap(Cursor &cursor, QVariantMap &map, int depth)
{
    quint64 count = 0;
    // An entry takes at least two bytes, one for the key and one for the value, so a larger count
    // can't be right.
    if (!readCount(cursor, count) || count > quint64(cursor.end - cursor.position))
        return false;
    // Built in place and handed over whole: no value is copied.
    std::map<QString, QVariant> entries;
    // The end position is only a hint: a key out of order still lands in its place, more slowly,
    // and a key met twice keeps its last value.
    for (quint64 i = 0; i < count; ++i) {
        const QString *text = nullptr;
        if (!readStringRef(cursor, text))
            return false;
        // Copied before the value is read, because a new text in the value may grow m_strings and
        // leave the pointer dangling.
        QString key = *text;
        QVariant value;
        if (!readVariant(cursor, value, depth))
            return false;
        // Keys come in order: each goes at the end.
        entries.insert_or_assign(entries.cend(), std::move(key), std::move(value));
    }
    map = QVariantMap(std::move(entries));
    return true;
}

// Reads a value kept in QDataStream's own form behind its length in bytes, for kinds that have no
// compact form here.
bool QFKUnarchiver::readDataStreamForm(Cursor &cursor, QVariant &value)
{
    quint64 length = 0;
    if (!readCount(cursor, length))
        return false;
    if (length > quint64(cursor.end - cursor.position)) {
        cursor.pastEnd = true;
        return false;
    }
    // Wraps the archive's bytes without copying them, so they must stay in place while `in` is
    // used.
    const QByteArray bytes = QByteArray::fromRawData(cursor.position, qsizetype(length));
    QDataStream in(bytes);
    // The layout of Qt types depends on the stream version, so the inner stream must use that of
    // the archive.
    in.setVersion(m_stream.version());
    const bool read = Archive::readValue(in, value);
    cursor.position += length;
    // Bytes left over mean that the length and the value disagree, which counts as damage.
    return read && in.atEnd();
}
