/*
 * Stores records in an archive file and later changes in a journal beside it. Reading an archive
 * of version 3 yields index values and byte ranges only; makeRecord turns a range into a record
 * whose dictionary readRecord decodes from the shared bytes. Writing runs the other way: encode
 * turns records into bytes while filling a StringTable, and writeEncoded puts that table ahead of
 * them, so both must use the same table. A random generation number ties a journal to its archive,
 * and readJournal ignores a journal that carries another number.
 */
#include "Kits/QuillComKit/QCMKRecordArchive.h"

#include "Platform/Archive.h"
#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKFax.h"
#include "QuillComKit/Classes/QCMKRecordFactory.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QtEndian>

#include <QScopeGuard>

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray ArchiveKind = QByteArrayLiteral("QCMKRecords");
// The version that writeEncoded writes; read also takes versions 1 and 2 through readers of their
// own.
constexpr quint32 ArchiveVersion = 3;
constexpr QByteArrayView JournalMagic("QCMKJRN1");
// The magic, then the generation, so the first change starts at byte 16.
constexpr qsizetype JournalHeaderSize = 8 + 8;
// A size and a checksum stand before each change: a change of 5 bytes takes 13 in the journal.
constexpr qsizetype ChangeHeaderSize = 4 + 4;
constexpr int MaxDepth = 32; // of lists and dictionaries inside a record

// ---------------------------------------------------------------------------------------------
// Version 3 layout. Numbers are little-endian; counts, lengths and table numbers are unsigned
// LEB128 ("varint"). A text is a varint v: v odd, the text numbered v >> 1 in the table; v even,
// v >> 1 bytes of UTF-8 follow.
//
// File payload: u64 generation; varint count of texts, each varint length + UTF-8; varint count
// of records, each a varint size + the record.
// Record: class name (text); i64 date; u8 incoming; unique id (text); varint count of people,
// each a text; the dictionary: varint count, each a key (text) and a value.
// Value: a tag byte, then what the tag says (see Tag).
//
// Journal: "QCMKJRN1", u64 generation of the file it extends; changes, each u32 size, u32 CRC-32
// of the change, then u8 1 and a record whose texts all stand inline, or u8 2 and a unique id.

enum Tag : quint8 {
    // These numbers are stored in files. Renumbering one would make existing archives and journals
    // decode as something else, so a new kind of value needs a number not yet used.
    Nil = 0,
    False = 1,
    True = 2,
    LongLong = 3, // zigzag varint
    Double = 4,   // 8 bytes
    Text = 5,
    UtcDate = 6, // i64 milliseconds since the epoch
    List = 7,
    Map = 8,
    TextList = 9,
    OwnUniqueId = 10, // the record's unique id again
    Bytes = 11,       // varint length, the bytes
    Int = 12,         // zigzag varint
    Streamed = 255,   // varint length, the QVariant as QDataStream writes it, for rarer types
};

// The first byte of a change in the journal, stored in the file like the tags above.
enum Change : quint8 { Stored = 1, Removed = 2 };

// Dates in UTC, whichever way they say so, are read back as Qt::UTC dates.
bool isUtc(const QDateTime &date)
{
    // An invalid date has no instant to store as milliseconds, so Writer::value has to stream it
    // instead.
    if (!date.isValid())
        return false;
    switch (date.timeSpec()) {
    case Qt::UTC:
        return true;
    case Qt::OffsetFromUTC:
        return date.offsetFromUtc() == 0;
    // Only the UTC zone itself passes. A zone whose offset merely happens to be zero, such as
    // Europe/London in winter, does not, and its dates are streamed.
    case Qt::TimeZone:
        return date.timeZone() == QTimeZone::utc();
    default:
        return false;
    }
}

// Collects encoded bytes in memory. Without a table every text is written inline, as the journal
// needs; with a table known texts become numbers; with `addTexts` as well, shared texts enter the
// table as they come up. The table is borrowed and must outlive the writer.
class Writer
{
public:
    explicit Writer(QCMKRecordArchive::StringTable *strings = nullptr, bool addTexts = false)
        : m_strings(strings), m_addTexts(addTexts)
    {
    }

    void byte(quint8 value) { m_bytes.append(char(value)); }
    // Writes seven bits per byte, lowest first, with the high bit set on each byte but the last:
    // 300 becomes AC 02. Ten bytes hold the longest case, as 64 bits need nine groups of seven and
    // one bit more.
    void varint(quint64 value)
    {
        char buffer[10];
        int size = 0;
        while (value >= 0x80) {
            buffer[size++] = char(quint8(value) | 0x80);
            value >>= 7;
        }
        buffer[size++] = char(value);
        m_bytes.append(buffer, size);
    }
    // The argument's type decides how many bytes are written, so callers pass or cast to the exact
    // type that Reader::fixed will read.
    void fixed(auto value)
    {
        const auto little = qToLittleEndian(value);
        m_bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
    }
    // The low bit of the length code stays 0, which marks the text as inline: "abc" is written as
    // 6, then its three bytes.
    void inlineText(const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        varint(quint64(utf8.size()) << 1);
        m_bytes.append(utf8);
    }
    // `shared`: a text that recurs (a key, a person, a class name), added to the table when
    // this writer adds texts; others are numbers only when the table has them already.
    void text(const QString &value, bool shared = false)
    {
        if (m_strings) {
            qint64 number = m_strings->find(value);
            if (number < 0 && shared && m_addTexts)
                number = m_strings->add(value);
            if (number >= 0) {
                // The low bit 1 marks a table number: text 5 is written as 11.
                varint((quint64(number) << 1) | 1);
                return;
            }
        }
        inlineText(value);
    }
    // Each case writes a tag that brings back the same QVariant type, which is why Int and
    // LongLong are kept apart although both are stored alike. `ownUniqueId` is null wherever the
    // value is not the record's own unique id; a case that leaves the switch ends in the streamed
    // form below.
    void value(const QVariant &value, const QString &ownUniqueId)
    {
        switch (value.metaType().id()) {
        case QMetaType::UnknownType:
            byte(Nil);
            return;
        case QMetaType::Bool:
            byte(value.toBool() ? True : False);
            return;
        case QMetaType::LongLong:
            byte(LongLong);
            zigzag(value.toLongLong());
            return;
        case QMetaType::Int:
            byte(Int);
            zigzag(value.toInt());
            return;
        case QMetaType::Double:
            byte(Double);
            // The bits are copied rather than converted, so negative zero and NaN come back as
            // they were.
            fixed(std::bit_cast<quint64>(value.toDouble()));
            return;
        case QMetaType::QString: {
            const QString text = value.toString();
            // The null test matters because Qt treats a null string as equal to an empty one.
            // Without it an empty text anywhere would be tagged OwnUniqueId, which the reader
            // refuses when it has no id to put there.
            if (!ownUniqueId.isNull() && text == ownUniqueId) {
                byte(OwnUniqueId);
            } else {
                byte(Text);
                this->text(text);
            }
            return;
        }
        case QMetaType::QDateTime: {
            const QDateTime date = value.toDateTime();
            if (isUtc(date)) {
                byte(UtcDate);
                fixed(qint64(date.toMSecsSinceEpoch()));
                return;
            }
            // A date in another zone goes on to the streamed form, since milliseconds alone would
            // lose the zone.
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            byte(Bytes);
            varint(quint64(bytes.size()));
            m_bytes.append(bytes);
            return;
        }
        case QMetaType::QStringList: {
            const QStringList texts = value.toStringList();
            byte(TextList);
            varint(quint64(texts.size()));
            for (const QString &text : texts)
                this->text(text);
            return;
        }
        case QMetaType::QVariantList: {
            const QVariantList list = value.toList();
            byte(List);
            varint(quint64(list.size()));
            // Nested values get a null id, and the reader does the same, so OwnUniqueId can stand
            // only directly under the unique id key of the record's own dictionary.
            for (const QVariant &item : list)
                this->value(item, QString());
            return;
        }
        case QMetaType::QVariantMap:
            byte(Map);
            map(value.toMap(), QString());
            return;
        default:
            break;
        }
        QByteArray streamed;
        QDataStream out(&streamed, QIODevice::WriteOnly);
        // Reader::value sets the same version. QDataStream may lay a type out differently from one
        // version to another, so the two must agree.
        out.setVersion(Archive::StreamVersion);
        out << value;
        byte(Streamed);
        // The length lets the reader confine the stream to its own bytes and check that it used
        // them up.
        varint(quint64(streamed.size()));
        m_bytes.append(streamed);
    }
    void map(const QVariantMap &map, const QString &ownUniqueId)
    {
        varint(quint64(map.size()));
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
            // Keys recur from record to record, so they may enter the table. Values do not add to
            // it, but use a number when their text is already there.
            text(entry.key(), true);
            value(entry.value(), entry.key() == kQCMKUIDProperty ? ownUniqueId : QString());
        }
    }
    // readIndex and readRecord read these fields in the same order, so a change here needs both
    // changed and a new archive version. The index values come first so that reading an archive
    // can stop before the dictionary.
    void record(const QCMKRecord &record)
    {
        const QCMKRecordArchive::IndexValues index = QCMKRecordArchive::indexValues(record);
        text(record.className(), true);
        fixed(index.date);
        byte(index.incoming ? 1 : 0);
        // Written inline even when there is a table, since an id belongs to one record and would
        // only swell the table. The dictionary below then points back to it with OwnUniqueId.
        inlineText(index.uniqueId);
        varint(quint64(index.people.size()));
        for (const QString &person : index.people)
            text(person, true);
        map(record.dictionaryRepresentation(), index.uniqueId);
    }
    QByteArray &bytes() { return m_bytes; }

private:
    // Maps numbers close to zero to short codes whatever their sign: 0, -1, 1, -2 become 0, 1, 2,
    // 3. The shift by 63 gives all ones for a negative number and zero otherwise.
    void zigzag(qint64 value) { varint((quint64(value) << 1) ^ quint64(value >> 63)); }

    QByteArray m_bytes;
    QCMKRecordArchive::StringTable *m_strings;
    bool m_addTexts;
};

// A cursor over bytes and a table that it only borrows; both must outlive it. Reads report false
// when the bytes run out or make no sense, and the position may have moved by then, so a caller
// gives up after the first failure. take is the exception: it checks nothing. Without a table a
// numbered text is a failure.
class Reader
{
public:
    Reader(QByteArrayView bytes, const QCMKRecordArchive::StringTable *strings) : m_bytes(bytes), m_strings(strings)
    {
    }

    bool atEnd() const { return m_at == m_bytes.size(); }
    qsizetype at() const { return m_at; }
    qsizetype left() const { return m_bytes.size() - m_at; }

    bool byte(quint8 &value)
    {
        if (left() < 1)
            return false;
        value = quint8(m_bytes[m_at++]);
        return true;
    }
    // At most ten bytes are read, at shifts 0 to 63; a tenth byte that still announces another one
    // is a failure, so a run of high bits cannot go on without end.
    bool varint(quint64 &value)
    {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            quint8 part = 0;
            if (!byte(part))
                return false;
            value |= quint64(part & 0x7f) << shift;
            if (!(part & 0x80))
                return true;
        }
        return false;
    }
    // A count of things each taking at least one byte.
    bool count(quint64 &value) { return varint(value) && value <= quint64(left()); }
    // The bytes can lie at any alignment, which the pointer form of qFromLittleEndian allows.
    template <typename T>
    bool fixed(T &value)
    {
        if (left() < qsizetype(sizeof(T)))
            return false;
        value = qFromLittleEndian<T>(m_bytes.data() + m_at);
        m_at += sizeof(T);
        return true;
    }
    bool skip(qsizetype size)
    {
        if (size < 0 || left() < size)
            return false;
        m_at += size;
        return true;
    }
    // The caller must have checked that 0 <= size <= left(). The result is a view into the same
    // bytes, not a copy.
    QByteArrayView take(qsizetype size)
    {
        const QByteArrayView taken = m_bytes.sliced(m_at, size);
        m_at += size;
        return taken;
    }
    // A text's number in the table, or -1 with the inline text's bytes.
    bool textReference(qint64 &number, QByteArrayView &utf8)
    {
        quint64 code = 0;
        if (!varint(code))
            return false;
        if (code & 1) {
            // The range is checked here, so text can index the table without a test of its own.
            if (!m_strings || (code >> 1) >= quint64(m_strings->texts.size()))
                return false;
            number = qint64(code >> 1);
            return true;
        }
        // Compared as unsigned before the cast, so that a huge length in a damaged file fails here
        // and does not reach take.
        if (quint64(left()) < (code >> 1))
            return false;
        number = -1;
        utf8 = take(qsizetype(code >> 1));
        return true;
    }
    bool text(QString &value)
    {
        qint64 number = -1;
        QByteArrayView utf8;
        if (!textReference(number, utf8))
            return false;
        value = number >= 0 ? m_strings->texts.at(number) : fromUtf8(utf8);
        return true;
    }
    // QString::fromUtf8, quicker for the short ASCII texts most are (unique ids).
    static QString fromUtf8(QByteArrayView utf8)
    {
        // Combining all bytes with OR keeps the high bit if a single one has it. A result below
        // 0x80 therefore means pure ASCII, where each byte is one UTF-16 unit and can just be
        // widened.
        const auto *bytes = reinterpret_cast<const uchar *>(utf8.data());
        uchar high = 0;
        for (qsizetype i = 0; i < utf8.size(); ++i)
            high |= bytes[i];
        if (high >= 0x80 || utf8.isEmpty())
            return QString::fromUtf8(utf8);
        QString text(utf8.size(), Qt::Uninitialized);
        char16_t *to = reinterpret_cast<char16_t *>(text.data());
        for (qsizetype i = 0; i < utf8.size(); ++i)
            to[i] = bytes[i];
        return text;
    }
    // `depth` counts the lists and maps around the value: an entry of the record's dictionary has
    // depth 0, an item of a list in it depth 1. Depth 33 fails, which keeps damaged bytes from
    // driving the recursion until the stack runs out.
    bool value(QVariant &value, const QString &ownUniqueId, int depth)
    {
        quint8 tag = 0;
        if (!byte(tag) || depth > MaxDepth)
            return false;
        switch (tag) {
        case Nil:
            value = QVariant();
            return true;
        case False:
        case True:
            value = tag == True;
            return true;
        case LongLong:
        case Int: {
            quint64 code = 0;
            if (!varint(code))
                return false;
            // Undoes zigzag: code 3 gives 1 ^ -1, which is -2.
            const qint64 number = qint64(code >> 1) ^ -qint64(code & 1);
            if (tag == Int) {
                // A number under the Int tag that does not fit an int is damage; casting it would
                // quietly give another number.
                if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
                    return false;
                value = int(number);
            } else {
                value = number;
            }
            return true;
        }
        case Double: {
            quint64 bits = 0;
            if (!fixed(bits))
                return false;
            value = std::bit_cast<double>(bits);
            return true;
        }
        case Text: {
            QString read;
            if (!text(read))
                return false;
            value = read;
            return true;
        }
        case OwnUniqueId:
            // A null id means that this place is not the record's own unique id, where the writer
            // does not use this tag.
            if (ownUniqueId.isNull())
                return false;
            value = ownUniqueId;
            return true;
        case UtcDate: {
            qint64 milliseconds = 0;
            if (!fixed(milliseconds))
                return false;
            value = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
            return true;
        }
        case Bytes: {
            quint64 size = 0;
            if (!varint(size) || size > quint64(left()))
                return false;
            // Copied, so that the value does not depend on the buffer being read.
            value = take(qsizetype(size)).toByteArray();
            return true;
        }
        case TextList: {
            quint64 size = 0;
            // count refuses more entries than there are bytes left, so a damaged number cannot
            // make the reserve below ask for memory out of proportion to the file.
            if (!count(size))
                return false;
            QStringList texts;
            texts.reserve(qsizetype(size));
            for (quint64 i = 0; i < size; ++i) {
                QString read;
                if (!text(read))
                    return false;
                texts.append(std::move(read));
            }
            value = texts;
            return true;
        }
        case List: {
            quint64 size = 0;
            if (!count(size))
                return false;
            QVariantList list;
            list.reserve(qsizetype(size));
            for (quint64 i = 0; i < size; ++i) {
                QVariant item;
                if (!this->value(item, QString(), depth + 1))
                    return false;
                list.append(std::move(item));
            }
            value = list;
            return true;
        }
        case Map: {
            QVariantMap read;
            if (!map(read, QString(), depth + 1))
                return false;
            value = read;
            return true;
        }
        case Streamed: {
            quint64 size = 0;
            if (!varint(size) || size > quint64(left()))
                return false;
            const QByteArrayView streamed = take(qsizetype(size));
            // Wraps the bytes without copying them; the wrapper lives only for this call, while
            // the bytes belong to the caller.
            const QByteArray raw = QByteArray::fromRawData(streamed.data(), streamed.size());
            QDataStream in(raw);
            in.setVersion(Archive::StreamVersion);
            // The value must fill its stated length exactly. Bytes left over mean that the length
            // or the value is damaged.
            return Archive::readValue(in, value) && in.status() == QDataStream::Ok && in.atEnd();
        }
        default:
            return false;
        }
    }
    bool map(QVariantMap &map, const QString &ownUniqueId, int depth)
    {
        quint64 size = 0;
        if (!count(size))
            return false;
        // Entries are added to whatever `map` holds, so callers pass an empty one. If a key occurs
        // twice, the later value replaces the earlier. After a failure the map may be partly
        // filled and is not to be used.
        for (quint64 i = 0; i < size; ++i) {
            QString key;
            QVariant read;
            if (!text(key) || !value(read, key == kQCMKUIDProperty ? ownUniqueId : QString(), depth))
                return false;
            map.insert(key, std::move(read));
        }
        return true;
    }

private:
    QByteArrayView m_bytes;
    const QCMKRecordArchive::StringTable *m_strings;
    qsizetype m_at = 0;
};

// A version 3 record's class name and dictionary (the store's reader of the forms it keeps).
Expected<std::pair<QString, QVariantMap>> readRecord(QByteArrayView bytes, const void *context)
{
    // `context` is the table that the record's form was kept with. It is null for a record from
    // the journal, whose texts are inline.
    Reader reader(bytes, static_cast<const QCMKRecordArchive::StringTable *>(context));
    std::pair<QString, QVariantMap> form;
    QString uniqueId;
    quint64 people = 0;
    // The date and the incoming byte serve the index only and are skipped. The unique id is
    // needed, because the dictionary may refer to it by OwnUniqueId.
    bool read = reader.text(form.first) && reader.skip(8 + 1) && reader.text(uniqueId) && reader.count(people);
    // The people are read just to get past them: their texts vary in length, so there is no fixed
    // distance to the dictionary.
    for (quint64 person = 0; read && person < people; ++person) {
        QString id;
        read = reader.text(id);
    }
    // Depth starts at 0 here, and the dictionary must end exactly where the record does.
    if (!read || !reader.map(form.second, uniqueId, 0) || !reader.atEnd())
        return Expected<std::pair<QString, QVariantMap>>::failure(QStringLiteral("its archived form is damaged"));
    return form;
}

// What a version 3 record is indexed by; false when damaged. `kindMatches` tells whether it is
// of the kind looked for (`kindNumber` in the table, or `kindUtf8` inline).
bool readIndex(Reader &reader, qint64 kindNumber, QByteArrayView kindUtf8, bool &kindMatches,
               QCMKRecordArchive::IndexValues &index)
{
    // Reads up to the dictionary and no further. Damage inside the dictionary therefore goes
    // unnoticed here and shows only when readRecord decodes it.
    qint64 number = -1;
    QByteArrayView utf8;
    quint8 incoming = 0;
    quint64 people = 0;
    if (!reader.textReference(number, utf8))
        return false;
    // Comparing numbers or raw bytes avoids building a string for each record. If the table lacks
    // the kind, `kindNumber` is -1 and no numbered name can match it, as table numbers start at 0.
    kindMatches = number >= 0 ? number == kindNumber : utf8 == kindUtf8;
    if (!reader.fixed(index.date) || !reader.byte(incoming) || !reader.text(index.uniqueId) || !reader.count(people))
        return false;
    index.incoming = incoming != 0;
    for (quint64 person = 0; person < people; ++person) {
        QString id;
        if (!reader.text(id))
            return false;
        // Keeps each person once, in the order of first mention, even if the stored list repeats
        // one.
        if (!index.people.contains(id))
            index.people.append(std::move(id));
    }
    return true;
}

// The class name of a version 3 record left out, for the log.
QString recordKind(QByteArrayView record, const QCMKRecordArchive::StringTable *strings)
{
    Reader reader(record, strings);
    QString name;
    return reader.text(name) ? name : QStringLiteral("?");
}

// LeftOut drops one record and lets reading go on; Damaged makes the whole read fail, since the
// bytes can no longer be relied on.
enum class Outcome { Added, LeftOut, Damaged };

// A record of a stored kind, made with its shared count in one allocation.
QCMKRecordPtr makeEmptyRecord(const QString &className)
{
    if (className == QCMKCall::ClassName)
        return std::make_shared<QCMKCall>(QVariantMap());
    if (className == QCMKChat::ClassName)
        return std::make_shared<QCMKChat>(QVariantMap());
    if (className == QCMKDocument::ClassName)
        return std::make_shared<QCMKDocument>(QVariantMap());
    if (className == QCMKFax::ClassName)
        return std::make_shared<QCMKFax>(QVariantMap());
    if (className == QCMKEmail::ClassName)
        return std::make_shared<QCMKEmail>(QVariantMap());
    return QCMKRecordPtr(QCMKRecordFactory::makeRecord(className, {}));
}

// Reads one version 3 record lying at [start, start + size) of `bytes` into `items`.
Outcome readRecordAt(const std::shared_ptr<const QByteArray> &bytes, qsizetype start, qsizetype size,
                     const QString &className, qint64 kindNumber, QByteArrayView kindUtf8,
                     const std::shared_ptr<QCMKRecordArchive::StringTable> &strings, const QString &path, int number,
                     QList<QCMKRecordArchive::Item> &items, bool makeRecord)
{
    // `start` counts from the beginning of the whole buffer, and so does the place handed to
    // keepArchivedForm below; the reader itself counts from the start of the record.
    const QByteArrayView record = QByteArrayView(*bytes).sliced(start, size);
    Reader reader(record, strings.get());
    QCMKRecordArchive::Item item;
    bool kindMatches = false;
    if (!readIndex(reader, kindNumber, kindUtf8, kindMatches, item.index))
        return Outcome::Damaged;
    QString problem;
    if (!kindMatches)
        problem = QStringLiteral("a record of the kind \"%1\"").arg(recordKind(record, strings.get()));
    else if (item.index.uniqueId.isEmpty())
        problem = QStringLiteral("a record without unique id");
    if (!problem.isEmpty()) {
        Log::line("QCMKRecordManager: %@: record %d left out: %@", path, number, problem);
        return Outcome::LeftOut;
    }
    // The journal asks for records at once. The archive does not: its items carry only index
    // values and a place, and makeRecord builds the record from these.
    if (makeRecord) {
        item.record = makeEmptyRecord(className);
        // The buffer and the table go along as shared pointers, because the form is decoded after
        // this function has returned.
        item.record->keepArchivedForm(item.index.uniqueId, {bytes, start, size, &readRecord, strings});
    }
    items.append(std::move(item));
    return Outcome::Added;
}

// ---------------------------------------------------------------------------------------------
// Versions 1 and 2

// The class name and dictionary of a QCMKRecord::encodeWithCoder form.
Expected<std::pair<QString, QVariantMap>> readForm(QByteArrayView bytes, const void *)
{
    // Wraps the bytes without a copy, for the length of this call.
    const QByteArray raw = QByteArray::fromRawData(bytes.data(), bytes.size());
    QDataStream in(raw);
    in.setVersion(Archive::StreamVersion);
    std::pair<QString, QVariantMap> form;
    // The form reaches to the end of its record, so anything after the dictionary means damage.
    if (!Archive::readName(in, form.first) || !Archive::readValueMap(in, form.second) || !in.atEnd())
        return Expected<std::pair<QString, QVariantMap>>::failure(QStringLiteral("its archived form is damaged"));
    return form;
}

// How an archived form of `className` starts (QDataStream's string: byte length, UTF-16BE).
QByteArray formStart(const QString &className)
{
    // Lets readVersion2 tell a record's kind by comparing bytes instead of decoding it. For a
    // class named "AB" the start is 00 00 00 04 00 41 00 42: four bytes of text, then the two
    // letters.
    QByteArray start;
    QDataStream out(&start, QIODevice::WriteOnly);
    out.setVersion(Archive::StreamVersion);
    out << className;
    return start;
}

// Decodes every record in full, because this layout has neither index values nor sizes to find a
// record by.
Expected<QCMKRecordArchive::Contents> readVersion1(const QString &path, const QString &className,
                                                   const Archive::Payload &payload)
{
    QCMKRecordArchive::Contents contents;
    const Status status = Archive::readFrom(payload, [&](QDataStream &in, quint32) {
        quint32 count = 0;
        in >> count;
        // The stream's status ends the loop once the bytes run out, however large the stored count
        // is; the return after the loop then reports the failure.
        for (quint32 index = 0; index < count && in.status() == QDataStream::Ok; ++index) {
            QString recordClass;
            QVariantMap dictionary;
            // With no size in front of a record, the start of the next one cannot be found after a
            // failure, so the whole read ends.
            if (!Archive::readName(in, recordClass) || !Archive::readValueMap(in, dictionary))
                return false;
            QString problem;
            // The first problem found is the one logged. Such a record has been read completely,
            // so the stream already stands at the next one and the loop can go on.
            if (recordClass != className)
                problem = QStringLiteral("a record of the kind \"%1\"").arg(recordClass);
            else if (const Status values = QCMKRecord::checkValues(dictionary); !values)
                problem = values.error();
            else if (dictionary.value(kQCMKUIDProperty).toString().isEmpty())
                problem = QStringLiteral("a record without unique id");
            if (!problem.isEmpty()) {
                Log::line("QCMKRecordManager: %@: record %d left out: %@", path, int(index), problem);
                ++contents.skipped;
                continue;
            }
            QCMKRecordPtr record(QCMKRecordFactory::makeRecord(recordClass, dictionary));
            // Worked out before the record is moved into the list, since the move empties the
            // pointer.
            QCMKRecordArchive::IndexValues values = QCMKRecordArchive::indexValues(*record);
            contents.records.append({std::move(record), std::move(values)});
        }
        return in.status() == QDataStream::Ok;
    }, path);
    if (!status)
        return Expected<QCMKRecordArchive::Contents>::failure(status.error());
    return contents;
}

// A version 2 payload: each record a u32 size; i64 date; u8 incoming; the unique id; u32 count of
// people, each an id (ids: u32 length, UTF-8); the encodeWithCoder form to the end.
Expected<QCMKRecordArchive::Contents> readVersion2(const QString &path, const QString &className,
                                                   const std::shared_ptr<const QByteArray> &bytes,
                                                   const Archive::Place &place)
{
    // Reads the index values of each record and keeps the form behind them undecoded, for readForm
    // to decode.
    QCMKRecordArchive::Contents contents;
    const auto damaged = [&path] {
        return Expected<QCMKRecordArchive::Contents>::failure(QStringLiteral("%1: archive content is damaged").arg(path));
    };
    const auto text = [](Reader &reader, QString &value) {
        quint32 length = 0;
        if (!reader.fixed(length) || reader.left() < qsizetype(length))
            return false;
        value = QString::fromUtf8(reader.take(qsizetype(length)));
        return true;
    };
    const QByteArray expectedStart = formStart(className);
    const QByteArrayView all = QByteArrayView(*bytes).sliced(place.offset, place.size);
    Reader payload(all, nullptr);
    quint32 count = 0;
    if (!payload.fixed(count))
        return damaged();
    for (quint32 index = 0; index < count; ++index) {
        quint32 size = 0;
        // Checking the size against what is left comes before take, which does not check for
        // itself.
        if (!payload.fixed(size) || payload.left() < qsizetype(size))
            return damaged();
        // Taken after the size has been read and before take moves on, so it is the place of the
        // entry's first byte in the whole buffer.
        const qsizetype start = place.offset + payload.at();
        const QByteArrayView entry = payload.take(qsizetype(size));
        Reader reader(entry, nullptr);
        QCMKRecordArchive::Item item;
        quint8 incoming = 0;
        quint32 people = 0;
        // Each person needs at least the four bytes of a length, so a count above the entry's own
        // size is plainly damaged.
        if (!reader.fixed(item.index.date) || !reader.byte(incoming) || !text(reader, item.index.uniqueId) ||
            !reader.fixed(people) || people > quint32(entry.size()))
            return damaged();
        item.index.incoming = incoming != 0;
        for (quint32 person = 0; person < people; ++person) {
            QString id;
            if (!text(reader, id))
                return damaged();
            if (!item.index.people.contains(id))
                item.index.people.append(std::move(id));
        }
        const QByteArrayView form = entry.sliced(reader.at());
        QString problem;
        // Only a form that starts differently is decoded, to name its kind or its damage in the
        // log. Either way just this record is left out, as its size still leads to the next.
        if (!form.startsWith(expectedStart)) {
            const Expected<std::pair<QString, QVariantMap>> other = readForm(form, nullptr);
            problem = other ? QStringLiteral("a record of the kind \"%1\"").arg(other.value().first) : other.error();
        } else if (item.index.uniqueId.isEmpty()) {
            problem = QStringLiteral("a record without unique id");
        }
        if (!problem.isEmpty()) {
            Log::line("QCMKRecordManager: %@: record %d left out: %@", path, int(index), problem);
            ++contents.skipped;
            continue;
        }
        item.record = QCMKRecordPtr(QCMKRecordFactory::makeRecord(className, {}));
        // `start` counts from the beginning of the buffer and the reader from that of the entry:
        // with an entry at 100 and 40 bytes of index values, the form lies at 140.
        item.record->keepArchivedForm(item.index.uniqueId, {bytes, start + reader.at(), form.size(), &readForm, {}});
        contents.records.append(std::move(item));
    }
    // Bytes after the last counted record mean that the count and the content disagree.
    if (!payload.atEnd())
        return damaged();
    return contents;
}

Expected<QByteArray> readWhole(const QString &path, qint64 maxSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Expected<QByteArray>::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > maxSize)
        return Expected<QByteArray>::failure(QStringLiteral("%1 is too large (%2 bytes)").arg(path).arg(size));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    // The buffer starts uninitialized, so a short read must fail; otherwise the tail would hold
    // arbitrary bytes.
    if (file.read(bytes.data(), size) != size)
        return Expected<QByteArray>::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

quint32 crc(QByteArrayView bytes)
{
    // The inner call with a null pointer returns zlib's starting value. The _z form takes a
    // size_t, so a large buffer needs no splitting.
    return quint32(crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.data()), size_t(bytes.size())));
}

} // namespace

// Looks texts up in a hash that is filled on demand. `m_numbered` says how many of `texts` the
// hash covers, so texts appended directly, as read does, are caught up at the next lookup. The
// call changes the hash although it is const, so two threads must not use one table at the same
// time.
qint64 QCMKRecordArchive::StringTable::find(const QString &text) const
{
    if (m_numbered < texts.size())
        m_numbers.reserve(texts.size());
    for (; m_numbered < texts.size(); ++m_numbered) {
        if (!m_numbers.contains(texts.at(m_numbered)))
            m_numbers.insert(texts.at(m_numbered), quint32(m_numbered)); // the first of a repeated text
    }
    const auto found = m_numbers.constFind(text);
    return found == m_numbers.cend() ? -1 : qint64(*found);
}

// Returns the old number for a known text, so repeated calls do not grow the table. The find has
// brought the hash up to date, which makes the new text the next one to count and lets
// `m_numbered` simply go up by one.
quint32 QCMKRecordArchive::StringTable::add(const QString &text)
{
    if (const qint64 found = find(text); found >= 0)
        return quint32(found);
    const auto number = quint32(texts.size());
    texts.append(text);
    m_numbers.insert(text, number);
    ++m_numbered;
    return number;
}

QCMKRecordArchive::IndexValues QCMKRecordArchive::indexValues(const QCMKRecord &record)
{
    IndexValues index;
    index.uniqueId = record.uniqueId();
    const QDateTime date = record.valueForProperty(kQCMKDateProperty).toDateTime();
    // A record without a valid date gets the smallest number there is, which sorts before any real
    // date.
    index.date = date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    QStringList people = record.valueForProperty(kQCMKRelatedPeopleProperty).toStringList();
    people.removeDuplicates();
    index.people = People(people.cbegin(), people.cend());
    // Direction 0 means incoming. A missing direction also converts to 0, so such a record counts
    // as incoming.
    index.incoming = record.valueForProperty(kQCMKDirectionProperty).toLongLong() == 0;
    return index;
}

Expected<QCMKRecordArchive::Contents> QCMKRecordArchive::read(const QString &path, const QString &className)
{
    Contents contents;
    // A file that does not exist is an archive without records, not a failure.
    if (!QFileInfo::exists(path))
        return contents;
    // Read rather than mapped: records decode from these bytes later, and a mapping of a file that
    // another program shortens in place would crash the program then.
    Expected<QByteArray> read = readWhole(path, Archive::DefaultMaxSize);
    if (!read)
        return Expected<Contents>::failure(read.error());
    auto bytes = std::make_shared<const QByteArray>(std::move(read.value()));
    const Expected<Archive::Place> place = Archive::locate(*bytes, ArchiveKind, ArchiveVersion);
    if (!place)
        return Expected<Contents>::failure(QStringLiteral("%1: %2").arg(path, place.error()));
    // Neither older version carries a generation or a table of texts. Version 1 is decoded at
    // once, so its contents have no need of the file's bytes.
    if (place.value().version == 1)
        return readVersion1(path, className, {1, bytes->sliced(place.value().offset, place.value().size)});
    if (place.value().version == 2) {
        Expected<Contents> older = readVersion2(path, className, bytes, place.value());
        if (older)
            older.value().bytes = std::move(bytes);
        return older;
    }

    const auto damaged = [&path] {
        return Expected<Contents>::failure(QStringLiteral("%1: archive content is damaged").arg(path));
    };
    // Places are kept relative to the whole file, while the reader counts from the start of the
    // payload; `base` is the difference between the two.
    const qsizetype base = place.value().offset;
    Reader payload(QByteArrayView(*bytes).sliced(base, place.value().size), nullptr);
    auto strings = std::make_shared<StringTable>();
    quint64 count = 0;
    if (!payload.fixed(contents.generation) || !payload.count(count))
        return damaged();
    strings->texts.reserve(qsizetype(count));
    for (quint64 index = 0; index < count; ++index) {
        quint64 length = 0;
        if (!payload.varint(length) || length > quint64(payload.left()))
            return damaged();
        // Appended directly and not through add: a number is a position in this list, so a
        // repeated text must keep its own place, or the numbers of those after it would shift.
        strings->texts.append(Reader::fromUtf8(payload.take(qsizetype(length))));
    }
    // `count` now holds the number of records.
    if (!payload.count(count))
        return damaged();
    // A plain search, once per file. StringTable::find would first put every text of the file into
    // its hash. The first match is taken, and -1 leaves only names written inline to match.
    const auto named = std::find(strings->texts.cbegin(), strings->texts.cend(), className);
    const qint64 kindNumber = named == strings->texts.cend() ? -1 : named - strings->texts.cbegin();
    const QByteArray kindUtf8 = className.toUtf8();
    contents.records.reserve(qsizetype(count));
    for (quint64 index = 0; index < count; ++index) {
        // The place of the size in front of the record. For a record of 200 bytes framed at 1000,
        // the size takes two bytes, `recordStart` is 1002 and the kept range is 1000 with 202
        // bytes.
        const qsizetype start = base + payload.at();
        quint64 size = 0;
        if (!payload.varint(size) || size > quint64(payload.left()))
            return damaged();
        const qsizetype recordStart = base + payload.at();
        // Cannot fail, as the size was compared with the bytes left just above.
        payload.skip(qsizetype(size));
        switch (readRecordAt(bytes, recordStart, qsizetype(size), className, kindNumber, kindUtf8, strings, path,
                             int(index), contents.records, false)) {
        case Outcome::Added:
            // The range includes the size in front, so its bytes have the shape that encode
            // returns and writeEncoded takes: an unchanged record can be copied over without
            // decoding, as long as the table keeps its numbers.
            contents.records.last().offset = start;
            contents.records.last().size = base + payload.at() - start;
            break;
        case Outcome::LeftOut:
            ++contents.skipped;
            break;
        case Outcome::Damaged:
            return damaged();
        }
    }
    if (!payload.atEnd())
        return damaged();
    contents.bytes = std::move(bytes);
    contents.strings = std::move(strings);
    return contents;
}

// `offset` and `size` must be a framed range, with the size in front, inside `bytes`, and
// `strings` the table that its numbers refer to. The frame is not checked again here. The
// dictionary stays encoded, so damage in it shows only when the record's form is read.
QCMKRecordPtr QCMKRecordArchive::makeRecord(const QString &className, const QString &uniqueId,
                                            const std::shared_ptr<const QByteArray> &bytes,
                                            const std::shared_ptr<StringTable> &strings, qsizetype offset,
                                            qsizetype size)
{
    // Past the size that frames the record.
    Reader frame(QByteArrayView(*bytes).sliced(offset, size), nullptr);
    quint64 recordSize = 0;
    frame.varint(recordSize);
    QCMKRecordPtr record = makeEmptyRecord(className);
    // The frame's own length comes off both ends of the sum: the range 1000 with 202 bytes, framed
    // by two, becomes 1002 with 200.
    record->keepArchivedForm(uniqueId, {bytes, offset + frame.at(), size - frame.at(), &readRecord, strings});
    return record;
}

// The body is built first because its size stands in front of it. Texts new to the table are
// added, so the table may be written only after the last record has been encoded.
QByteArray QCMKRecordArchive::encode(const QCMKRecord &record, StringTable &strings)
{
    Writer body(&strings, true);
    body.record(record);
    Writer framed;
    framed.varint(quint64(body.bytes().size()));
    framed.bytes().append(body.bytes());
    return framed.bytes();
}

Status QCMKRecordArchive::write(const QString &path, const QList<QCMKRecordPtr> &records)
{
    StringTable strings;
    QList<QByteArray> encoded;
    encoded.reserve(records.size());
    for (const QCMKRecordPtr &record : records)
        encoded.append(encode(*record, strings));
    // The views point into `encoded`, which must therefore stay alive and unchanged until the
    // write is done.
    const Expected<Written> written = writeEncoded(path, strings, QList<QByteArrayView>(encoded.cbegin(), encoded.cend()));
    if (!written)
        return Status::failure(written.error());
    // Removed only once the new archive is in place; after a failed write the old archive still
    // needs its journal. If the removal itself fails, the new generation makes readJournal ignore
    // what is left.
    QFile::remove(journalPath(path));
    return Status::success();
}

// Puts the table and records that are already encoded into a new archive. Every number inside the
// records must refer to this same table, whose texts are written in their present order.
Expected<QCMKRecordArchive::Written> QCMKRecordArchive::writeEncoded(const QString &path, const StringTable &strings,
                                                                     const QList<QByteArrayView> &encodedRecords)
{
    Written written;
    // Zero is drawn again, because readJournal takes generation 0 to mean that there is no journal
    // to read.
    do
        written.generation = QRandomGenerator::system()->generate64();
    while (written.generation == 0);
    Writer header;
    header.fixed(written.generation);
    header.varint(quint64(strings.texts.size()));
    for (const QString &text : strings.texts) {
        const QByteArray utf8 = text.toUtf8();
        header.varint(quint64(utf8.size()));
        header.bytes().append(utf8);
    }
    header.varint(quint64(encodedRecords.size()));
    // Laid out by hand: streaming the records into a growing buffer costs more than the rest.
    qsizetype size = header.bytes().size();
    for (QByteArrayView encoded : encodedRecords)
        size += encoded.size();
    QByteArray payload;
    // The size is known exactly by now, so the appends below do not reallocate.
    payload.reserve(size);
    payload.append(header.bytes());
    for (QByteArrayView encoded : encodedRecords)
        payload.append(encoded);
    const Status status = Archive::writePayload(path, ArchiveKind, ArchiveVersion, payload);
    if (!status)
        return Expected<Written>::failure(status.error());
    // Counted from the start of the payload, which is also what `bytes` holds, whereas read counts
    // from the start of the file. With a header of 500 bytes and a first record of 30, the records
    // start at 500 and 530.
    written.firstRecordOffset = header.bytes().size();
    written.bytes = std::make_shared<const QByteArray>(std::move(payload));
    return written;
}

// ---------------------------------------------------------------------------------------------
// Journal

QByteArray QCMKRecordArchive::journalStore(const QCMKRecord &record)
{
    // A writer without a table puts each text inline, so the change can be read on its own. The
    // archive's table is already on disk and could not take in a new text.
    Writer change;
    change.byte(Stored);
    change.record(record);
    return change.bytes();
}

QByteArray QCMKRecordArchive::journalRemoval(const QString &uniqueId)
{
    // For the id "abc" the change is 02 06 61 62 63: the kind, the length code, the id.
    Writer change;
    change.byte(Removed);
    change.inlineText(uniqueId);
    return change.bytes();
}

// Tells two kinds of bad content apart. A change that is incomplete or fails its checksum ends the
// reading, and those before it still count, as a write may have been interrupted there. A change
// whose checksum holds but whose content cannot be read was not cut short, so the whole journal
// fails.
Expected<QCMKRecordArchive::Journal> QCMKRecordArchive::readJournal(const QString &path, const QString &className,
                                                                    quint64 generation)
{
    Journal journal;
    if (generation == 0 || !QFileInfo::exists(path))
        return journal;
    Expected<QByteArray> read = readWhole(path, Archive::DefaultMaxSize);
    if (!read)
        return Expected<Journal>::failure(read.error());
    auto bytes = std::make_shared<const QByteArray>(std::move(read.value()));
    if (bytes->size() < JournalHeaderSize || !bytes->startsWith(JournalMagic))
        return Expected<Journal>::failure(QStringLiteral("%1: not a journal of records").arg(path));
    // Changes made to another archive must not be applied to this one, so the journal counts as
    // empty, which is no failure.
    if (qFromLittleEndian<quint64>(bytes->constData() + JournalMagic.size()) != generation) {
        Log::line("QCMKRecordManager: %@ was left by an earlier write of another file; it is ignored", path);
        return journal;
    }
    const QByteArray kindUtf8 = className.toUtf8();
    qsizetype at = JournalHeaderSize;
    for (int number = 0; at < bytes->size(); ++number) {
        if (bytes->size() - at < ChangeHeaderSize)
            break;
        const auto size = qsizetype(qFromLittleEndian<quint32>(bytes->constData() + at));
        const quint32 checksum = qFromLittleEndian<quint32>(bytes->constData() + at + 4);
        // A change has at least the byte for its kind. The size is compared with what remains
        // before the checksum runs over that range.
        if (size < 1 || bytes->size() - at - ChangeHeaderSize < size)
            break;
        const qsizetype start = at + ChangeHeaderSize;
        if (crc(QByteArrayView(*bytes).sliced(start, size)) != checksum)
            break;
        // Moves on only past a change whose checksum holds, so after the loop `at` is the length
        // of the intact part.
        at = start + size;
        if (bytes->at(start) == char(Removed)) {
            Reader reader(QByteArrayView(*bytes).sliced(start + 1, size - 1), nullptr);
            Item removal;
            removal.removed = true;
            if (!reader.text(removal.index.uniqueId) || !reader.atEnd())
                return Expected<Journal>::failure(QStringLiteral("%1: change %2 is damaged").arg(path).arg(number));
            journal.changes.append(std::move(removal));
            continue;
        }
        // Journal records name their kind inline, hence no table and the number -1. A record that
        // is merely left out has been logged and passed over, and the loop goes on after it.
        const Outcome outcome = bytes->at(start) != char(Stored)
                                    ? Outcome::Damaged
                                    : readRecordAt(bytes, start + 1, size - 1, className, -1, kindUtf8, nullptr, path,
                                                   number, journal.changes, true);
        if (outcome == Outcome::Damaged)
            return Expected<Journal>::failure(QStringLiteral("%1: change %2 is damaged").arg(path).arg(number));
    }
    // This is the size to hand to appendToJournal, which cuts the file there and so writes over a
    // broken tail. If 16 of 516 bytes are cut short, the size is 500.
    journal.size = at;
    journal.cutShort = at < bytes->size();
    if (journal.cutShort)
        Log::line("QCMKRecordManager: %@: the last %d bytes, a change cut short, are left out", path,
                  int(bytes->size() - at));
    return journal;
}

// Adds changes after the first `journalSize` bytes and returns the new size; 0 starts a new file
// with a header. On failure the old size stays valid: the next call with it cuts off whatever part
// of this write reached the file.
Expected<qint64> QCMKRecordArchive::appendToJournal(const QString &path, quint64 generation, qint64 journalSize,
                                                    const QList<QByteArray> &changes)
{
    QByteArray bytes;
    if (journalSize == 0) {
        bytes.append(JournalMagic.data(), JournalMagic.size());
        const quint64 little = qToLittleEndian(generation);
        bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
    }
    for (const QByteArray &change : changes) {
        // Two 32-bit numbers with no padding between them, laid out just as readJournal takes them
        // apart.
        const quint32 header[2] = {qToLittleEndian(quint32(change.size())), qToLittleEndian(crc(change))};
        bytes.append(reinterpret_cast<const char *>(header), sizeof header);
        bytes.append(change);
    }
    if (journalSize == 0) {
        // A new journal replaces any other whole, and reaches the disk before it counts.
        const Status written = AtomicFile::write(path, bytes);
        if (!written)
            return Expected<qint64>::failure(written.error());
        return qint64(bytes.size());
    }
    // Plain calls, so that each failure keeps the system's reason: a buffered file would lose it
    // when a full disk takes part of a write ("Unknown error").
    const auto failed = [&path](const QString &reason) {
        return Expected<qint64>::failure(QStringLiteral("cannot write %1: %2").arg(path, reason));
    };
    const auto systemReason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    // Without O_CREAT a journal that has vanished is an error, not a new file lacking its header.
    // O_NOFOLLOW refuses a symbolic link in the journal's place.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return failed(systemReason());
    // Closes the file on each of the returns below.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return failed(systemReason());
    // A shorter file has lost changes that were counted as written. Cutting it to `journalSize`
    // would lengthen it with zeros instead, and readJournal would stop at the first size of 0 and
    // drop what follows.
    if (st.st_size < journalSize)
        return failed(QStringLiteral("the journal holds %1 bytes, %2 were written").arg(st.st_size).arg(journalSize));
    // Removes the rest of an earlier failed write. Without this, remains longer than the new
    // changes would still stand behind them.
    if (::ftruncate(fd, off_t(journalSize)) != 0)
        return failed(systemReason());
    qint64 at = 0;
    while (at < bytes.size()) {
        // pwrite may take only part of the bytes, so `at` tracks how far it got and the next round
        // goes on from there. A signal that interrupts it before anything is written is no
        // failure, and the same part is tried again.
        const ssize_t written = ::pwrite(fd, bytes.constData() + at, size_t(bytes.size() - at), off_t(journalSize + at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return failed(written < 0 ? systemReason() : QStringLiteral("nothing more could be written"));
        at += written;
    }
    // The changes are flushed before the new size is returned, so a caller that goes by this size
    // counts only what was synced.
    if (::fdatasync(fd) != 0)
        return failed(systemReason());
    // With 500 bytes before and one change of 5 bytes, which takes 13, the new size is 513.
    return journalSize + bytes.size();
}
