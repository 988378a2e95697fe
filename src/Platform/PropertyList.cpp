/*
 * Converts between QVariant trees and property lists by way of libplist node trees. Reading goes
 * from file to bytes to nodes, which toVariant copies into Qt values; writing runs the other way
 * through fromVariant, and normalized does both conversions in memory. Binary input takes a detour
 * through XML before it is converted, so its dates come back in whole seconds. Failures travel up
 * as text, and the file functions put the path in front. The steps that parse or format a list run
 * under the C locale, set for the calling thread.
 */
#include "Platform/PropertyList.h"

#include "Platform/AtomicFile.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTimeZone>

#include <plist/plist.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <memory>

namespace {

// Bounds the recursion of the three tree walks below, so that a deeply nested list cannot exhaust
// the stack. The root counts as depth 0: a node at depth 512 is still taken, one at 513 is not.
constexpr int MaxDepth = 512;
// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 ReferenceDateOffset = 978307200;

// plist_free releases a node together with its children, so only the root of a tree may be held
// this way. A node already put into an array or dictionary belongs to that parent.
struct PlistDeleter
{
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// libplist formats and parses reals with the C library: keep the C locale's decimal point
// whatever locale the program runs in.
class CLocaleScope
{
public:
    // uselocale changes the calling thread alone, so other threads keep their locale. If newlocale
    // fails, m_c stays null and the whole scope does nothing. m_c must be declared before
    // m_previous, whose initializer reads it.
    CLocaleScope()
        : m_c(newlocale(LC_ALL_MASK, "C", locale_t(nullptr)))
        , m_previous(m_c ? uselocale(m_c) : locale_t(nullptr))
    {
    }
    ~CLocaleScope()
    {
        // The previous locale goes back first: a locale must not be freed while the thread still
        // uses it.
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    // A copy would restore and free the same locale a second time.
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    locale_t m_c;
    locale_t m_previous;
};

} // namespace

// Wording for error messages. The named cases are the types toVariant produces; others get Qt's
// own name, so an Int reads "int" while a LongLong reads "an integer".
QString PropertyList::typeName(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return QStringLiteral("a boolean");
    case QMetaType::LongLong:
        return QStringLiteral("an integer");
    case QMetaType::Double:
        return QStringLiteral("a real");
    case QMetaType::QString:
        return QStringLiteral("a string");
    case QMetaType::QDateTime:
        return QStringLiteral("a date");
    case QMetaType::QByteArray:
        return QStringLiteral("data");
    case QMetaType::QVariantList:
        return QStringLiteral("an array");
    case QMetaType::QVariantMap:
        return QStringLiteral("a dictionary");
    default:
        return QString::fromLatin1(v.isValid() ? v.typeName() : "nothing");
    }
}

namespace {

// Copies a node and what is under it into Qt values, so the result does not depend on the tree's
// lifetime. On failure error holds the reason and out is left as it was, since each case assigns
// it only once its value is complete.
bool toVariant(plist_t node, int depth, QVariant &out, QString &error)
{
    if (depth > MaxDepth) {
        error = QStringLiteral("property list nested too deeply");
        return false;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = bool(b);
        return true;
    }
    case PLIST_UINT: {
        // libplist keeps integers in 64 bits without telling the sign: read them as signed,
        // which is what property lists hold in practice.
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // The same 64 bits seen as signed: 18446744073709551615 becomes -1, the reverse of the
        // cast in fromVariant.
        out = qint64(v);
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        out = d;
        return true;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        out = QString::fromUtf8(text, qsizetype(length));
        return true;
    }
    case PLIST_DATE: {
        // libplist answers the seconds cut toward zero and the fraction without its sign: a date
        // 1.5 s before the reference date comes as (-1, 500000). Within the second before it
        // the sign is lost (0, 500000) and the date is read as after it.
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Rounds microseconds to the nearest millisecond, because a fraction stored as a double
        // may come back slightly short: 122999 gives 123, where plain division would give 122.
        const qint64 fraction = (qint64(usec) + 500) / 1000;
        // For (-1, 500000) the fraction is 500 and the sum is 978307199000 - 500 = 978307198500,
        // which is 1.5 s before the reference date.
        const qint64 ms = (qint64(sec) + ReferenceDateOffset) * 1000 + (sec < 0 ? -fraction : fraction);
        out = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
        return true;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        out = QByteArray(bytes, qsizetype(length));
        return true;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        list.reserve(plist_array_get_size(node));
        // Walked in order: the library finds an item by its index in time linear in the index.
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        bool converted = true;
        for (plist_t child = nullptr; converted;) {
            plist_array_next_item(node, iter, &child);
            if (!child)
                break;
            QVariant item;
            converted = toVariant(child, depth + 1, item, error);
            list.append(std::move(item));
        }
        // Freed before the result is looked at, so that a failed item does not leak the iterator.
        std::free(iter);
        if (!converted)
            return false;
        out = std::move(list);
        return true;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        bool ok = true;
        while (iter && ok) {
            char *key = nullptr;
            plist_t value = nullptr;
            // The key is a copy that the caller must free, on the last round as well; the value
            // still belongs to the dictionary and must not be freed.
            plist_dict_next_item(node, iter, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            QVariant item;
            ok = toVariant(value, depth + 1, item, error);
            if (ok)
                map.insert(QString::fromUtf8(key ? key : ""), std::move(item));
            std::free(key);
        }
        std::free(iter);
        if (!ok)
            return false;
        out = std::move(map);
        return true;
    }
    // One such value fails the entire conversion: the caller gets an error, never a tree with a
    // gap in it.
    default:
        error = QStringLiteral("property list holds a value of an unsupported type");
        return false;
    }
}

// The XML form holds whole seconds and libplist cuts a date's fraction toward zero, which
// makes a date before 2001 a second late: that form gets whole seconds from here.
enum class Dates { Exact, WholeSeconds };

// Builds a new node that the caller owns, or answers null with error set. Types are narrowed on
// the way: the signed and unsigned integers share one node type, float becomes double, and a
// string list becomes an ordinary array.
plist_t fromVariant(const QVariant &v, int depth, QString &error, Dates dates)
{
    if (depth > MaxDepth) {
        error = QStringLiteral("value nested too deeply for a property list");
        return nullptr;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return plist_new_bool(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        // A negative number passes as its two's complement bits: -1 goes in as
        // 18446744073709551615 and toVariant turns it back into -1.
        return plist_new_uint(uint64_t(v.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const quint64 u = v.toULongLong();
        // Above 9223372036854775807 the value would come back negative from toVariant, so it is
        // refused rather than changed.
        if (u > quint64(std::numeric_limits<qint64>::max())) {
            error = QStringLiteral("integer %1 is too large for a property list").arg(u);
            return nullptr;
        }
        return plist_new_uint(u);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(v.toDouble());
    case QMetaType::QString:
        return plist_new_string(v.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray data = v.toByteArray();
        return plist_new_data(data.constData(), uint64_t(data.size()));
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid()) {
            error = QStringLiteral("invalid date for a property list");
            return nullptr;
        }
        const qint64 ms = dt.toMSecsSinceEpoch() - ReferenceDateOffset * 1000;
        // Rounds down, also before 2001, so that the remaining fraction is never negative. For ms
        // = -1500 this is -((1500 + 999) / 1000) = -2, leaving 500 ms, passed on as 500000
        // microseconds; ms = -1000 gives exactly -1.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        // libplist takes the seconds as 32 bits, about 68 years to either side of 2001. Without
        // this check the cast below would wrap to another date.
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max()) {
            error = QStringLiteral("date %1 is out of the property-list range").arg(dt.toString(Qt::ISODate));
            return nullptr;
        }
        return plist_new_date(int32_t(sec), dates == Dates::Exact ? int32_t((ms - sec * 1000) * 1000) : 0);
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        // Held by the smart pointer until complete: when an item fails, the early return frees the
        // array and the items already in it.
        PlistPtr array(plist_new_array());
        const QVariantList list = v.toList();
        for (const QVariant &item : list) {
            plist_t node = fromVariant(item, depth + 1, error, dates);
            if (!node)
                return nullptr;
            // The array takes over the node, so it is not freed here.
            plist_array_append_item(array.get(), node);
        }
        return array.release();
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        PlistPtr dict(plist_new_dict());
        // A hash is turned into a map too, so keys are written in sorted order and equal content
        // gives the same order each time.
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            plist_t node = fromVariant(it.value(), depth + 1, error, dates);
            if (!node)
                return nullptr;
            plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), node);
        }
        return dict.release();
    }
    default:
        error = QStringLiteral("a value of type %1 cannot be written to a property list").arg(PropertyList::typeName(v));
        return nullptr;
    }
}

// Rounds the dates of a tree down to whole seconds before it is turned into its XML form (see
// Dates). Dictionary keys are left alone: binary lists may hold keys libplist cannot read.
void datesToWholeSeconds(plist_t node, int depth)
{
    // Stops without an error, as fromData refuses a tree this deep anyway when toVariant meets the
    // same limit.
    if (depth > MaxDepth)
        return;
    switch (plist_get_node_type(node)) {
    case PLIST_DATE: {
        // The seconds come cut toward zero, so a negative date with a fraction needs one second
        // less: (-1, 500000), 1.5 s before the reference date, becomes -2, while (1, 500000)
        // becomes 1.
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The earliest second a date can hold has none before it: it stays.
        plist_set_date_val(node, sec < 0 && usec > 0 && sec > std::numeric_limits<int32_t>::min() ? sec - 1 : sec, 0);
        return;
    }
    case PLIST_ARRAY: {
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        for (plist_t child = nullptr;;) {
            plist_array_next_item(node, iter, &child);
            if (!child)
                break;
            datesToWholeSeconds(child, depth + 1);
        }
        std::free(iter);
        return;
    }
    case PLIST_DICT: {
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (plist_t value = nullptr;;) {
            plist_dict_next_item(node, iter, nullptr, &value);
            if (!value)
                break;
            datesToWholeSeconds(value, depth + 1);
        }
        std::free(iter);
        return;
    }
    default:
        return;
    }
}

} // namespace

// Takes a value to nodes and back without any text form, giving it the types toVariant yields: an
// Int becomes a LongLong, a QStringList a QVariantList, a date one in UTC. Dates keep their
// milliseconds here. A value no property list can hold is a failure.
Expected<QVariant> PropertyList::normalized(const QVariant &value)
{
    QString error;
    PlistPtr node(fromVariant(value, 0, error, Dates::Exact));
    if (!node)
        return Expected<QVariant>::failure(error);
    QVariant out;
    if (!toVariant(node.get(), 0, out, error))
        return Expected<QVariant>::failure(error);
    return out;
}

Expected<QVariant> PropertyList::fromData(const QByteArray &data)
{
    if (data.isEmpty())
        return Expected<QVariant>::failure(QStringLiteral("empty property list"));
    // The size is narrowed to 32 bits for libplist below; a larger one would be cut and only part
    // of the data parsed.
    if (data.size() > std::numeric_limits<int32_t>::max())
        return Expected<QVariant>::failure(QStringLiteral("property list too large"));
    const bool binary = plist_is_binary(data.constData(), uint32_t(data.size()));
    // Looked for anywhere, not just at the start, since an XML declaration and a document type may
    // come first.
    if (!binary && !data.contains("<plist"))
        return Expected<QVariant>::failure(QStringLiteral("not a property list"));
    // Has to be in place before either branch, as both read XML: with a decimal comma in force, a
    // real such as "1.5" could be misread.
    CLocaleScope cLocale;
    plist_t root = nullptr;
    if (binary) {
        // libplist's binary reader can make dictionary keys holding a NUL, on which its key
        // accessor aborts the process: pass the tree through its XML form, which cannot.
        plist_t binaryRoot = nullptr;
        plist_from_bin(data.constData(), uint32_t(data.size()), &binaryRoot);
        if (binaryRoot) {
            PlistPtr owner(binaryRoot);
            // Must come before the XML is written, which would cut the fractions toward zero.
            datesToWholeSeconds(binaryRoot, 0);
            char *xml = nullptr;
            uint32_t length = 0;
            plist_to_xml(binaryRoot, &xml, &length);
            // When a step of the detour fails, root stays null and the check after the branches
            // reports the list as malformed.
            if (xml)
                plist_from_xml(xml, length, &root);
            plist_to_xml_free(xml);
        }
    } else {
        plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    }
    if (!root)
        return Expected<QVariant>::failure(QStringLiteral("malformed property list"));
    PlistPtr owner(root);
    QVariant out;
    QString error;
    if (!toVariant(root, 0, out, error))
        return Expected<QVariant>::failure(error);
    return out;
}

// The format decides the precision of dates: binary keeps milliseconds, XML gets them rounded down
// to the second. A value that cannot be converted fails before any bytes are made.
Expected<QByteArray> PropertyList::toData(const QVariant &value, Format format)
{
    QString error;
    PlistPtr root(fromVariant(value, 0, error, format == Format::Xml ? Dates::WholeSeconds : Dates::Exact));
    if (!root)
        return Expected<QByteArray>::failure(error);
    CLocaleScope cLocale;
    char *bytes = nullptr;
    uint32_t length = 0;
    if (format == Format::Binary) {
        plist_to_bin(root.get(), &bytes, &length);
        // Copies the bytes, so libplist's buffer can be released right after.
        QByteArray out(bytes, qsizetype(length));
        plist_to_bin_free(bytes);
        return out;
    }
    plist_to_xml(root.get(), &bytes, &length);
    QByteArray out(bytes, qsizetype(length));
    plist_to_xml_free(bytes);
    return out;
}

// Reads at most maxSize bytes and parses them. A file of exactly maxSize is accepted.
Expected<QVariant> PropertyList::readFile(const QString &path, qint64 maxSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Expected<QVariant>::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // A quick refusal before anything is read. The size may be unknown or grow afterwards, so the
    // amount really read is checked again below.
    if (file.size() > maxSize)
        return Expected<QVariant>::failure(
            QStringLiteral("%1 is too large (%2 bytes, at most %3)").arg(path).arg(file.size()).arg(maxSize));
    // Read as it comes, never a buffer of the whole bound: the bound is far above a usual file.
    QByteArray data;
    while (data.size() <= maxSize) {
        // Asks for up to one byte more than allowed, which tells a full file from one too long.
        // With maxSize 100, a file of 100 bytes ends on an empty read, while one of 101 leaves
        // data at 101 and is refused.
        const QByteArray piece = file.read(std::min<qint64>(64 * 1024, maxSize + 1 - data.size()));
        if (piece.isEmpty())
            break;
        data += piece;
    }
    if (data.size() > maxSize)
        return Expected<QVariant>::failure(QStringLiteral("%1 is too large").arg(path));
    Expected<QVariant> value = fromData(data);
    if (!value)
        return Expected<QVariant>::failure(QStringLiteral("%1: %2").arg(path, value.error()));
    return value;
}

Expected<QVariantMap> PropertyList::readDictionary(const QString &path, qint64 maxSize)
{
    const Expected<QVariant> value = readFile(path, maxSize);
    if (!value)
        return Expected<QVariantMap>::failure(value.error());
    // Comparing the exact type is enough, since toVariant gives a QVariantMap for every
    // dictionary. An array at the root fails with "holds an array where a dictionary was
    // expected".
    if (value.value().metaType().id() != QMetaType::QVariantMap)
        return Expected<QVariantMap>::failure(
            QStringLiteral("%1 holds %2 where a dictionary was expected").arg(path, PropertyList::typeName(value.value())));
    return value.value().toMap();
}

Expected<QVariantList> PropertyList::readArray(const QString &path, qint64 maxSize)
{
    const Expected<QVariant> value = readFile(path, maxSize);
    if (!value)
        return Expected<QVariantList>::failure(value.error());
    // The same check for a list: the root itself must be an array, and a single value is not
    // wrapped into one.
    if (value.value().metaType().id() != QMetaType::QVariantList)
        return Expected<QVariantList>::failure(
            QStringLiteral("%1 holds %2 where an array was expected").arg(path, PropertyList::typeName(value.value())));
    return value.value().toList();
}

Status PropertyList::writeFile(const QString &path, const QVariant &value, Format format)
{
    // The bytes are complete before the path is touched, so a value that cannot be converted
    // leaves an existing file as it was.
    const Expected<QByteArray> data = toData(value, format);
    if (!data)
        return Status::failure(QStringLiteral("cannot write %1: %2").arg(path, data.error()));
    return AtomicFile::write(path, data.value());
}
