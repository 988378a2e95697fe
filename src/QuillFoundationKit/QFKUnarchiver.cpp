/*
 * Rebuilds nodes, and the counts, texts, dates and variants of their state, from an archive held
 * in memory. A decode call opens a Cursor with begin(), moves it through the private read
 * functions and closes it with end(), which records the new position or sets the stream's status;
 * once the status is set, begin() refuses further reads. Nodes, classes, texts and dates are kept
 * in lists whose positions are the numbers later references use, so values must be read in the
 * order they were written. decodeNodeNumber() recurses when a node's initWithCoder() reads child
 * nodes from this same unarchiver.
 */
#include "QuillFoundationKit/QFKUnarchiver.h"

#include "QuillFoundationKit/QFKArchiveForm.h"
#include "QuillFoundationKit/QFKArchiver.h"
#include "QuillFoundationKit/QFKNode.h"

#include "Platform/Archive.h"

#include <QBuffer>
#include <QStringList>
#include <QtEndian>

#include <map>

using namespace QFKArchiveForm;

namespace {

// The lowest bit holds the sign, so small negative numbers stay short: 0, 1, 2, 3 become 0, -1, 1,
// -2. For 3, the shift gives 1, and 1 ^ -1 is -2.
qint64 unzigzag(quint64 value)
{
    return qint64(value >> 1) ^ -qint64(value & 1);
}

} // namespace

// A device that is not a QBuffer leaves m_buffer null, and begin() then fails. The stream is held
// by reference and must outlive the unarchiver, whose destructor still moves the device.
QFKUnarchiver::QFKUnarchiver(QDataStream &stream)
    : m_stream(stream), m_buffer(qobject_cast<QBuffer *>(stream.device()))
{
}

std::shared_ptr<QFKNode> QFKUnarchiver::decodeNode()
{
    const qsizetype number = decodeNodeNumber();
    return number < 0 ? nullptr : m_read.at(number);
}

qsizetype QFKUnarchiver::decodeNodeNumber()
{
    // The tag and the number after it are read straight from the archive's bytes (a reference
    // number as QDataStream writes a quint32); a class named in full goes through the stream.
    Cursor cursor;
    if (!begin(cursor))
        return -1;
    // An archive that ends before a tag is reported as ReadPastEnd, not taken for a nil node,
    // though both answer -1; the status tells them apart.
    if (cursor.position == cursor.end) {
        cursor.pastEnd = true;
        end(cursor, false);
        return -1;
    }
    const auto tag = quint8(*cursor.position++);
    if (tag == NilTag) {
        end(cursor, true);
        return -1;
    }
    if (tag == ReferenceTag) {
        quint32 index = 0;
        if (!end(cursor, readQuint32(cursor, index)))
            return -1;
        // Nodes are numbered from 0 in the order their tags were met, so with three nodes made so
        // far only 0, 1 and 2 are accepted.
        return index < quint32(m_read.size()) ? qsizetype(index) : fail();
    }
    // The depth is checked before the node is made, which bounds the recursion through
    // initWithCoder() on a deeply nested archive.
    if ((tag != NodeTag && tag != KnownClassNodeTag) || m_depth >= QFKArchiver::MaxDepth)
        return fail();
    QFKNode::Factory factory = nullptr;
    if (tag == NodeTag) {
        // The position after the tag must be recorded first: stream() moves the device there, and
        // the class name is then read from the right byte.
        end(cursor, true);
        QString className;
        stream() >> className;
        factory = QFKNode::nodeFactory(className);
        // The class takes the next number, from 0, which a later KnownClassNodeTag gives instead
        // of the name.
        m_classes.append(factory);
    } else {
        quint64 number = 0;
        if (!end(cursor, readCount(cursor, number)))
            return -1;
        if (number < quint64(m_classes.size()))
            factory = m_classes.at(qsizetype(number));
    }
    if (!factory)
        return fail(); // a class this program does not know
    std::shared_ptr<QFKNode> node = factory();
    // Numbered before its state is read, as the archiver numbered it before writing it.
    const qsizetype number = m_read.size();
    // Children read by initWithCoder() append to m_read too, so the number is taken before the
    // append and stays this node's own, whatever its state adds.
    m_read.append(node);
    ++m_depth;
    const bool accepted = node->initWithCoder(*this);
    --m_depth;
    // A node that accepts its state still counts as damaged if a read inside it left the stream in
    // error.
    return accepted && m_stream.status() == QDataStream::Ok ? number : fail();
}

// Marks the archive as damaged and gives the -1 its callers return. QDataStream keeps the first
// error set, so an earlier ReadPastEnd is not replaced.
qsizetype QFKUnarchiver::fail()
{
    m_stream.setStatus(QDataStream::ReadCorruptData);
    return -1;
}

bool QFKUnarchiver::decodeCount(quint64 &count)
{
    Cursor cursor;
    // end() takes the cursor by reference, and the read in its argument runs before its body, so
    // it sees the position after the value. The other decode functions rely on this as well.
    return begin(cursor) && end(cursor, readCount(cursor, count));
}

bool QFKUnarchiver::decodeInteger(qint64 &value)
{
    Cursor cursor;
    quint64 count = 0;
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

bool QFKUnarchiver::decodeStreamString(QString &text)
{
    Cursor cursor;
    quint32 bytes = 0;
    if (!begin(cursor) || !end(cursor, readQuint32(cursor, bytes)))
        return false;
    // This length marks a null text, which is kept distinct from an empty one, whose length is 0.
    if (bytes == 0xffffffff) {
        text = QString();
        return true;
    }
    // The length counts bytes and each UTF-16 unit takes two, so an odd length cannot be a text; 6
    // bytes give 3 units.
    if (bytes & 1) {
        text.clear();
        m_stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    // Checked before the text is allocated, so a damaged length cannot ask for more memory than
    // the archive's own size justifies.
    if (bytes > quint64(cursor.end - cursor.position)) {
        text.clear();
        m_stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    const qsizetype length = qsizetype(bytes / 2);
    text = QString(length, Qt::Uninitialized);
    char16_t *units = reinterpret_cast<char16_t *>(text.data());
    if (m_stream.byteOrder() == QDataStream::BigEndian)
        qFromBigEndian<char16_t>(cursor.position, length, units);
    else
        qFromLittleEndian<char16_t>(cursor.position, length, units);
    cursor.position += bytes;
    return end(cursor, true);
}

bool QFKUnarchiver::decodeStreamUInt32(quint32 &value)
{
    Cursor cursor;
    return begin(cursor) && end(cursor, readQuint32(cursor, value));
}

// Consumes nothing, as the cursor is dropped without end(). It also answers 0 once the stream is
// in error, so 0 alone does not prove that the end was reached.
qint64 QFKUnarchiver::bytesLeft()
{
    Cursor cursor;
    return begin(cursor) ? cursor.end - cursor.position : 0;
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

// Compact values are read straight from the archive's bytes; the device is moved past them
// when the stream is next asked for.
bool QFKUnarchiver::begin(Cursor &cursor)
{
    if (m_stream.status() != QDataStream::Ok)
        return false;
    // The device lags behind while m_unsynced is set, so its own position must not be used here.
    // The pointers stay good only while the buffer's bytes are neither changed nor reallocated.
    if (m_unsynced) {
        cursor.position = m_unsynced;
        cursor.end = m_end;
        return true;
    }
    if (!m_buffer || !m_buffer->isReadable()) {
        m_stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    const QByteArray &data = m_buffer->data();
    cursor.position = data.constData() + m_buffer->pos();
    cursor.end = m_end = data.constData() + data.size();
    return true;
}

// On failure m_unsynced stays as it was, so the position does not move past a value that was only
// partly read.
bool QFKUnarchiver::end(const Cursor &cursor, bool read)
{
    if (!read) {
        m_stream.setStatus(cursor.pastEnd ? QDataStream::ReadPastEnd : QDataStream::ReadCorruptData);
        return false;
    }
    m_unsynced = cursor.position;
    return true;
}

void QFKUnarchiver::sync()
{
    if (!m_unsynced)
        return;
    m_buffer->seek(m_unsynced - m_buffer->data().constData());
    // Cleared because the caller may now read from the stream itself; the next begin() then starts
    // from wherever the device has got to.
    m_unsynced = nullptr;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: the bytes 0xAC 0x02
// give 44 + (2 << 7) = 300. The count is assigned only on success.
bool QFKUnarchiver::readCount(Cursor &cursor, quint64 &count)
{
    quint64 value = 0;
    for (int i = 0; i < MaxCountBytes; ++i) {
        if (cursor.position == cursor.end) {
            cursor.pastEnd = true;
            return false;
        }
        const auto byte = quint8(*cursor.position++);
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

bool QFKUnarchiver::readQuint32(Cursor &cursor, quint32 &value)
{
    // The bytes left are compared, rather than position + 4 with end, so no pointer beyond the
    // buffer is formed.
    if (cursor.end - cursor.position < qsizetype(sizeof(quint32))) {
        cursor.pastEnd = true;
        return false;
    }
    value = m_stream.byteOrder() == QDataStream::BigEndian ? qFromBigEndian<quint32>(cursor.position)
                                                           : qFromLittleEndian<quint32>(cursor.position);
    cursor.position += sizeof(quint32);
    return true;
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
    // Static, so that the pointer handed out for a null text stays valid after the return. Null
    // texts take no number in m_strings.
    static const QString null;
    quint64 form = 0;
    if (!readCount(cursor, form))
        return false;
    if (form == NullString) {
        text = &null;
        return true;
    }
    if (form >= FirstRepeatedString) {
        // The distance from FirstRepeatedString is the text's place in m_strings, so that form
        // itself names the first text read.
        if (form - FirstRepeatedString >= quint64(m_strings.size()))
            return false;
        text = &m_strings.at(qsizetype(form - FirstRepeatedString));
        return true;
    }
    quint64 length = 0;
    if (!readCount(cursor, length))
        return false;
    const quint64 available = quint64(cursor.end - cursor.position);
    // The length counts bytes for UTF-8 but 16-bit units for UTF-16, where 3 units need 6 bytes.
    // Testing it against the bytes left first keeps 2 * length from overflowing.
    if (length > available || (form == NewUtf16String && 2 * length > available)) {
        cursor.pastEnd = true;
        return false;
    }
    if (form == NewUtf8String) {
        m_strings.append(QString::fromUtf8(cursor.position, qsizetype(length)));
        cursor.position += length;
    } else {
        QString units(qsizetype(length), Qt::Uninitialized);
        // The units lie low byte first whatever the stream's byte order, so 0xE9 0x00 is U+00E9.
        // Joining bytes also needs no alignment of the position.
        for (qsizetype i = 0; i < qsizetype(length); ++i)
            units[i] = QChar(char16_t(quint8(cursor.position[2 * i]) | quint8(cursor.position[2 * i + 1]) << 8));
        cursor.position += 2 * length;
        m_strings.append(std::move(units));
    }
    // Points into m_strings, where the next append may move the texts; callers copy the text
    // before reading another.
    text = &m_strings.last();
    return true;
}

bool QFKUnarchiver::readDateTime(Cursor &cursor, QDateTime &date)
{
    quint64 form = 0;
    if (!readCount(cursor, form))
        return false;
    if (form != NewDate) {
        // A repeated date is written as its place in m_dates plus one, so form 3 answers
        // m_dates.at(2).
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
        if (!readDataStreamForm(cursor, value) || value.metaType().id() != QMetaType::QDateTime)
            return false;
        date = value.toDateTime();
    } else {
        quint64 day = 0;
        quint64 msecs = 0;
        quint64 offset = 0;
        // The offset is present only for OffsetDate and must be read just then, or what follows
        // would be misread. The bound on msecs also makes the cast to int below lossless.
        if (kind > OffsetDate || !readCount(cursor, day) || !readCount(cursor, msecs)
            || (kind == OffsetDate && !readCount(cursor, offset)) || msecs >= quint64(MillisecondsPerDay))
            return false;
        const QDate calendarDay = QDate::fromJulianDay(unzigzag(day));
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(msecs));
        if (!calendarDay.isValid())
            return false;
        if (kind == LocalDate) {
            if (m_localZone.isValid())
                date = localDate(calendarDay, time);
            if (!date.isValid() || date.date() != calendarDay || date.time() != time) // no zone, or a time its clock skips
                date = QDateTime(calendarDay, time, Qt::LocalTime);
        } else if (kind == UtcDate)
            date = QDateTime(calendarDay, time, Qt::UTC);
        else
            date = QDateTime(calendarDay, time, Qt::OffsetFromUTC, int(unzigzag(offset)));
    }
    // Each newly read date takes a number, an invalid one included; leaving one out would shift
    // the later repeats.
    m_dates.append(date);
    return true;
}

// Dates on the same day share one look at the zone, cached in m_dayOffsets. The cache is not keyed
// by zone, so the zone has to be set before the first local date is read.
QDateTime QFKUnarchiver::localDate(QDate day, QTime time)
{
    constexpr qint64 MSecsPerDay = 86400000;
    constexpr qint64 EpochJulianDay = 2440588;
    constexpr qint64 LastJulianDayOf9999 = 5373484;
    const qint64 julianDay = day.toJulianDay();
    // Qt applies no summer time to instants before 1970; far-off days are left to Qt whole.
    if (julianDay <= EpochJulianDay || julianDay > LastJulianDayOf9999)
        return QDateTime(day, time, m_localZone);
    // The local clock reading counted as if it were UTC: one second into Julian day 2440589 gives
    // 86400000 + 1000. Subtracting the zone's offset later turns it into the real instant.
    const qint64 localMSecs = (julianDay - EpochJulianDay) * MSecsPerDay + time.msecsSinceStartOfDay();
    const auto offset = m_dayOffsets.constFind(julianDay);
    if (offset == m_dayOffsets.cend()) {
        // The day's first date is made from its local time; the day is steady when the zone
        // has that date's offset from a day before the day to a day after it.
        const QDateTime first(day, time, m_localZone);
        int steady = NoSteadyOffset;
        if (first.isValid()) {
            const int seconds = first.offsetFromUtc();
            // The instant of local midnight. At an offset of 7200 seconds, day 2440590 starts at
            // 172800000 - 7200000 = 165600000.
            const qint64 dayStart = localMSecs - time.msecsSinceStartOfDay() - seconds * qint64(1000);
            const auto offsetAt = [this](qint64 instant) {
                return m_localZone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(instant, Qt::UTC));
            };
            if (offsetAt(dayStart - MSecsPerDay) == seconds && offsetAt(dayStart + 2 * MSecsPerDay) == seconds) {
                steady = seconds;
                if (!m_localTemplate.isValid())
                    m_localTemplate = first;
            }
        }
        // Unsteady days are stored too, so later dates on them go straight to Qt without probing
        // the zone again.
        m_dayOffsets.insert(julianDay, steady);
        return first;
    }
    if (*offset == NoSteadyOffset)
        return QDateTime(day, time, m_localZone);
    // A steady offset is stored only after the template has been set, so the copy is a valid date
    // in the zone and just needs its instant changed.
    QDateTime date = m_localTemplate;
    date.setMSecsSinceEpoch(localMSecs - *offset * qint64(1000));
    // The result is used only if it reads back as the requested day and time; otherwise Qt makes
    // the date from its local time.
    return date.date() == day && date.time() == time ? date : QDateTime(day, time, m_localZone);
}

bool QFKUnarchiver::readVariant(Cursor &cursor, QVariant &value, int depth)
{
    quint64 kind = 0;
    // Lists and maps pass depth + 1 for what they hold, so nesting ends in failure at MaxDepth
    // instead of exhausting the stack.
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
    if (!readCount(cursor, count) || count > quint64(cursor.end - cursor.position))
        return false;
    // Built in place and handed over whole: no value is copied.
    std::map<QString, QVariant> entries;
    // The key is copied before its value is read, because reading the value may append to
    // m_strings and invalidate the pointer. A key that comes twice keeps its last value.
    for (quint64 i = 0; i < count; ++i) {
        const QString *text = nullptr;
        if (!readStringRef(cursor, text))
            return false;
        QString key = *text;
        QVariant value;
        if (!readVariant(cursor, value, depth))
            return false;
        // Keys come in order: each goes at the end.
        entries.insert_or_assign(entries.cend(), std::move(key), std::move(value));
    }
    // Assigned only after every entry was read, so a failure leaves the caller's map as it was.
    map = QVariantMap(std::move(entries));
    return true;
}

bool QFKUnarchiver::readDataStreamForm(Cursor &cursor, QVariant &value)
{
    quint64 length = 0;
    if (!readCount(cursor, length))
        return false;
    if (length > quint64(cursor.end - cursor.position)) {
        cursor.pastEnd = true;
        return false;
    }
    // Wraps the archive's bytes without copying them, which is enough because the array and its
    // stream last only for this call.
    const QByteArray bytes = QByteArray::fromRawData(cursor.position, qsizetype(length));
    QDataStream in(bytes);
    in.setVersion(m_stream.version());
    const bool read = Archive::readValue(in, value);
    cursor.position += length;
    // Bytes left over count as damage: the value must fill the stated length exactly.
    return read && in.atEnd();
}
