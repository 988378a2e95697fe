#include "Kits/QuillContactKit/QCKRecordCodec.h"

#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKSearchElement.h"
#include "Kits/QuillContactKit/QCKSmartGroup.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QReadWriteLock>
#include <QVarLengthArray>
#include <QVariantList>
#include <QVariantMap>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string>

// Layout of the blobs (all integers are LEB128 varints, signed ones zigzag-coded, texts UTF-8
// with their length first):
//   properties: format byte 3 (1 and 2 as written before), count, then per property its name
//     and a value; a name is numbered in PropertyNames in format 3, a text in format 1, numbered
//     as first in format 2;
//   numbered text: a number, 0 for a text that follows (its length, its bytes), n above for the
//     table's text n - 1, so that a table may grow. Numbered as first: below the size the table
//     had then (FirstNumberedNames, FirstNumberedKeys), that text; above, a text of that many
//     bytes more follows;
//   value: a tag byte, then 1 text, 2 integer, 3 real (8 bytes little-endian), 4 date (ms since
//     the epoch, UTC), 5 data (length, bytes), 6 dictionary (count, key and value each),
//     7 multi-value (primary identifier, count, identifier, label and value each), 8 multi-value
//     whose identifiers are all sixteen upper-case hex digits, as most are (the index of the
//     primary entry, count, then per entry the 8 bytes its identifier's digits stand for, big-endian,
//     its label and value), 10 dictionary whose keys are numbered in DictionaryKeys (count, key
//     and value each), 9 the same as written before, its keys numbered as first;
//   group relations: format byte 1, member ids, subgroup ids (each a count and texts);
//   smart group relations: format byte 1, an element: tag 1 property (property, label, key,
//     value or tag 0, comparison) or tag 2 conjunction (conjunction, count, elements).
// The names, the flags and the organisation of persons are in columns of their own.

namespace {

constexpr char FormatVersion = 1;            // of relations, and of properties as written first
constexpr char FirstNumberedNamesFormat = 2; // of properties as written before
constexpr char NumberedNamesFormat = 3;      // of properties
constexpr int MaxElementDepth = 32;
constexpr qsizetype FewNames = 16;

enum Tag : quint8 {
    None = 0, Text = 1, Integer = 2, Real = 3, Date = 4, Data = 5, Dictionary = 6, Multi = 7, HexMulti = 8,
    FirstKeyedDictionary = 9, KeyedDictionary = 10
};
enum ElementTag : quint8 { PropertyElement = 1, ConjunctionElement = 2 };

const QString MultiEntriesKey = QStringLiteral("QCKMultiValueEntries");
const QString MultiPrimaryKey = QStringLiteral("QCKMultiValuePrimary");
const QString EntryIdentifierKey = QStringLiteral("identifier");
const QString EntryLabelKey = QStringLiteral("label");
const QString EntryValueKey = QStringLiteral("value");

// Writes a varint at `out`, answering where it ends (at most ten bytes).
char *putVarint(char *out, quint64 value)
{
    while (value >= 0x80) {
        *out++ = char(value | 0x80);
        value >>= 7;
    }
    *out++ = char(value);
    return out;
}

constexpr qsizetype HexIdentifierDigits = 16;
constexpr qsizetype HexIdentifierBytes = 8;
const char HexDigits[] = "0123456789ABCDEF";

// The bits an identifier of sixteen upper-case hex digits stands for; none for any other text.
std::optional<quint64> hexIdentifierBits(QStringView identifier)
{
    if (identifier.size() != HexIdentifierDigits)
        return std::nullopt;
    quint64 bits = 0;
    for (const QChar c : identifier) {
        const char16_t u = c.unicode();
        const int digit = u >= u'0' && u <= u'9' ? u - u'0' : u >= u'A' && u <= u'F' ? u - u'A' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        bits = bits << 4 | quint64(digit);
    }
    return bits;
}

// Texts numbered in stored forms: the program's property names, as names of properties, and the
// keys of addresses, as keys of numbered dictionaries. The numbers are in stored books: new texts
// go at the end of a table, and none is ever moved, removed or respelled.
const QString *const PropertyNames[] = {
    &kABUIDProperty, &kABGroupNameProperty, &kABFirstNameProperty, &kABLastNameProperty, &kABMiddleNameProperty,
    &kABFirstNamePhoneticProperty, &kABLastNamePhoneticProperty, &kABMiddleNamePhoneticProperty, &kABTitleProperty,
    &kABSuffixProperty, &kABNicknameProperty, &kABMaidenNameProperty, &kABOrganizationProperty, &kABDepartmentProperty,
    &kABJobTitleProperty, &kABBirthdayProperty, &kABNoteProperty, &kABHomePageProperty, &kABURLsProperty, &kABEmailProperty,
    &kABPhoneProperty, &kABAddressProperty, &kABAIMInstantProperty, &kABICQInstantProperty, &kABMSNInstantProperty,
    &kABYahooInstantProperty, &kABJabberInstantProperty, &kABRelatedNamesProperty, &kABOtherDatesProperty,
    &kQCKHomepageWorkProperty, &kQCKUnitTwoProperty, &kQCKUnitThreeProperty, &kQCKCategoryProperty, &kQCKIndustryProperty,
    &kQCKDivisionProperty, &kQCKEmployeesProperty, &kQCKStockProperty, &kQCKTerritoryProperty, &kQCKRegionProperty,
    &kQCKSicProperty, &kQCKAPEProperty, &kQCKBankNumberProperty, &kQCKVATNumberProperty, &kQCKCustomerNumberProperty,
    &kQCKImageDataProperty, &kQCKVCardExtrasProperty, &kABPersonFlags};
const QString *const DictionaryKeys[] = {&kABAddressStreetKey,  &kABAddressCityKey,        &kABAddressStateKey,
                                         &kABAddressZIPKey,     &kABAddressCountryKey,     &kABAddressCountryCodeKey,
                                         &kQCKAddressExtensionKey, &kQCKAddressPostalBoxKey};
// The sizes of the tables when forms numbering against them were written (format 2, tag 9): a
// number at or above them is the length of a text written out, whatever the tables hold now.
constexpr quint64 FirstNumberedNames = 47;
constexpr quint64 FirstNumberedKeys = 8;
static_assert(std::size(PropertyNames) >= FirstNumberedNames && std::size(DictionaryKeys) >= FirstNumberedKeys);

struct NumberedTexts
{
    std::vector<const QString *> texts;
    std::vector<QByteArray> utf8;
    std::vector<QString> added; // by a test, after the program's own
};

NumberedTexts numberedTexts(const QString *const *texts, size_t count, const QStringList &added = {})
{
    NumberedTexts numbered;
    numbered.added.assign(added.cbegin(), added.cend());
    for (size_t i = 0; i < count; ++i)
        numbered.texts.push_back(texts[i]);
    for (const QString &text : numbered.added)
        numbered.texts.push_back(&text);
    for (const QString *text : numbered.texts)
        numbered.utf8.push_back(text->toUtf8());
    return numbered;
}

NumberedTexts &propertyNamesTable()
{
    static NumberedTexts names = numberedTexts(PropertyNames, std::size(PropertyNames));
    return names;
}

NumberedTexts &dictionaryKeysTable()
{
    static NumberedTexts keys = numberedTexts(DictionaryKeys, std::size(DictionaryKeys));
    return keys;
}

const NumberedTexts &propertyNames()
{
    return propertyNamesTable();
}

const NumberedTexts &dictionaryKeys()
{
    return dictionaryKeysTable();
}

// The identifier back from its 8 stored bytes.
QString hexIdentifier(QByteArrayView stored)
{
    const quint64 bits = qFromBigEndian<quint64>(stored.data());
    QString identifier(HexIdentifierDigits, Qt::Uninitialized);
    QChar *out = identifier.data();
    for (qsizetype i = 0; i < HexIdentifierDigits; ++i)
        out[i] = QLatin1Char(HexDigits[(bits >> (60 - 4 * i)) & 15]);
    return identifier;
}

class Writer
{
public:
    Writer() : m_out(m_own) {}
    // Appends to `out` rather than to a buffer of its own (a std::string: its appends are inline).
    explicit Writer(std::string &out) : m_out(out) {}
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void byte(quint8 value) { m_out.push_back(char(value)); }
    void varint(quint64 value)
    {
        const size_t start = m_out.size();
        m_out.resize(start + 10);
        m_out.resize(size_t(putVarint(m_out.data() + start, value) - m_out.data()));
    }
    void integer(qint64 value) { varint((quint64(value) << 1) ^ quint64(value >> 63)); }
    void bytes(QByteArrayView data)
    {
        varint(quint64(data.size()));
        m_out.append(data.data(), size_t(data.size()));
    }
    void text(QStringView value)
    {
        // Most texts are ASCII: narrowed as they are written, rather than converted into a copy.
        const size_t start = m_out.size();
        m_out.resize(start + 10 + size_t(value.size()));
        char *out = putVarint(m_out.data() + start, quint64(value.size()));
        for (const QChar c : value) {
            if (c.unicode() >= 0x80) {
                m_out.resize(start);
                bytes(value.toUtf8());
                return;
            }
            *out++ = char(c.unicode());
        }
        m_out.resize(size_t(out - m_out.data()));
    }
    void hexIdentifier(quint64 bits)
    {
        char buffer[HexIdentifierBytes];
        qToBigEndian(bits, buffer);
        m_out.append(buffer, HexIdentifierBytes);
    }
    void real(double value)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        char buffer[8];
        qToLittleEndian(bits, buffer);
        m_out.append(buffer, 8);
    }
    // A text of `numbered`: its number past 0, or 0 and the text.
    void numbered(const QString &text, const NumberedTexts &numbered)
    {
        // Mostly the program's own constants, or copies sharing their characters.
        const quint64 count = numbered.texts.size();
        for (quint64 i = 0; i < count; ++i) {
            if (numbered.texts[i]->constData() == text.constData() && numbered.texts[i]->size() == text.size())
                return varint(i + 1);
        }
        for (quint64 i = 0; i < count; ++i) {
            if (*numbered.texts[i] == text)
                return varint(i + 1);
        }
        byte(0);
        this->text(text);
    }
    void texts(const QStringList &values)
    {
        varint(quint64(values.size()));
        for (const QString &value : values)
            text(value);
    }

    void value(const QVariant &value)
    {
        switch (value.metaType().id()) {
        case QMetaType::QString:
            byte(Text);
            text(value.toString());
            return;
        case QMetaType::LongLong:
            byte(Integer);
            integer(value.toLongLong());
            return;
        case QMetaType::Double:
            byte(Real);
            real(value.toDouble());
            return;
        case QMetaType::QDateTime:
            byte(Date);
            integer(value.toDateTime().toMSecsSinceEpoch());
            return;
        case QMetaType::QByteArray:
            byte(Data);
            bytes(value.toByteArray());
            return;
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            byte(KeyedDictionary);
            varint(quint64(map.size()));
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                numbered(it.key(), dictionaryKeys());
                this->value(it.value());
            }
            return;
        }
        default:
            break;
        }
        if (value.metaType() == QMetaType::fromType<QCKMultiValue>()) {
            const QCKMultiValue multi = value.value<QCKMultiValue>();
            if (hexMulti(multi))
                return;
            byte(Multi);
            text(multi.primaryIdentifier());
            varint(quint64(multi.count()));
            for (int i = 0; i < multi.count(); ++i) {
                text(multi.identifierAtIndex(i));
                text(multi.labelAtIndex(i));
                this->value(multi.valueAtIndex(i));
            }
            return;
        }
        byte(None); // values are normalised when set: nothing else reaches here
    }

    // Writes a non-empty list whose identifiers are all hex digits in the short form; false
    // (nothing written) for any other.
    bool hexMulti(const QCKMultiValue &multi)
    {
        const int n = multi.count();
        QVarLengthArray<quint64, 8> bits(n);
        for (int i = 0; i < n; ++i) {
            const std::optional<quint64> identifier = hexIdentifierBits(multi.identifierAtIndex(i));
            if (!identifier)
                return false;
            bits[i] = *identifier;
        }
        const int primary = multi.indexForIdentifier(multi.primaryIdentifier());
        if (n == 0 || primary < 0)
            return false;
        byte(HexMulti);
        varint(quint64(primary));
        varint(quint64(n));
        for (int i = 0; i < n; ++i) {
            hexIdentifier(bits[i]);
            text(multi.labelAtIndex(i));
            this->value(multi.valueAtIndex(i));
        }
        return true;
    }

    void element(const QCKSearchElement &element)
    {
        if (element.isConjunction()) {
            byte(ConjunctionElement);
            varint(quint64(element.conjunction()));
            const QList<QCKSearchElementPtr> children = element.children();
            varint(quint64(children.size()));
            for (const QCKSearchElementPtr &child : children)
                this->element(*child);
            return;
        }
        byte(PropertyElement);
        text(element.property());
        text(element.label());
        text(element.key());
        if (element.value().isValid())
            value(element.value());
        else
            byte(None);
        varint(quint64(element.comparison()));
    }

    QByteArray take() const { return QByteArray(m_out.data(), qsizetype(m_out.size())); }

private:
    std::string m_own;
    std::string &m_out;
};

// The walk over stored values, as ValueReader reads them and refusing what it refuses, building
// nothing (every row is checked so at open): each step answers where it ends, null when the bytes
// are damaged.
Q_ALWAYS_INLINE const char *varintEnd(const char *p, const char *end, quint64 *value)
{
    if (p != end && !(quint8(*p) & 0x80)) [[likely]] {
        *value = quint8(*p);
        return p + 1;
    }
    quint64 result = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (p == end)
            return nullptr;
        const quint8 b = quint8(*p++);
        result |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80)) {
            *value = result;
            return p;
        }
    }
    return nullptr;
}

// A count of items that each take at least one byte.
Q_ALWAYS_INLINE const char *countEnd(const char *p, const char *end, quint64 *n)
{
    p = varintEnd(p, end, n);
    return p && *n <= quint64(end - p) ? p : nullptr;
}

Q_ALWAYS_INLINE const char *bytesEnd(const char *p, const char *end)
{
    quint64 n = 0;
    p = countEnd(p, end, &n);
    return p ? p + n : nullptr;
}

const char *valueEnd(const char *p, const char *end, bool insideList, bool insideDictionary);

// An entry's identifier in a list of either form.
Q_ALWAYS_INLINE const char *identifierEnd(const char *p, const char *end, bool hex)
{
    if (hex)
        return end - p >= HexIdentifierBytes ? p + HexIdentifierBytes : nullptr;
    return bytesEnd(p, end);
}

// Where a list's entries start, from just after its tag, and their count; null when damaged (the
// short form's primary index names no entry).
Q_ALWAYS_INLINE const char *listEntriesStart(const char *p, const char *end, bool hex, quint64 *n, quint64 *primaryIndex = nullptr)
{
    quint64 primary = 0;
    if (!(p = hex ? varintEnd(p, end, &primary) : bytesEnd(p, end)) || !(p = countEnd(p, end, n)))
        return nullptr;
    if (hex && primary >= *n)
        return nullptr;
    if (primaryIndex)
        *primaryIndex = primary;
    return p;
}

// How a stored form numbers the texts of a table.
struct Numbering
{
    const NumberedTexts *table = nullptr; // none: every text written out
    quint64 first = 0;                    // as first numbered, the table's size then; 0: as numbered now
};

// A text in any form: its index in the table, or -1 and its UTF-8 bytes when written out. Null
// when damaged, or when it numbers a text the table does not hold (a later build's).
Q_ALWAYS_INLINE const char *numberedTextEnd(const char *p, const char *end, const Numbering &numbering, qsizetype *index,
                                            QByteArrayView *written)
{
    quint64 n = 0;
    if (!(p = varintEnd(p, end, &n)))
        return nullptr;
    *index = -1;
    if (numbering.table && !numbering.first) {
        if (n > 0) {
            if (n > numbering.table->utf8.size())
                return nullptr;
            *index = qsizetype(n - 1);
            return p;
        }
        if (!(p = varintEnd(p, end, &n)))
            return nullptr;
    } else if (numbering.table) {
        if (n < numbering.first) {
            *index = qsizetype(n);
            return p;
        }
        n -= numbering.first;
    }
    if (n > quint64(end - p))
        return nullptr;
    *written = QByteArrayView(p, qsizetype(n));
    return p + n;
}

// The same, as UTF-8 either way.
Q_ALWAYS_INLINE const char *numberedEnd(const char *p, const char *end, const Numbering &numbering, QByteArrayView *text = nullptr)
{
    qsizetype index = -1;
    QByteArrayView written;
    p = numberedTextEnd(p, end, numbering, &index, &written);
    if (p && text)
        *text = index >= 0 ? QByteArrayView(numbering.table->utf8[size_t(index)]) : written;
    return p;
}

Q_ALWAYS_INLINE bool isDictionary(quint8 tag)
{
    return tag == Dictionary || tag == KeyedDictionary || tag == FirstKeyedDictionary;
}

// How the keys of a dictionary of that tag are stored.
Q_ALWAYS_INLINE Numbering keyNumbering(quint8 tag)
{
    if (tag == KeyedDictionary)
        return Numbering{&dictionaryKeys(), 0};
    if (tag == FirstKeyedDictionary)
        return Numbering{&dictionaryKeys(), FirstNumberedKeys};
    return Numbering{};
}

// The first byte of a stored form of properties: whether it is known, and how names are stored in it.
Q_ALWAYS_INLINE bool knownFormat(char format, Numbering *names)
{
    if (format == NumberedNamesFormat)
        *names = Numbering{&propertyNames(), 0};
    else if (format == FirstNumberedNamesFormat)
        *names = Numbering{&propertyNames(), FirstNumberedNames};
    else
        *names = Numbering{};
    return format == FormatVersion || format == FirstNumberedNamesFormat || format == NumberedNamesFormat;
}

// A value inside a list or a dictionary: texts, most of them, without a call.
Q_ALWAYS_INLINE const char *innerValueEnd(const char *p, const char *end, bool insideList, bool insideDictionary)
{
    if (p != end && quint8(*p) == Text)
        return bytesEnd(p + 1, end);
    return valueEnd(p, end, insideList, insideDictionary);
}

const char *valueEnd(const char *p, const char *end, bool insideList, bool insideDictionary)
{
    if (p == end)
        return nullptr;
    quint64 n = 0;
    switch (quint8(*p++)) {
    case Text:
    case Data:
        return bytesEnd(p, end);
    case Integer:
    case Date:
        return varintEnd(p, end, &n);
    case Real:
        return end - p >= 8 ? p + 8 : nullptr;
    case Dictionary:
    case FirstKeyedDictionary:
    case KeyedDictionary: {
        const Numbering keys = keyNumbering(quint8(p[-1]));
        if (insideDictionary || !(p = countEnd(p, end, &n)))
            return nullptr;
        for (; n && p; --n) {
            if ((p = numberedEnd(p, end, keys)))
                p = innerValueEnd(p, end, insideList, true);
        }
        return p;
    }
    case Multi:
    case HexMulti: {
        const bool hex = quint8(p[-1]) == HexMulti;
        if (insideList || insideDictionary || !(p = listEntriesStart(p, end, hex, &n)))
            return nullptr;
        for (; n && p; --n) {
            if ((p = identifierEnd(p, end, hex)) && (p = bytesEnd(p, end)))
                p = innerValueEnd(p, end, true, false);
        }
        return p;
    }
    default:
        return nullptr;
    }
}

// The texts of stored values, as QCKPerson's search text takes them from decoded ones, read
// straight from the bytes: a stored text, then where it ends (null when damaged).
Q_ALWAYS_INLINE const char *textEnd(const char *p, const char *end, QByteArrayView *utf8)
{
    quint64 n = 0;
    p = countEnd(p, end, &n);
    if (p)
        *utf8 = QByteArrayView(p, qsizetype(n));
    return p ? p + n : nullptr;
}

void appendFlat(QByteArrayView utf8, QString *flat)
{
    if (utf8.isEmpty())
        return;
    if (!flat->isEmpty())
        flat->append(u' ');
    bool ascii = true;
    for (const char c : utf8)
        ascii = ascii && uchar(c) < 0x80;
    if (ascii)
        flat->append(QLatin1StringView(utf8));
    else
        flat->append(QString::fromUtf8(utf8));
}

// A dictionary's texts in the order of its keys (a decoded one is a QVariantMap; a key given twice
// keeps its last value), from `p` at its tag.
const char *appendDictionaryTexts(const char *p, const char *end, QString *flat)
{
    const Numbering keys = keyNumbering(quint8(*p++));
    quint64 n = 0;
    if (!(p = countEnd(p, end, &n)))
        return nullptr;
    struct Member
    {
        QString key;
        QByteArrayView text; // null: not a text
    };
    QVarLengthArray<Member, 8> members;
    for (; n && p; --n) {
        QByteArrayView key;
        if (!(p = numberedEnd(p, end, keys, &key)))
            return nullptr;
        Member member{QString::fromUtf8(key), {}};
        if (p != end && quint8(*p) == Text)
            p = textEnd(p + 1, end, &member.text);
        else
            p = valueEnd(p, end, false, true);
        members.append(std::move(member));
    }
    if (!p)
        return nullptr;
    std::stable_sort(members.begin(), members.end(), [](const Member &a, const Member &b) { return a.key < b.key; });
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members.at(i + 1).key == members.at(i).key)
            continue;
        appendFlat(members.at(i).text, flat);
    }
    return p;
}

// One stored value's texts: a text, a dictionary's, a list's entries'; nothing of other values.
const char *appendValueTexts(const char *p, const char *end, QString *flat)
{
    if (p == end)
        return nullptr;
    QByteArrayView text;
    quint64 n = 0;
    switch (quint8(*p)) {
    case Text:
        p = textEnd(p + 1, end, &text);
        if (p)
            appendFlat(text, flat);
        return p;
    case Dictionary:
    case FirstKeyedDictionary:
    case KeyedDictionary:
        return appendDictionaryTexts(p, end, flat);
    case Multi:
    case HexMulti: {
        const bool hex = quint8(*p) == HexMulti;
        if (!(p = listEntriesStart(p + 1, end, hex, &n)))
            return nullptr;
        for (; n && p; --n) {
            if (!(p = identifierEnd(p, end, hex)) || !(p = bytesEnd(p, end)) || p == end)
                return nullptr;
            if (quint8(*p) == Text) {
                if ((p = textEnd(p + 1, end, &text)))
                    appendFlat(text, flat);
            } else if (isDictionary(quint8(*p))) {
                p = appendDictionaryTexts(p, end, flat);
            } else {
                p = valueEnd(p, end, true, false);
            }
        }
        return p;
    }
    default:
        return valueEnd(p, end, false, false);
    }
}

class Reader
{
public:
    explicit Reader(QByteArrayView data) : m_p(data.data()), m_end(data.data() + data.size()) {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_p == m_end; }
    qsizetype remaining() const { return m_end - m_p; }
    bool fail()
    {
        m_ok = false;
        m_p = m_end;
        return false;
    }

    quint8 byte()
    {
        if (m_p >= m_end)
            return fail(), 0;
        return quint8(*m_p++);
    }
    quint64 varint()
    {
        quint64 value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const quint8 b = byte();
            value |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80))
                return value;
        }
        return fail(), 0;
    }
    qint64 integer()
    {
        const quint64 raw = varint();
        return qint64(raw >> 1) ^ -qint64(raw & 1);
    }
    // A count of items that each take at least one byte.
    qsizetype count()
    {
        const quint64 n = varint();
        if (n > quint64(m_end - m_p))
            return fail(), 0;
        return qsizetype(n);
    }
    QByteArrayView bytes()
    {
        const qsizetype n = count();
        const QByteArrayView view(m_p, n);
        m_p += n;
        return view;
    }
    // A name of properties, numbered or written out.
    QByteArrayView name(const Numbering &numbering)
    {
        QByteArrayView name;
        const char *next = numberedEnd(m_p, m_end, numbering, &name);
        if (!next)
            return fail(), QByteArrayView();
        m_p = next;
        return name;
    }
    // A numbered text: its index in the table, or -1 and its bytes.
    bool numbered(const Numbering &numbering, qsizetype *index, QByteArrayView *written)
    {
        const char *next = numberedTextEnd(m_p, m_end, numbering, index, written);
        if (!next)
            return fail();
        m_p = next;
        return true;
    }
    // `n` bytes without a length.
    QByteArrayView fixed(qsizetype n)
    {
        if (m_end - m_p < n)
            return fail(), QByteArrayView();
        const QByteArrayView view(m_p, n);
        m_p += n;
        return view;
    }
    QString text()
    {
        const QByteArrayView view = bytes();
        return QString::fromUtf8(view.data(), view.size());
    }
    double real()
    {
        if (m_end - m_p < 8)
            return fail(), 0.0;
        const quint64 bits = qFromLittleEndian<quint64>(m_p);
        m_p += 8;
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QStringList texts()
    {
        QStringList values;
        const qsizetype n = count();
        values.reserve(n);
        for (qsizetype i = 0; i < n && m_ok; ++i)
            values.append(text());
        return values;
    }
    bool skipValue(bool insideList = false)
    {
        const char *next = valueEnd(m_p, m_end, insideList, false);
        if (!next)
            return fail();
        m_p = next;
        return true;
    }

private:
    const char *m_p;
    const char *m_end;
    bool m_ok = true;
};

// Properties kept in columns of their own.
struct Column
{
    const QString *property;
    QString AddressBookRow::*field;
};

const Column TextColumns[] = {
    {&kABFirstNameProperty, &AddressBookRow::firstName},
    {&kABMiddleNameProperty, &AddressBookRow::middleName},
    {&kABLastNameProperty, &AddressBookRow::lastName},
    {&kABOrganizationProperty, &AddressBookRow::organization},
};

bool isColumn(const QString &name)
{
    if (name == kABPersonFlags)
        return true;
    for (const Column &column : TextColumns) {
        if (*column.property == name)
            return true;
    }
    return false;
}

constexpr qsizetype ColumnCount = std::size(TextColumns) + 1; // and the flags
constexpr qsizetype FlagsColumn = std::size(TextColumns);

const QString &columnProperty(qsizetype column)
{
    return column == FlagsColumn ? kABPersonFlags : *TextColumns[column].property;
}

// The columns in the order of their property names: a record read appends them already sorted.
const std::array<qsizetype, ColumnCount> &columnsByName()
{
    static const std::array<qsizetype, ColumnCount> order = [] {
        std::array<qsizetype, ColumnCount> columns;
        std::iota(columns.begin(), columns.end(), 0);
        std::sort(columns.begin(), columns.end(), [](qsizetype a, qsizetype b) { return columnProperty(a) < columnProperty(b); });
        return columns;
    }();
    return order;
}

// The columns' names, made once: every record read names its columns.
const QCKPropertyName &columnName(qsizetype column)
{
    static_assert(ColumnCount == 5);
    static const std::array<QCKPropertyName, ColumnCount> names{columnProperty(0), columnProperty(1), columnProperty(2),
                                                                 columnProperty(3), columnProperty(4)};
    return names[size_t(column)];
}

// Stored names are compared as bytes: every stored property is checked at open.
bool isColumn(QByteArrayView utf8)
{
    static const std::array<QByteArray, ColumnCount> names = [] {
        std::array<QByteArray, ColumnCount> utf8Names;
        for (qsizetype column = 0; column < ColumnCount; ++column)
            utf8Names[column] = columnProperty(column).toUtf8();
        return utf8Names;
    }();
    for (const QByteArray &name : names) {
        if (name.size() == utf8.size() && std::memcmp(name.constData(), utf8.data(), size_t(utf8.size())) == 0)
            return true;
    }
    return false;
}

// A record's decoded properties other than the columns, as stored.
template <typename Properties>
void writeProperties(Writer &out, const Properties &properties)
{
    out.byte(NumberedNamesFormat);
    qsizetype stored = 0;
    for (const auto &property : properties)
        stored += isColumn(property.name) ? 0 : 1;
    out.varint(quint64(stored));
    for (const auto &property : properties) {
        if (isColumn(property.name))
            continue;
        out.numbered(property.name, propertyNames());
        out.value(property.value);
    }
}

// Names, labels and keys come back in every record: one copy of each for the whole program.
// Long texts are rare as labels and are not kept.
class Names
{
public:
    static constexpr qsizetype LongestShared = 64;
    static constexpr qsizetype MostShared = 4096;

    QString shared(QByteArrayView utf8)
    {
        if (utf8.size() > LongestShared)
            return QString::fromUtf8(utf8.data(), utf8.size());
        const QByteArray key = QByteArray::fromRawData(utf8.data(), utf8.size());
        {
            QReadLocker lock(&m_lock);
            const auto it = m_names.constFind(key);
            if (it != m_names.cend())
                return *it;
        }
        const QString name = QString::fromUtf8(utf8.data(), utf8.size());
        QWriteLocker lock(&m_lock);
        if (m_names.size() < MostShared)
            m_names.insert(QByteArray(utf8.data(), utf8.size()), name);
        return name;
    }

private:
    QReadWriteLock m_lock;
    QHash<QByteArray, QString> m_names;
};

} // namespace

// Reads values; labels and keys are shared.
class QCKRecordCodec::ValueReader
{
public:
    explicit ValueReader(Reader &in) : m_in(in) {}

    QVariant value(bool insideList = false, bool insideDictionary = false)
    {
        return valueOfTag(m_in.byte(), insideList, insideDictionary);
    }

    // A list's primary value as QCKMultiValue::primaryValue gives it (the first entry when no
    // entry has the primary identifier), the others skipped; any other value whole.
    QVariant primaryValue()
    {
        const quint8 tag = m_in.byte();
        if (tag == HexMulti) {
            const quint64 primary = m_in.varint();
            const qsizetype n = m_in.count();
            for (qsizetype i = 0; i < n && m_in.ok(); ++i) {
                m_in.fixed(HexIdentifierBytes);
                m_in.bytes(); // the label
                if (quint64(i) == primary)
                    return value(true, false);
                m_in.skipValue(true);
            }
            return QVariant();
        }
        if (tag != Multi)
            return valueOfTag(tag, false, false);
        const QByteArrayView primary = m_in.bytes();
        const qsizetype n = m_in.count();
        QVariant first;
        for (qsizetype i = 0; i < n && m_in.ok(); ++i) {
            const QByteArrayView identifier = m_in.bytes();
            m_in.bytes(); // the label
            if (identifier == primary)
                return value(true, false);
            if (i == 0)
                first = value(true, false);
            else
                m_in.skipValue(true);
        }
        return first;
    }

    QCKSearchElementPtr element(int depth)
    {
        if (depth > MaxElementDepth)
            return m_in.fail(), nullptr;
        const quint8 tag = m_in.byte();
        if (tag == ConjunctionElement) {
            const quint64 conjunction = m_in.varint();
            const qsizetype n = m_in.count();
            QList<QCKSearchElementPtr> children;
            for (qsizetype i = 0; i < n && m_in.ok(); ++i)
                children.append(element(depth + 1));
            if (conjunction > quint64(QCKSearchConjunction::Or) || !m_in.ok())
                return m_in.fail(), nullptr;
            return QCKSearchElement::searchElementForConjunction(QCKSearchConjunction(conjunction), children);
        }
        if (tag != PropertyElement)
            return m_in.fail(), nullptr;
        const QString property = m_in.text();
        const QString label = m_in.text();
        const QString key = m_in.text();
        const quint8 valueTag = m_in.byte();
        const QVariant wanted = valueTag == None ? QVariant() : valueOfTag(valueTag, false, false);
        const quint64 comparison = m_in.varint();
        if (comparison > quint64(QCKSearchComparison::PrefixMatchCaseInsensitive) || !m_in.ok())
            return m_in.fail(), nullptr;
        return QCKPerson::searchElementForProperty(property, label, key, wanted, QCKSearchComparison(comparison));
    }

private:
    QVariant valueOfTag(quint8 tag, bool insideList, bool insideDictionary)
    {
        switch (tag) {
        case Text:
            return m_in.text();
        case Integer:
            return m_in.integer();
        case Real:
            return m_in.real();
        case Date:
            return QDateTime::fromMSecsSinceEpoch(m_in.integer(), Qt::UTC);
        case Data:
            return m_in.bytes().toByteArray();
        case Dictionary:
        case FirstKeyedDictionary:
        case KeyedDictionary: {
            if (insideDictionary)
                break;
            const Numbering keys = keyNumbering(tag);
            QVariantMap map;
            const qsizetype n = m_in.count();
            for (qsizetype i = 0; i < n && m_in.ok(); ++i) {
                const QString key = this->key(keys);
                map.insert(key, value(insideList, true));
            }
            return map;
        }
        case Multi: {
            if (insideList || insideDictionary)
                break;
            QCKMultiValue multi;
            const QString primary = m_in.text();
            const qsizetype n = m_in.count();
            for (qsizetype i = 0; i < n && m_in.ok(); ++i) {
                const QString identifier = m_in.text();
                const QString label = intern(m_in.bytes());
                appendStoredEntry(multi, identifier, label, value(true, false));
            }
            multi.setPrimaryIdentifier(primary);
            return QVariant::fromValue(multi);
        }
        case HexMulti: {
            if (insideList || insideDictionary)
                break;
            QCKMultiValue multi;
            const quint64 primary = m_in.varint();
            const qsizetype n = m_in.count();
            QString primaryIdentifier;
            for (qsizetype i = 0; i < n && m_in.ok(); ++i) {
                const QByteArrayView stored = m_in.fixed(HexIdentifierBytes);
                if (!m_in.ok())
                    break;
                const QString identifier = hexIdentifier(stored);
                const QString label = intern(m_in.bytes());
                appendStoredEntry(multi, identifier, label, value(true, false));
                if (quint64(i) == primary)
                    primaryIdentifier = identifier;
            }
            if (primary >= quint64(n))
                break;
            multi.setPrimaryIdentifier(primaryIdentifier);
            return QVariant::fromValue(multi);
        }
        default:
            break;
        }
        m_in.fail();
        return QVariant();
    }

    // A dictionary's key: the program's own text when numbered, else one shared.
    QString key(const Numbering &keys)
    {
        qsizetype index = -1;
        QByteArrayView written;
        if (!m_in.numbered(keys, &index, &written))
            return QString();
        return index >= 0 ? *keys.table->texts[size_t(index)] : intern(written);
    }

    Reader &m_in;
};

QCKRecord::Packed QCKRecordCodec::keep(QByteArrayView bytes)
{
    return QCKRecord::Packed{m_arena.copy(bytes.data(), size_t(bytes.size())), bytes.size()};
}

QString QCKRecordCodec::intern(QByteArrayView utf8)
{
    static Names names;
    return names.shared(utf8);
}

void QCKRecordCodec::growNumberedTextsForTest(const QStringList &names, const QStringList &keys)
{
    propertyNamesTable() = numberedTexts(PropertyNames, std::size(PropertyNames), names);
    dictionaryKeysTable() = numberedTexts(DictionaryKeys, std::size(DictionaryKeys), keys);
}

bool QCKRecordCodec::isColumnProperty(const QString &name)
{
    return isColumn(name);
}

qsizetype QCKRecordCodec::checkPacked(QByteArrayView packed)
{
    const char *p = packed.data();
    const char *const end = p + packed.size();
    quint64 n = 0;
    Numbering numbered;
    if (p == end || !knownFormat(*p++, &numbered) || !(p = countEnd(p, end, &n)))
        return -1;
    QVarLengthArray<QByteArrayView, 16> names;
    for (quint64 i = 0; i < n; ++i) {
        QByteArrayView name;
        if (!(p = numberedEnd(p, end, numbered, &name)) || !(p = valueEnd(p, end, false, false)))
            return -1;
        if (!isColumn(name))
            names.append(name);
    }
    if (p != end)
        return -1;
    const auto same = [](QByteArrayView a, QByteArrayView b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size())) == 0;
    };
    // A record has few names: compared in pairs, unless there are many.
    if (names.size() <= FewNames) {
        for (qsizetype i = 1; i < names.size(); ++i) {
            for (qsizetype j = 0; j < i; ++j) {
                if (same(names[i], names[j]))
                    return -1;
            }
        }
        return qsizetype(n);
    }
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.cbegin(), names.cend(), same) != names.cend())
        return -1;
    return qsizetype(n);
}

void QCKRecordCodec::unpack(QByteArrayView packed, QCKRecord::Properties *properties)
{
    Reader in(packed);
    ValueReader values(in);
    Numbering numbered;
    if (!knownFormat(char(in.byte()), &numbered))
        return;
    const qsizetype n = in.count();
    properties->reserve(properties->size() + n);
    for (qsizetype i = 0; i < n && in.ok(); ++i) {
        const QByteArrayView name = in.name(numbered);
        const bool column = isColumn(name);
        QVariant value = values.value();
        if (in.ok() && !column && value.isValid())
            properties->append(QCKRecord::Property{intern(name), std::move(value)});
    }
    const auto byName = [](const QCKRecord::Property &a, const QCKRecord::Property &b) { return a.name < b.name; };
    std::stable_sort(properties->begin(), properties->end(), byName);
    // Checked when read: nothing to drop unless two names differ only in damaged bytes.
    const auto sameName = [](const QCKRecord::Property &a, const QCKRecord::Property &b) { return a.name == b.name; };
    properties->erase(std::unique(properties->begin(), properties->end(), sameName), properties->end());
}

QVariant QCKRecordCodec::unpackNamed(QByteArrayView packed, const QString &name, bool primaryOnly)
{
    Reader in(packed);
    Numbering numbered;
    if (!knownFormat(char(in.byte()), &numbered))
        return QVariant();
    const qsizetype n = in.count();
    for (qsizetype i = 0; i < n && in.ok(); ++i) {
        const QByteArrayView stored = in.name(numbered);
        if (QAnyStringView::equal(QUtf8StringView(stored), name) && !isColumn(stored)) {
            ValueReader values(in);
            const QVariant value = primaryOnly ? values.primaryValue() : values.value();
            return in.ok() ? value : QVariant();
        }
        in.skipValue();
    }
    return QVariant();
}

QVariant QCKRecordCodec::unpackOne(QByteArrayView packed, const QString &name)
{
    return unpackNamed(packed, name, false);
}

QVariant QCKRecordCodec::unpackOnePrimary(QByteArrayView packed, const QString &name)
{
    return unpackNamed(packed, name, true);
}

void QCKRecordCodec::appendSearchTexts(QByteArrayView packed, const QCKRecord::Properties &decoded, const QString &left,
                                       const std::function<void(const QVariant &)> &appendDecoded, QString *flat)
{
    // The stored properties in name order, the first of a name given twice, as unpack() keeps them.
    struct Stored
    {
        QString name;
        const char *value;
    };
    QVarLengthArray<Stored, 24> stored;
    const char *p = packed.data();
    const char *const end = p + packed.size();
    quint64 n = 0;
    Numbering numbered;
    if (p == end || !knownFormat(*p, &numbered) || !(p = countEnd(p + 1, end, &n)))
        n = 0;
    for (; n && p; --n) {
        QByteArrayView name;
        if (!(p = numberedEnd(p, end, numbered, &name)))
            break;
        if (!isColumn(name))
            stored.append(Stored{intern(name), p});
        p = valueEnd(p, end, false, false);
    }
    std::stable_sort(stored.begin(), stored.end(), [](const Stored &a, const Stored &b) { return a.name < b.name; });
    qsizetype next = 0;
    const auto appendDecodedBefore = [&](const QString *name) {
        for (; next < decoded.size() && (!name || decoded.at(next).name < *name); ++next) {
            if (decoded.at(next).name != left)
                appendDecoded(decoded.at(next).value);
        }
    };
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (i > 0 && stored.at(i).name == stored.at(i - 1).name)
            continue;
        appendDecodedBefore(&stored.at(i).name);
        if (stored.at(i).name != left)
            appendValueTexts(stored.at(i).value, end, flat);
    }
    appendDecodedBefore(nullptr);
}

AddressBookRow QCKRecordCodec::row(const QCKRecord &record) const
{
    AddressBookRow row;
    row.uniqueId = record.uniqueId();
    row.kind = record.kind() == QCKRecord::Kind::Person  ? AddressBookRow::Person
               : record.kind() == QCKRecord::Kind::Group ? AddressBookRow::Group
                                                          : AddressBookRow::SmartGroup;
    QMutexLocker lock(&record.m_mutex);
    row.modified = record.m_modified;
    if (!record.m_packed.isNull()) {
        row.properties = record.m_packed.bytes().toByteArray();
    } else {
        Writer properties;
        writeProperties(properties, record.m_properties);
        row.properties = properties.take();
    }
    for (const Column &column : TextColumns) {
        if (const QVariant *value = record.findLocked(*column.property))
            row.*column.field = value->toString();
    }
    if (const QVariant *flags = record.findLocked(kABPersonFlags))
        row.personFlags = flags->toLongLong();

    Writer relations;
    relations.byte(FormatVersion);
    if (record.kind() == QCKRecord::Kind::Group) {
        const auto &group = static_cast<const QCKGroup &>(record);
        relations.texts(group.m_memberIds);
        relations.texts(group.m_subgroupIds);
        row.relations = relations.take();
    } else if (record.kind() == QCKRecord::Kind::SmartGroup) {
        const auto &group = static_cast<const QCKSmartGroup &>(record);
        if (group.m_searchElement) {
            relations.element(*group.m_searchElement);
            row.relations = relations.take();
        }
    }
    return row;
}

void QCKRecordCodec::takeColumns(const AddressBookRow &row, QCKRecord::Properties &properties)
{
    // `properties` is empty: the columns are appended in name order.
    for (const qsizetype column : columnsByName()) {
        if (column == FlagsColumn) {
            if (row.personFlags)
                properties.append(QCKRecord::Property{columnName(column), *row.personFlags});
        } else if (const QString &text = row.*TextColumns[column].field; !text.isNull()) {
            properties.append(QCKRecord::Property{columnName(column), text});
        }
    }
}

Expected<QCKRecordPtr> QCKRecordCodec::record(const AddressBookRow &row)
{
    const auto damaged = [&row](const char *part) {
        return Expected<QCKRecordPtr>::failure(QStringLiteral("the %1 of record %2 cannot be read").arg(QLatin1String(part), row.uniqueId));
    };
    QCKRecordPtr record;
    switch (row.kind) {
    case AddressBookRow::Person:
        // Room for the person and its count, whatever their layout.
        record = QCKRecord::makeRecordWith<QCKPerson>(QCKRecordArena::Allocator<char>(m_arena.blockWithRoom(sizeof(QCKPerson) + 128)),
                                                      row.uniqueId);
        break;
    case AddressBookRow::Group:
        record = QCKRecord::makeRecord<QCKGroup>(QCKRecord::Kind::Group, row.uniqueId);
        break;
    case AddressBookRow::SmartGroup:
        record = QCKRecord::makeRecord<QCKSmartGroup>(row.uniqueId);
        break;
    }
    if (row.uniqueId.isEmpty() || !record)
        return damaged("identity");
    record->m_modified = row.modified;

    const qsizetype stored = checkPacked(row.properties);
    if (stored < 0)
        return damaged("properties");
    if (stored > 0)
        record->m_packed = keep(row.properties);
    takeColumns(row, record->m_properties);

    if (row.kind == AddressBookRow::Person || row.relations.isEmpty())
        return record;
    Reader relations(row.relations);
    ValueReader elements(relations);
    if (relations.byte() != FormatVersion)
        return damaged("members");
    if (row.kind == AddressBookRow::Group) {
        auto &group = static_cast<QCKGroup &>(*record);
        group.m_memberIds = relations.texts();
        group.m_subgroupIds = relations.texts();
    } else {
        static_cast<QCKSmartGroup &>(*record).m_searchElement = elements.element(0);
    }
    if (!relations.ok() || !relations.atEnd())
        return damaged("members");
    return record;
}

// Room for the format byte and the count, written once the count is known.
constexpr std::size_t StoredHeaderRoom = 11;

QCKRecordCodec::StoredForm::StoredForm() : m_bytes(StoredHeaderRoom, '\0') {}

void QCKRecordCodec::StoredForm::name(const QString &property)
{
    ++m_count;
    Writer(m_bytes).numbered(property, propertyNames());
}

void QCKRecordCodec::StoredForm::text(const QString &property, QStringView value)
{
    name(property);
    Writer out(m_bytes);
    out.byte(Text);
    out.text(value);
}

void QCKRecordCodec::StoredForm::data(const QString &property, QByteArrayView value)
{
    name(property);
    Writer out(m_bytes);
    out.byte(Data);
    out.bytes(value);
}

void QCKRecordCodec::StoredForm::date(const QString &property, qint64 msecsSinceEpoch)
{
    name(property);
    Writer out(m_bytes);
    out.byte(Date);
    out.integer(msecsSinceEpoch);
}

// Sixteen upper-case hex digits, random, unique in their list (as QCKMultiValue makes them).
void QCKRecordCodec::StoredForm::list(const QString &property, qsizetype count, qsizetype primary)
{
    m_identifiers.resize(qMax<qsizetype>(count, 0));
    QRandomGenerator::global()->fillRange(m_identifiers.data(), m_identifiers.size());
    for (qsizetype i = 1; i < count; ++i) {
        while (std::find(m_identifiers.cbegin(), m_identifiers.cbegin() + i, m_identifiers[i]) != m_identifiers.cbegin() + i)
            m_identifiers[i] = QRandomGenerator::global()->generate64();
    }
    name(property);
    Writer out(m_bytes);
    m_nextIdentifier = 0;
    if (count <= 0) { // the short form has a primary entry: an empty list keeps the long one
        out.byte(Multi);
        out.bytes({});
        out.varint(0);
        return;
    }
    out.byte(HexMulti);
    // An index naming no entry makes the first one primary, as an identifier naming none does.
    out.varint(quint64(primary >= 0 && primary < count ? primary : 0));
    out.varint(quint64(count));
}

void QCKRecordCodec::StoredForm::identifier()
{
    Writer(m_bytes).hexIdentifier(m_identifiers.value(m_nextIdentifier++));
}

void QCKRecordCodec::StoredForm::textEntry(QStringView label, QStringView value)
{
    identifier();
    Writer out(m_bytes);
    out.text(label);
    out.byte(Text);
    out.text(value);
}

void QCKRecordCodec::StoredForm::dateEntry(QStringView label, qint64 msecsSinceEpoch)
{
    identifier();
    Writer out(m_bytes);
    out.text(label);
    out.byte(Date);
    out.integer(msecsSinceEpoch);
}

void QCKRecordCodec::StoredForm::dictionaryEntry(QStringView label, qsizetype count)
{
    identifier();
    Writer out(m_bytes);
    out.text(label);
    out.byte(KeyedDictionary);
    out.varint(quint64(count));
}

void QCKRecordCodec::StoredForm::member(const QString &key, QStringView value)
{
    Writer out(m_bytes);
    out.numbered(key, dictionaryKeys());
    out.byte(Text);
    out.text(value);
}

QCKPersonPtr QCKRecordCodec::person(const AddressBookRow &columns, StoredForm &stored, qint64 modified)
{
    QCKPersonPtr person = QCKRecord::makeRecordWith<QCKPerson>(
        QCKRecordArena::Allocator<char>(m_arena.blockWithRoom(sizeof(QCKPerson) + 128)), QCKRecord::newUniqueId(QCKRecord::Kind::Person));
    person->m_modified = modified;
    if (!stored.isEmpty()) {
        // The header goes right before the properties, in the room left for it.
        std::string header;
        Writer out(header);
        out.byte(NumberedNamesFormat);
        out.varint(quint64(stored.m_count));
        char *start = stored.m_bytes.data() + StoredHeaderRoom - header.size();
        std::memcpy(start, header.data(), header.size());
        person->m_packed = keep(QByteArrayView(start, stored.m_bytes.data() + stored.m_bytes.size()));
    }
    takeColumns(columns, person->m_properties);
    stored.m_bytes.resize(StoredHeaderRoom);
    stored.m_count = 0;
    return person;
}

namespace {

// Stored names are the program's property names, all ASCII.
bool sameName(QByteArrayView stored, const QString &name)
{
    if (stored.size() != name.size())
        return false;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (char16_t(quint8(stored[i])) != name[i].unicode())
            return false;
    }
    return true;
}

// A stored text at `p` (checked when read), moving `p` past it.
QByteArrayView storedBytes(const char *&p, const char *end)
{
    quint64 n = 0;
    p = varintEnd(p, end, &n);
    const QByteArrayView bytes(p, qsizetype(n));
    p += n;
    return bytes;
}

} // namespace

QCKRecordCodec::StoredValues::StoredValues(const QCKRecord &record)
{
    QByteArrayView packed;
    {
        QMutexLocker lock(&record.m_mutex);
        if (!record.m_packed.isNull()) {
            m_block = record.m_packed.block;
            packed = record.m_packed.bytes();
        } else {
            Writer out(m_own);
            writeProperties(out, record.m_properties);
            packed = QByteArrayView(m_own.data(), qsizetype(m_own.size()));
        }
    }
    // Checked when read or just written: walked without checks.
    const char *p = packed.data();
    m_end = p + packed.size();
    quint64 n = 0;
    Numbering numbered;
    if (p == m_end || !knownFormat(*p++, &numbered) || !(p = countEnd(p, m_end, &n)))
        return;
    for (; n && p; --n) {
        QByteArrayView name;
        p = numberedEnd(p, m_end, numbered, &name);
        m_values.append({name, p});
        p = valueEnd(p, m_end, false, false);
    }
}

const char *QCKRecordCodec::StoredValues::find(const QString &property, quint8 tag) const
{
    for (const auto &[name, value] : m_values) {
        if (sameName(name, property))
            return quint8(*value) == tag ? value + 1 : nullptr;
    }
    return nullptr;
}

QByteArrayView QCKRecordCodec::StoredValues::text(const QString &property) const
{
    const char *p = find(property, Text);
    return p ? storedBytes(p, m_end) : QByteArrayView();
}

QByteArrayView QCKRecordCodec::StoredValues::data(const QString &property) const
{
    const char *p = find(property, Data);
    return p ? storedBytes(p, m_end) : QByteArrayView();
}

std::optional<qint64> QCKRecordCodec::StoredValues::date(const QString &property) const
{
    const char *p = find(property, Date);
    if (!p)
        return std::nullopt;
    quint64 raw = 0;
    varintEnd(p, m_end, &raw);
    return qint64(raw >> 1) ^ -qint64(raw & 1);
}

QByteArrayView QCKRecordCodec::StoredValues::entries(const QString &property, Entries *entries) const
{
    entries->clear();
    const char *p = find(property, Multi);
    const bool hex = !p && (p = find(property, HexMulti));
    if (!p)
        return {};
    QByteArrayView primary;
    quint64 primaryIndex = 0;
    if (hex)
        p = varintEnd(p, m_end, &primaryIndex);
    else
        primary = storedBytes(p, m_end);
    quint64 n = 0;
    p = varintEnd(p, m_end, &n);
    for (; n; --n) {
        Entry entry;
        if (hex) {
            entry.identifier = QByteArrayView(p, HexIdentifierBytes);
            p += HexIdentifierBytes;
        } else {
            entry.identifier = storedBytes(p, m_end);
        }
        entry.label = storedBytes(p, m_end);
        const char *value = p + 1;
        switch (quint8(*p)) {
        case Text:
            entry.text = storedBytes(value, m_end);
            break;
        case Date: {
            quint64 raw = 0;
            varintEnd(value, m_end, &raw);
            entry.date = qint64(raw >> 1) ^ -qint64(raw & 1);
            break;
        }
        case Dictionary:
        case FirstKeyedDictionary:
        case KeyedDictionary:
            entry.dictionary = QByteArrayView(p, valueEnd(p, m_end, true, false));
            break;
        default:
            break;
        }
        p = valueEnd(p, m_end, true, false);
        entries->append(entry);
    }
    return hex ? entries->at(qsizetype(primaryIndex)).identifier : primary;
}

QByteArrayView QCKRecordCodec::StoredValues::member(const Entry &entry, const QString &key, QByteArray *converted)
{
    if (entry.dictionary.isEmpty())
        return {};
    const char *p = entry.dictionary.data();
    const char *const end = p + entry.dictionary.size();
    const Numbering keys = keyNumbering(quint8(*p++));
    quint64 n = 0;
    p = varintEnd(p, end, &n);
    for (; n; --n) {
        QByteArrayView name;
        p = numberedEnd(p, end, keys, &name);
        const bool found = sameName(name, key);
        if (quint8(*p) == Text) {
            const char *value = p + 1;
            const QByteArrayView text = storedBytes(value, end);
            if (found)
                return text;
            p = value;
        } else if (found) {
            // Numbers, dates and data are rare here: decoded, as their text.
            Reader in(QByteArrayView(p, end));
            *converted = ValueReader(in).value(false, true).toString().toUtf8();
            return *converted;
        } else {
            p = valueEnd(p, end, false, true);
        }
    }
    return {};
}

void QCKRecordCodec::appendStoredEntry(QCKMultiValue &multi, const QString &identifier, const QString &label, const QVariant &value)
{
    multi.appendEntry(identifier, label, value);
}

QVariant QCKRecordCodec::plainValue(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<QCKMultiValue>())
        return value;
    const QCKMultiValue multi = value.value<QCKMultiValue>();
    QVariantList entries;
    for (int i = 0; i < multi.count(); ++i)
        entries.append(QVariantMap{{EntryIdentifierKey, multi.identifierAtIndex(i)},
                                   {EntryLabelKey, multi.labelAtIndex(i)},
                                   {EntryValueKey, multi.valueAtIndex(i)}});
    return QVariantMap{{MultiEntriesKey, entries}, {MultiPrimaryKey, multi.primaryIdentifier()}};
}

QVariantMap QCKRecordCodec::plainProperties(const QCKRecord &record)
{
    QMutexLocker lock(&record.m_mutex);
    record.unpackLocked();
    QVariantMap plain;
    for (const QCKRecord::Property &property : record.m_properties)
        plain.insert(property.name, plainValue(property.value));
    return plain;
}

std::optional<QVariant> QCKRecordCodec::valueFromPlain(const QVariant &plain)
{
    const QVariantMap map = plain.toMap();
    if (plain.metaType().id() != QMetaType::QVariantMap || !map.contains(MultiEntriesKey))
        return QCKProperties::normalized(plain, QCKPropertyType::Unknown);
    if (map.value(MultiEntriesKey).metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    QCKMultiValue multi;
    const QVariantList entries = map.value(MultiEntriesKey).toList();
    for (const QVariant &entry : entries) {
        const QVariantMap fields = entry.toMap();
        const QString identifier = fields.value(EntryIdentifierKey).toString();
        if (identifier.isEmpty() || multi.indexForIdentifier(identifier) >= 0)
            return std::nullopt;
        appendStoredEntry(multi, identifier, fields.value(EntryLabelKey).toString(), fields.value(EntryValueKey));
    }
    multi.setPrimaryIdentifier(map.value(MultiPrimaryKey).toString());
    return QCKProperties::normalized(QVariant::fromValue(multi), QCKPropertyType::Unknown);
}
