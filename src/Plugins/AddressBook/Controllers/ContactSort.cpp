#include "Plugins/AddressBook/Controllers/ContactSort.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonCompare.h"

#include "Platform/ClassRegistry.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace ContactSort {

QList<QCKPersonPtr> sorted(const QList<QCKPersonPtr> &persons, const Compare &compare, int order)
{
    if (order != -1 && order != 1)
        return persons;
    QList<QCKPersonPtr> result = persons;
    std::stable_sort(result.begin(), result.end(),
                     [&compare](const QCKPersonPtr &a, const QCKPersonPtr &b) { return compare(*a, *b) < 0; });
    if (order == 1)
        std::reverse(result.begin(), result.end());
    return result;
}

Compare byProperty(const QString &property)
{
    return [property](const QCKPerson &a, const QCKPerson &b) { return QCKPersonCompareABProperty(a, b, property); };
}

namespace {

// What a person sorts by for one property, prepared once: the kit's comparison, key by key.
struct SortKey
{
    int kind = 4; // 0 numbers, 1 dates, 2 texts, 3 others, 4 none (after all others)
    bool integer = false;
    qlonglong whole = 0;
    double number = 0;
    QDateTime date;
    QString text;
    QString folded; // the C locale's key: its collator only folds case
    std::optional<QCollatorSortKey> collation;
    QByteArray bytes;
};

// The value a person sorts by for the primary value of a property: an address as printed.
QVariant sortValue(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QVariantMap)
        return QCKPerson::prettyPrintFormattedAddress(value.toMap());
    return value;
}

SortKey sortKey(const QVariant &value, const QCollator &collator, bool cLocale)
{
    SortKey key;
    if (!value.isValid() || (value.metaType().id() == QMetaType::QString && value.toString().isEmpty()))
        return key;
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
        key.kind = 0;
        key.integer = true;
        key.whole = value.toLongLong();
        key.number = value.toDouble();
        break;
    case QMetaType::Double:
        key.kind = 0;
        key.number = value.toDouble();
        break;
    case QMetaType::QDateTime:
        key.kind = 1;
        key.date = value.toDateTime();
        break;
    case QMetaType::QString:
        key.kind = 2;
        key.text = value.toString();
        if (cLocale)
            key.folded = key.text.toCaseFolded();
        else
            key.collation = collator.sortKey(key.text);
        break;
    default:
        key.kind = 3;
        key.bytes = value.toByteArray();
        break;
    }
    return key;
}

template <typename T>
int order3(const T &a, const T &b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// The order of the values alone; persons with equal values are ordered by their ids.
int compareValues(const SortKey &a, const SortKey &b)
{
    int byValue = order3(a.kind, b.kind);
    if (byValue == 0) {
        switch (a.kind) {
        case 0:
            byValue = a.integer && b.integer ? order3(a.whole, b.whole) : order3(a.number, b.number);
            break;
        case 1:
            byValue = order3(a.date, b.date);
            break;
        case 2:
            if (a.collation && b.collation) {
                byValue = a.collation->compare(*b.collation);
                if (byValue == 0)
                    byValue = a.text.compare(b.text, Qt::CaseInsensitive);
            } else {
                byValue = a.folded.compare(b.folded); // already the case-insensitive order
            }
            byValue = order3(byValue, 0);
            break;
        case 3:
            byValue = order3(a.bytes, b.bytes);
            break;
        default:
            break;
        }
    }
    return byValue;
}

// The first sixteen code units of a folded text (C locale), in an order that never contradicts
// the texts' own: from a unit at or above the surrogates on every place holds 0xD800, which both
// an order by code units and one by code points put above any lower unit; places after the end
// hold 0. Texts with the same prefix are compared whole. Other values have none (all zero).
using TextPrefix = std::array<quint64, 4>;

TextPrefix textPrefix(const SortKey &key)
{
    TextPrefix prefix{};
    if (key.kind != 2 || key.collation)
        return prefix;
    bool high = false;
    for (qsizetype c = 0; c < 16; ++c) {
        quint64 unit = 0;
        if (high || (c < key.folded.size() && key.folded.at(c).unicode() >= 0xD800)) {
            high = true;
            unit = 0xD800;
        } else if (c < key.folded.size()) {
            unit = key.folded.at(c).unicode();
        }
        prefix[size_t(c / 4)] = (prefix[size_t(c / 4)] << 16) | unit;
    }
    return prefix;
}

} // namespace

namespace {

// The keys of each column, kept per person until the person changes: a sort by a column already
// sorted by before reads no value again. Values repeat (a surname, a company): each distinct one
// is keyed and ordered once, and the persons' sort compares their places.
struct PersonKey
{
    quint64 stamp = 0; // the person's changeStamp() when its value was read; 0 before
    qsizetype value = 0; // in ColumnKeys::values
    // The id's first eight characters, in the id's order: persons' ties mostly end there.
    std::array<quint64, 2> idPrefix{};
};

struct ColumnKeys
{
    QHash<const QCKPerson *, PersonKey> persons;
    std::vector<SortKey> values;        // texts once each (a key is costly); values no person holds any more stay
    QHash<QString, qsizetype> textIndex; // a text's place in values
    std::vector<qsizetype> rankOf; // each value's place among the values; equal values share it
    bool ranked = false;

    void clear() { *this = ColumnKeys(); }

    qsizetype valueIndex(const QVariant &value, const QCollator &collator, bool cLocale)
    {
        const bool text = value.metaType().id() == QMetaType::QString;
        if (text) {
            const auto found = textIndex.constFind(value.toString());
            if (found != textIndex.constEnd())
                return *found;
        }
        values.push_back(sortKey(value, collator, cLocale));
        ranked = false;
        const qsizetype index = qsizetype(values.size()) - 1;
        if (text)
            textIndex.insert(value.toString(), index);
        return index;
    }

    void rank()
    {
        // Sorted by the kind and the first characters of folded texts side by side; the values
        // themselves are compared only where those are the same.
        struct Ranked
        {
            int kind;
            TextPrefix prefix;
            qsizetype index;
        };
        std::vector<Ranked> ordered(values.size());
        for (size_t i = 0; i < ordered.size(); ++i)
            ordered[i] = {values[i].kind, textPrefix(values[i]), qsizetype(i)};
        const auto compare = [this](const Ranked &a, const Ranked &b) {
            if (a.kind != b.kind)
                return a.kind < b.kind ? -1 : 1;
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix ? -1 : 1;
            return compareValues(values[size_t(a.index)], values[size_t(b.index)]);
        };
        std::sort(ordered.begin(), ordered.end(), [&compare](const Ranked &a, const Ranked &b) { return compare(a, b) < 0; });
        rankOf.assign(values.size(), 0);
        for (size_t i = 0; i < ordered.size(); ++i) {
            const size_t at = size_t(ordered[i].index);
            const size_t previous = i > 0 ? size_t(ordered[i - 1].index) : 0;
            const bool same = i > 0 && compare(ordered[i], ordered[i - 1]) == 0;
            rankOf[at] = same ? rankOf[previous] : qsizetype(i);
        }
        ranked = true;
    }
};

struct KeyCache
{
    QString locale;
    QHash<QString, ColumnKeys> columns;
};

KeyCache &keyCache()
{
    static KeyCache cache; // the main thread's sorts only
    return cache;
}

} // namespace

QList<QCKPersonPtr> sortedByProperty(const QList<QCKPersonPtr> &persons, const QString &property, int order)
{
    if ((order != -1 && order != 1) || persons.isEmpty())
        return persons;
    KeyCache &cache = keyCache();
    const QLocale locale;
    if (cache.locale != locale.bcp47Name()) {
        cache.columns.clear();
        cache.locale = locale.bcp47Name();
    }
    ColumnKeys &column = cache.columns[property];
    // A large list holding fewer than half the persons or values kept: mostly persons gone since,
    // or values changed since.
    if (persons.size() >= 1024 && (column.persons.size() > 2 * persons.size() || qsizetype(column.values.size()) > 2 * persons.size()))
        column.clear();
    QCollator collator{locale};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const bool cLocale = locale.language() == QLocale::C;
    struct Entry
    {
        qsizetype rank; // the value's index until the values are ranked
        std::array<quint64, 2> idPrefix;
        qsizetype index;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(persons.size()));
    if (column.persons.isEmpty()) {
        // A first sort: mostly distinct values (e-mails, phones) are met at once.
        column.persons.reserve(persons.size());
        column.values.reserve(size_t(persons.size()));
        column.textIndex.reserve(persons.size());
    }
    for (qsizetype i = 0; i < persons.size(); ++i) {
        const QCKPerson &person = *persons.at(i);
        // Stamps are never shared by two persons: a person made where one gone was is read anew.
        const quint64 stamp = person.changeStamp();
        PersonKey &key = column.persons[&person];
        if (key.stamp != stamp) {
            // The one value: the person's others stay as they are stored.
            key.stamp = stamp;
            key.value = column.valueIndex(sortValue(person.peekPrimaryValueForProperty(property)), collator, cLocale);
            const QString id = person.uniqueId();
            key.idPrefix = {};
            for (qsizetype c = 0; c < 8; ++c)
                key.idPrefix[size_t(c / 4)] = (key.idPrefix[size_t(c / 4)] << 16) | (c < id.size() ? id.at(c).unicode() : 0u);
        }
        entries.push_back({key.value, key.idPrefix, i});
    }
    if (!column.ranked)
        column.rank();
    for (Entry &entry : entries)
        entry.rank = column.rankOf[size_t(entry.rank)];
    // Keys of distinct persons never compare equal (ties go by id), so the order is the
    // comparison's own.
    std::sort(entries.begin(), entries.end(), [&persons](const Entry &a, const Entry &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.idPrefix != b.idPrefix)
            return a.idPrefix < b.idPrefix;
        return persons.at(a.index)->uniqueId() < persons.at(b.index)->uniqueId();
    });
    QList<QCKPersonPtr> result;
    result.reserve(persons.size());
    for (const Entry &entry : entries)
        result.append(persons.at(entry.index));
    if (order == 1)
        std::reverse(result.begin(), result.end());
    return result;
}

QList<QCKPersonPtr> sortedForColumn(const QList<QCKPersonPtr> &persons, const QString &identifier, int order)
{
    if (identifier == QLatin1String("Rating") || identifier == QLatin1String("Category")) {
        const std::optional<Compare> compare = comparisonForColumn(identifier);
        return compare ? sorted(persons, *compare, order) : persons;
    }
    return sortedByProperty(persons, identifier, order);
}

std::optional<Compare> comparisonForColumn(const QString &identifier)
{
    if (identifier == QLatin1String("Rating")) {
        auto *ratings = ClassRegistry::find<ContactTemplates>(ClassName::QABContactTemplateController);
        if (!ratings)
            return std::nullopt;
        return Compare(ratings->ratingComparison());
    }
    if (identifier == QLatin1String("Category")) {
        auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
        if (!categories)
            return std::nullopt;
        return Compare([categories](const QCKPerson &a, const QCKPerson &b) {
            return categories->comparePersonsByCategory(a, b);
        });
    }
    return byProperty(identifier);
}

State afterHeaderClick(const State &current, const QString &clicked)
{
    if (clicked == QLatin1String("CONTACT_STATUS"))
        return current;
    if (clicked == current.property)
        return {current.property, -current.order};
    return {clicked, current.order};
}

QList<QCKPersonPtr> membersInOrder(const QList<QCKPersonPtr> &sorted, QSet<const QCKPerson *> members)
{
    QList<QCKPersonPtr> result;
    for (const QCKPersonPtr &person : sorted) {
        if (members.isEmpty())
            break;
        if (members.remove(person.get()))
            result.append(person);
    }
    return result;
}

} // namespace ContactSort
